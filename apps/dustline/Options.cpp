#include "apps/dustline/Options.h"

#include <charconv>

namespace dl {

const char* usageText() {
    return "Usage: dustline [options]\n"
           "\n"
           "  --headless          run without a window or audio device\n"
           "  --frames N          run N frames, then exit (with --headless)\n"
           "  --fps N             frames per second of the headless clock (default 60)\n"
           "  --data-dir DIR      keep saved progress and logs in DIR\n"
           "                      (default: $XDG_DATA_HOME/dustline or ~/.local/share/dustline)\n"
           "  --help              show this text\n"
           "  --version           show the version\n";
}

static bool toInt(const std::string& s, int& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& message) {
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
        } else if (a == "--data-dir") {
            if (!value(v)) return false;
            o.dataDir = v;
        } else {
            message = "unknown option '" + a + "' (see --help)";
            return false;
        }
    }
    return true;
}

}  // namespace dl
