/*
 * Parses the scenario before anything is launched, then opens the game headless on its data
 * directory, sets the default service settings, calls `prepare` and hands the script to a
 * ScriptRunner. Each way out of run goes through one closure that stores the outcome, writes one
 * that did not pass to `err` and turns its status into the exit code. A temporary directory is
 * deleted only after a pass.
 */
#include "scripting/ScriptSession.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "services/LocalServices.h"


namespace fs = std::filesystem;

namespace dl::script {

// An unset TMPDIR and an empty one both lead to /tmp.
fs::path makeTemporaryDataDir(std::string& message) {
    const char* tmp = std::getenv("TMPDIR");
    fs::path base = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
    std::string pattern = (base / "dustline-script-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy; the
    // finished name is read back from this buffer.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp makes the directory with mode 0700.
    if (!::mkdtemp(buf.data())) {
        message = "cannot make a temporary data directory in " + base.string() + ": " + std::strerror(errno);
        return {};
    }
    return fs::path(buf.data());
}

void applyScriptDefaults(LocalServices& services) {
    ServiceSettings& s = services.settings();
    s.initOk = true;
    s.fetchOk = true;
    s.documentsGiven = false;
    s.documents.clear();
    s.fill = true;
    s.latency = 0;
    s.viewer = AdViewer::Watch;
    s.fullScreenSeconds = 5;
    s.consent = ads::ConsentStatus::NotRequired;
    services.setNetwork(true);
}

namespace {

bool readFile(const fs::path& p, std::string& out, std::string& message) {
    std::error_code ec;
    // The error_code overloads report trouble instead of throwing, so a missing path or a
    // directory ends in a message.
    if (!fs::is_regular_file(p, ec)) {
        message = "cannot read the script " + p.string() + ": " + (fs::exists(p, ec) ? "not a file" : "no such file");
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        message = "cannot read the script " + p.string() + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

int ScriptSession::run(const SessionOptions& o, std::ostream& out, std::ostream& err) {
    auto finish = [&](Outcome oc, const std::string& note = {}) {
        outcome_ = oc;
        if (oc.status != Outcome::Passed) err << oc.text() << note << "\n";
        err.flush();
        return static_cast<int>(oc.status);
    };
    std::string source, message;
    if (!readFile(o.script, source, message)) return finish({Outcome::ScriptError, 0, message});
    Script script;
    int line = 0;
    if (!parseScript(source, script, line, message)) return finish({Outcome::ScriptError, line, message});

    bool temporary = o.launch.dataDir.empty();
    dataDir_ = temporary ? makeTemporaryDataDir(message) : o.launch.dataDir;
    // A given directory is not empty here, so this catches only a failed mkdtemp, whose reason is
    // already in `message`.
    if (dataDir_.empty()) return finish({Outcome::ScriptError, 0, message});

    Outcome result;
    {
        GameApp app;
        LaunchOptions lo = o.launch;
        lo.dataDir = dataDir_;
        // The connectivity probe answers from the script's network setting, never from a real peer.
        lo.probeUrl.clear();
        lo.headless = true;
        // The log is in log.txt; standard error carries only the outcome.
        lo.echoLog = false;
        if (!app.open(lo, &message)) {
            result = {Outcome::ScriptError, 0, message};
        } else {
            // The defaults go in before `prepare`, so that the hook can override them.
            applyScriptDefaults(app.localServices());
            if (prepare) prepare(app);
            ScriptRunner runner(app.engine(), out, o.fps);
            runner.setAnalytics(&app.analytics());
            runner.setServices(&app.localServices());
            // Made absolute first because a bare "a.txt" has an empty parent path; this way its
            // parent is the current directory.
            runner.setScriptDir(fs::absolute(o.script).parent_path());
            runner.setRideHooks(o.rides);
            result = runner.run(script);
        }
    }  // the store and the lock are closed before the directory is removed
    std::string note;
    // A directory named by the caller is left alone whatever the outcome. A failed removal is
    // ignored and does not spoil a pass.
    if (temporary) {
        std::error_code ec;
        if (result.status == Outcome::Passed) fs::remove_all(dataDir_, ec);
        else note = " (data directory kept: " + dataDir_.string() + ")";
    }
    return finish(result, note);
}

}  // namespace dl::script
