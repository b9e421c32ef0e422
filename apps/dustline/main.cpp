// dustline: the game. Headless with --headless; scenario scripts, the window, the demo race and
// the profiling mode hang off the same start-up.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "apps/dustline/LevelStart.h"
#include "apps/dustline/Options.h"
#include "apps/dustline/ProfileRace.h"
#include "apps/dustline/ReplayMode.h"
#include "apps/dustline/ReplayViewer.h"
#include "scripting/ScriptSession.h"
#include "apps/dustline/WindowMode.h"
#include "content/AutoplayBot.h"
#include "content/GameApp.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    dl::Options opt;
    std::string message;
    if (!dl::parseOptions(args, opt, message)) {
        std::fprintf(stderr, "dustline: %s\n", message.c_str());
        return 2;
    }
    if (opt.help) {
        std::fputs(dl::usageText(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("dustline %s\n", DL_VERSION);
        return 0;
    }
    dl::LaunchOptions lo;
    lo.dataDir = opt.dataDir;
    lo.headless = true;
    lo.remoteConfig = opt.remoteConfig;
    lo.probeUrl = opt.probeUrl;
    lo.offline = opt.offline;
    if (opt.profileRace > 0) return dl::runProfileRace(opt, lo, std::cout, std::cerr);
    if (!opt.replay.empty() && !opt.toScript.empty()) return dl::writeReplayScript(opt, std::cout, std::cerr);
    if (!opt.replay.empty() && opt.headless) return dl::runHeadlessReplay(opt, lo, std::cout, std::cerr);
    if (!opt.replay.empty()) return dl::runReplayWindow(opt, lo);
    if (!opt.script.empty() && !opt.screenshot.empty()) return dl::runScriptWindow(opt, lo);
    if (!opt.script.empty()) {
        // A scenario run: the same game, driven by the script instead of a player.
        dl::script::SessionOptions so{opt.script, lo, opt.fps, dl::scriptRideHooks()};
        return dl::script::ScriptSession().run(so, std::cout, std::cerr);
    }
    dl::GameApp app;
    // In the window the player watches the ads and closes them.
    if (!opt.headless) lo.headless = false;
    // The demo race prints its finish table; the debug log stays in log.txt.
    if (opt.autoplay && opt.headless) lo.echoLog = false;
    if (!app.open(lo, &message)) {
        std::fprintf(stderr, "dustline: %s\n", message.c_str());
        return 1;
    }
    // Every ride is recorded, in the window as headless.
    dl::installRideRecording(app.engine());
    // In the window the bot rides whichever race the player starts.
    if (opt.autoplay && !opt.headless) AutoplayBot::install();
    if (!opt.headless) return dl::runWindow(app, opt);
    if (opt.autoplay) return dl::runAutoplayLevel(app.engine(), opt, std::cout, std::cerr);
    app.loadFirstScene();
    app.run(opt.frames, opt.fps);
    return 0;
}
