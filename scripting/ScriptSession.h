// One scenario run of the executable: reads and checks the script, puts the game together on its
// data directory (a fresh temporary one unless given), runs the script and reports the outcome.
#pragma once
#include <filesystem>
#include <functional>
#include <ostream>

#include "scripting/ScriptRunner.h"
#include "content/GameApp.h"

namespace dl {
class LocalServices;
}

namespace dl::script {

struct SessionOptions {
    std::filesystem::path script;
    LaunchOptions launch;  // an empty data directory: a fresh temporary one
    int fps = 60;
    RideHooks rides;  // what `level` and `seed` need from the app
};

class ScriptSession {
public:
    // Called once the game is put together, before the first command (tests add scenes here).
    std::function<void(GameApp&)> prepare;

    // The exit status: 0 passed, 1 failed, 2 script error. The FAIL or ERROR line goes to `err`.
    int run(const SessionOptions& o, std::ostream& out, std::ostream& err);
    const std::filesystem::path& dataDir() const { return dataDir_; }
    const Outcome& outcome() const { return outcome_; }

private:
    std::filesystem::path dataDir_;
    Outcome outcome_;
};

// The service settings a script starts from: the start-up check and fetches succeed, the bundled
// documents, the network up, ad loads fill at once, the viewer watches 5-second ads, no consent needed.
void applyScriptDefaults(LocalServices& services);

// A new directory under $TMPDIR (or /tmp) that only this user can open; empty with a message on failure.
std::filesystem::path makeTemporaryDataDir(std::string& message);

}  // namespace dl::script
