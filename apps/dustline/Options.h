// The command line of the dustline executable.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace dl {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    int frames = -1;  // -1: until the game quits
    int fps = 60;
    std::filesystem::path dataDir;
    std::string script;
};

// False with a message for an unknown option or a bad value.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& message);
const char* usageText();

}  // namespace dl
