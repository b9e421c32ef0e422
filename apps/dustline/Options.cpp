#include "apps/dustline/Options.h"

#include <charconv>

namespace dl {

const char* usageText() {
    return "Usage: dustline [options]\n"
           "\n"
           "  --headless          run without a window or audio device\n"
           "  --frames N          run N frames, then exit\n"
           "  --fps N             frames per second of the headless clock (default 60)\n"
           "  --script FILE       run the scenario script FILE headless, then exit (status 0 passed,\n"
           "                      1 an expectation failed, 2 a script error); without --data-dir\n"
           "                      on a fresh temporary data directory\n"
           "  --data-dir DIR      keep saved progress and logs in DIR\n"
           "                      (default: $XDG_DATA_HOME/dustline or ~/.local/share/dustline)\n"
           "  --remote-config URL fetch the remote ads documents from an http:// or https:// address\n"
           "                      (default: the documents bundled with the game)\n"
           "  --probe-url URL     address the connectivity watch asks every 5 seconds\n"
           "  --offline           play without a connection: no connectivity watch\n"
           "  --window-size WxH   size of the window in pixels (default: as last set in the\n"
           "                      settings, else 1280x720)\n"
           "  --fullscreen        start in fullscreen (F11 switches); without it and --window-size\n"
           "                      the window opens as last set in the settings\n"
           "  --scene NAME        start on the scene NAME instead of the splash screen\n"
           "  --screenshot FILE   write the picture of frame N (with --frames N) or of a script's\n"
           "                      last frame (with --script) to FILE as PNG, then exit; with\n"
           "                      SDL_VIDEODRIVER=offscreen no display is needed\n"
           "  --autoplay          a bot rides the player's bike to the finish in every mode; with\n"
           "                      --headless: the level of --mode and --level (race level 1 when\n"
           "                      neither is given), then its result, then exit (status 0 when the\n"
           "                      level was completed, 1 when it was lost, 2 when it does not exist)\n"
           "  --mode MODE         start on a level of MODE: race, stunt, arena or challenge, as if\n"
           "                      chosen in the menu (level 1 without --level); headless it needs\n"
           "                      --autoplay. A race prints the ranking, the other modes the time\n"
           "                      ridden and, in the arena, the ground's best time\n"
           "  --level N           with --mode: the level, 1 is the first\n"
           "  --ground GROUND     with --mode arena: the ground, green, snow or desert (default: the\n"
           "                      last one chosen); each ground has its own course (green level 1,\n"
           "                      snow 2, desert 3), which --level must match when both are given\n"
           "  --profile-race LEVEL\n"
           "                      ride race level LEVEL (1 is the first) headless with the bot on the\n"
           "                      fixed clock of --fps, then print the frames, wall time, real-time\n"
           "                      factor, frame times, heap allocations a frame and the finish table;\n"
           "                      status 0 when the race was completed; without --data-dir on a fresh\n"
           "                      temporary data directory\n"
           "  --ai N              with --profile-race: race against N AI riders (default: the level's)\n"
           "  --seed S            with --profile-race: vary the race by S (AI riders' speeds, particles);\n"
           "                      the same S rides the same race\n"
           "  --races K           with --profile-race: K races in a row, retrying the level each time,\n"
           "                      then the resident memory after the first and the last\n"
           "  --replay FILE       watch the recorded ride FILE in the window, ridden again from its\n"
           "                      controls: Space pauses, [ and ] (or - and +) change the speed from\n"
           "                      x0.25 to x4, Left and Right seek 5 s, Home goes to the start, C\n"
           "                      switches between the chase and a free camera (drag to orbit, wheel\n"
           "                      to zoom, or A D W S Q E), Escape quits. With --headless: ride it\n"
           "                      again and print its result. Status 0 when the result and the bike's\n"
           "                      final pose match the recording, 1 when they do not, 2 for a file\n"
           "                      that is not a replay of this version. Every ride is recorded in the\n"
           "                      data directory's replays/ folder (the last 20 kept; rides that set\n"
           "                      a best time or were saved from the result panel stay in\n"
           "                      replays/kept/)\n"
           "  --to-script OUT     with --replay: write the ride as a scenario script OUT that starts\n"
           "                      the same level and holds the recorded controls frame by frame,\n"
           "                      then expects the recorded result (run it with --headless --script);\n"
           "                      status 0 written, 1 not written, 2 for a bad replay file\n"
           "  --help              show this text\n"
           "  --version           show the version\n";
}

// The order of the words is the mode numbering, and --mode is parsed by comparing against this
// function, so moving a word changes which mode it selects. A number outside 1 to 4 gives an empty
// string, not null, so the result can be compared or printed without a check.
const char* modeWord(int mode) {
    static const char* const words[] = {"race", "stunt", "arena", "challenge"};
    return mode >= 1 && mode <= 4 ? words[mode - 1] : "";
}

// Accepts a string only if all of it is one decimal int. "12x" stops at the x and fails although
// out already holds 12, so callers must test the result before using the number. An empty string,
// a leading space or plus sign and a value too large for int fail too; a minus sign is accepted,
// which is why callers check the lower bound.
static bool toInt(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& message) {
    bool racesGiven = false;
    bool levelGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                message = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--headless") o.headless = true;
        else if (a == "--frames" || a == "--fps") {
            if (!value(v)) return false;
            int n = 0;
            if (!toInt(v, n) || n < (a == "--fps" ? 1 : 0)) {
                message = "option " + a + " needs a whole number" + (a == "--fps" ? " of at least 1" : "") + ", not '" + v + "'";
                return false;
            }
            (a == "--frames" ? o.frames : o.fps) = n;
        } else if (a == "--profile-race" || a == "--ai" || a == "--races") {
            if (!value(v)) return false;
            int n = 0;
            const int least = a == "--ai" ? 0 : 1;
            const int most = a == "--profile-race" ? 999 : a == "--ai" ? 500 : 100000;
            if (!toInt(v, n) || n < least || n > most) {
                message = "option " + a + " needs a whole number from " + std::to_string(least) + " to " + std::to_string(most) +
                          ", not '" + v + "'";
                return false;
            }
            (a == "--profile-race" ? o.profileRace : a == "--ai" ? o.aiRiders : o.races) = n;
            if (a == "--races") racesGiven = true;
        } else if (a == "--mode") {
            if (!value(v)) return false;
            o.mode = 0;
            for (int m = 1; m <= 4; ++m)
                if (v == modeWord(m)) o.mode = m;
            if (o.mode == 0) {
                message = "option --mode needs race, stunt, arena or challenge, not '" + v + "'";
                return false;
            }
        } else if (a == "--level") {
            if (!value(v)) return false;
            if (!toInt(v, o.level) || o.level < 1 || o.level > 999) {
                message = "option --level needs a whole number from 1 to 999, not '" + v + "'";
                return false;
            }
            levelGiven = true;
        } else if (a == "--ground") {
            if (!value(v)) return false;
            static const char* const grounds[] = {"green", "snow", "desert"};
            o.ground = -1;
            for (int g = 0; g < 3; ++g)
                if (v == grounds[g]) o.ground = g;
            if (o.ground < 0) {
                message = "option --ground needs green, snow or desert, not '" + v + "'";
                return false;
            }
        } else if (a == "--seed") {
            if (!value(v)) return false;
            uint32_t s = 0;
            auto r = std::from_chars(v.data(), v.data() + v.size(), s);
            if (r.ec != std::errc{} || r.ptr != v.data() + v.size()) {
                message = "option --seed needs a whole number from 0 to 4294967295, not '" + v + "'";
                return false;
            }
            o.seed = s;
        } else if (a == "--script") {
            if (!value(v)) return false;
            o.script = v;
        } else if (a == "--replay") {
            if (!value(v)) return false;
            o.replay = v;
        } else if (a == "--to-script") {
            if (!value(v)) return false;
            o.toScript = v;
        } else if (a == "--remote-config" || a == "--probe-url") {
            if (!value(v)) return false;
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) {
                message = "option " + a + " needs an http:// or https:// address, not '" + v + "'";
                return false;
            }
            (a == "--remote-config" ? o.remoteConfig : o.probeUrl) = v;
        } else if (a == "--offline") {
            o.offline = true;
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            o.screenshot = v;
        } else if (a == "--window-size") {
            if (!value(v)) return false;
            size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !toInt(v.substr(0, x), w) || !toInt(v.substr(x + 1), h) || w < 160 || h < 90 ||
                w > 16384 || h > 16384) {
                message = "option --window-size needs WIDTHxHEIGHT in pixels (at least 160x90), not '" + v + "'";
                return false;
            }
            o.windowWidth = w;
            o.windowHeight = h;
            o.windowSizeGiven = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
            o.windowSizeGiven = true;
        } else if (a == "--scene") {
            if (!value(v)) return false;
            o.scene = v;
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            o.dataDir = v;
        } else {
            message = "unknown option '" + a + "' (see --help)";
            return false;
        }
    }
    if (!o.screenshot.empty() && o.headless) {
        message = "--screenshot needs the window: leave out --headless";
        return false;
    }
    if (!o.screenshot.empty() && o.script.empty() && o.frames < 1) {
        message = "--screenshot needs --frames N (the frame to take) or --script FILE";
        return false;
    }
    if (o.autoplay && !o.script.empty()) {
        message = "--autoplay cannot be used with --script: the script plays";
        return false;
    }
    if (o.profileRace == 0 && (o.aiRiders >= 0 || o.seed.has_value() || racesGiven)) {
        message = std::string(o.aiRiders >= 0 ? "--ai" : o.seed.has_value() ? "--seed" : "--races") + " needs --profile-race LEVEL";
        return false;
    }
    if (o.profileRace > 0) {
        const char* clash = !o.script.empty() ? "--script" : o.autoplay ? "--autoplay" : o.frames >= 0 ? "--frames"
                          : !o.screenshot.empty() ? "--screenshot" : !o.scene.empty() ? "--scene" : nullptr;
        if (clash) {
            message = std::string("--profile-race cannot be used with ") + clash + ": the profiler rides the race headless to its end";
            return false;
        }
    }
    if (levelGiven && o.mode == 0) {
        message = "--level needs --mode race|stunt|arena|challenge";
        return false;
    }
    if (o.ground >= 0 && o.mode != 3) {
        message = "--ground needs --mode arena: only the arena has grounds";
        return false;
    }
    o.levelFromGround = o.mode == 3 && !levelGiven;
    if (o.mode == 3 && levelGiven) {
        // Each ground rides its own course: arena level 1 is Green's, 2 Snow's, 3 Desert's.
        static const char* const grounds[] = {"green", "snow", "desert"};
        if (o.ground >= 0 && o.level != o.ground + 1) {
            message = "--level " + std::to_string(o.level) + " and --ground " + grounds[o.ground] +
                      " do not go together: each ground has its own arena course, and " + grounds[o.ground] + "'s is level " +
                      std::to_string(o.ground + 1);
            return false;
        }
        if (o.ground < 0 && o.level <= 3) o.ground = o.level - 1;
    }
    if (o.mode != 0) {
        const char* clash = !o.script.empty() ? "--script" : o.profileRace > 0 ? "--profile-race" : !o.scene.empty() ? "--scene" : nullptr;
        if (clash) {
            message = std::string("--mode cannot be used with ") + clash + ": it chooses the level itself";
            return false;
        }
        if (o.headless && !o.autoplay) {
            message = "--mode with --headless needs --autoplay: without a window only the bot can ride";
            return false;
        }
    }
    if (!o.replay.empty()) {
        const char* clash = !o.script.empty() ? "--script" : o.profileRace > 0 ? "--profile-race" : o.mode != 0 ? "--mode"
                          : o.autoplay ? "--autoplay" : !o.scene.empty() ? "--scene" : o.frames >= 0 ? "--frames" : nullptr;
        if (clash) {
            message = std::string("--replay cannot be used with ") + clash + ": the replay says what is ridden";
            return false;
        }
    }
    if (!o.toScript.empty() && o.replay.empty()) {
        message = "--to-script needs --replay FILE: the ride to write as a script";
        return false;
    }
    if (!o.script.empty() && o.frames >= 0) {
        message = "--frames cannot be used with --script: the script says how long to run";
        return false;
    }
    return true;
}

}  // namespace dl
