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
    std::string remoteConfig;  // http(s):// address of the remote documents; empty: the bundled ones
    std::string probeUrl;      // address of the connectivity probe
    bool offline = false;      // no connectivity watch
    // The window.
    std::filesystem::path screenshot;  // write frame N (--frames) or a script's last frame as PNG
    int windowWidth = 1280;
    int windowHeight = 720;
    bool fullscreen = false;
    std::string scene;  // start on this scene instead of the first in build order
    bool autoplay = false;  // the bot rides the player's bike; headless: the demo race, then its ranking
};

// False with a message for an unknown option or a bad value.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& message);
const char* usageText();

}  // namespace dl
