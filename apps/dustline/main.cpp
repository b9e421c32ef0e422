// dustline: the game. Headless with --headless; scenario scripts, the window and the demo race
// hang off the same start-up.
#include <cstdio>
#include <string>
#include <vector>

#include "apps/dustline/Options.h"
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
    dl::GameApp app;
    dl::LaunchOptions lo;
    lo.dataDir = opt.dataDir;
    lo.headless = true;
    if (!app.open(lo, &message)) {
        std::fprintf(stderr, "dustline: %s\n", message.c_str());
        return 1;
    }
    if (!opt.headless) std::fprintf(stderr, "dustline: no window in this build yet; running headless\n");
    app.loadFirstScene();
    app.run(opt.frames, opt.fps);
    return 0;
}
