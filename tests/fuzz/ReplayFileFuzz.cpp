// libFuzzer target for the reader of recorded rides, which players send to each other and to us:
// the bytes go through the reader as a whole file and, behind a good header and checksum, as a
// file's contents (so the fuzzer reaches past the checksum). A ride the reader takes must write
// back to the same ride, and one the game would replay must become a scenario script that parses
// into the commands the writer writes and nothing else: a stranger's file never smuggles in a line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/PrefKeys.h"
#include "game/CheckedFile.h"
#include "game/ReplayFile.h"
#include "scripting/RideScript.h"
#include "scripting/ScriptParser.h"

namespace {

// A broken promise names itself, so a finding says what went wrong before its stack.
#define check(ok) \
    do { \
        if (!(ok)) { \
            std::fprintf(stderr, "broken promise at line %d: %s\n", __LINE__, #ok); \
            std::abort(); \
        } \
    } while (0)

void readRide(const uint8_t* data, size_t size) {
    dl::replay::Ride ride;
    ride.bike = "untouched";
    std::string error;
    if (!dl::replay::decode(data, size, ride, error)) {
        check(!error.empty() && error.find('\n') == std::string::npos);
        check(ride.bike == "untouched");
        return;
    }
    const std::vector<uint8_t> bytes = dl::replay::encode(ride);
    dl::replay::Ride again;
    check(dl::replay::decode(bytes.data(), bytes.size(), again, error));
    check(dl::replay::encode(again) == bytes);

    // What --replay FILE --to-script writes for a ride the game replays.
    if (!prefs::modeByNumber(ride.mode) || ride.frames.empty()) return;
    const std::string text = dl::script::rideScript(ride, "ride.dlr");
    dl::script::Script script;
    int line = 0;
    std::string why;
    if (!dl::script::parseScript(text, script, line, why)) {
        std::fprintf(stderr, "the ride's script does not read: line %d: %s\n", line, why.c_str());
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::abort();
    }
    static const std::set<std::string> written{"prefs-clear", "prefs-set", "level", "seed", "hold", "click", "reset-bike", "back-to-track", "expect"};
    for (const dl::script::Command& c : script.commands) check(written.count(c.name) == 1);
    check(script.commands.front().name == "prefs-clear");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        readRide(data + 1, size - 1);
        return 0;
    }
    dl::checked::Writer w = dl::checked::begin({{'D', 'L', 'R', 'P'}, dl::replay::kFormat, "replay"}, DL_VERSION);
    w.raw(data + 1, size - 1);
    const std::vector<uint8_t> file = dl::checked::finish(w);
    readRide(file.data(), file.size());
    return 0;
}
