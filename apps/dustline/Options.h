// The command line of the dustline executable.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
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
    bool windowSizeGiven = false;  // --window-size or --fullscreen: they win over the stored settings
    std::string scene;  // start on this scene instead of the first in build order
    bool autoplay = false;  // the bot rides the player's bike; headless: the demo race, then its ranking
    // Profiling: a whole race ridden by the bot headless on the fixed clock, with its figures.
    int profileRace = 0;   // race level, counted from 1 as the menu shows it; 0: no profiling
    int aiRiders = -1;     // AI riders to race against; -1: the level's own
    int races = 1;         // races in a row in one process (a soak), reloading the scene each time
    std::optional<uint32_t> seed;  // --seed, when given
    // A level to start on, as the menu hands one over: the mode number (1 race, 2 stunt, 3 arena,
    // 4 challenge; 0: none chosen), the level counted from 1 and the arena ground (0 green,
    // 1 snow, 2 desert; -1: the stored one).
    int mode = 0;
    int level = 1;
    int ground = -1;
    // In the arena each ground has its own course: without --level the ground picks the level.
    bool levelFromGround = false;
    // A recorded ride to ride again (headless: checked against its recording).
    std::filesystem::path replay;
    // With --replay: write the ride as a scenario script here instead of riding it.
    std::filesystem::path toScript;
};

// False with a message for an unknown option or a bad value.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& message);
const char* usageText();
// "race", "stunt", "arena", "challenge" for mode numbers 1 to 4.
const char* modeWord(int mode);

}  // namespace dl
