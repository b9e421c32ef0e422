// A whole scenario run: script file, data directory, exit status and the one-line report, both
// in-process and through the built executable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "ScriptTestScene.h"
#include "scripting/ScriptSession.h"
#include "engine/scene/Scenes.h"

namespace fs = std::filesystem;

namespace dl::script {
namespace {

// Runs whole scripts through a ScriptSession, and in the last test through the built executable,
// then checks the exit status, the printed output, the one error line and what is left on disk.
// The fixture points TMPDIR at its own fresh directory, so the temporary data directories of the
// sessions land where leftDirs can count them. An in-process test writes a script, passes it to
// run, and reads out, err and usedDir before the next run overwrites them. Status 0 is a pass, 1 a
// failed expectation, and 2 a script that cannot be read, parsed or carried out.
class ScriptSessionTest : public ::testing::Test {
protected:
    ScriptSessionTest() {
        std::string message;
        base = makeTemporaryDataDir(message);
        const char* old = std::getenv("TMPDIR");
        // Copied before setenv below, which may invalidate the pointer from getenv. hadTmp tells
        // an unset variable from an empty one, so the destructor can restore either state.
        oldTmp = old ? old : "";
        hadTmp = old != nullptr;
        setenv("TMPDIR", base.c_str(), 1);
    }
    ~ScriptSessionTest() override {
        if (hadTmp) setenv("TMPDIR", oldTmp.c_str(), 1);
        else unsetenv("TMPDIR");
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(base, ec);
    }
    fs::path write(const std::string& name, const std::string& text) {
        fs::create_directories(base / "scripts");
        fs::path p = base / "scripts" / name;
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // path is handed out.
        std::ofstream(p) << text;
        return p;
    }
    int run(const fs::path& script, const fs::path& dataDir = {}) {
        ScriptSession s;
        // Makes `load ScriptTest` work in-process. The executable gets no such hook, so the
        // scripts given to runGame load no scene.
        s.prepare = [](GameApp& app) { app.engine().scenes().add("ScriptTest", &buildScriptTestScene); };
        SessionOptions o;
        o.script = script;
        o.launch.dataDir = dataDir;
        out.str({});
        err.str({});
        int status = s.run(o, out, err);
        usedDir = s.dataDir();
        return status;
    }
    // The temporary data directories left in TMPDIR.
    std::vector<fs::path> leftDirs() {
        // Hides the member stream `out` inside this function.
        std::vector<fs::path> out;
        // base also holds scripts/ and other files of the tests, so only names that start with the
        // prefix count.
        for (auto& e : fs::directory_iterator(base))
            if (e.path().filename().string().rfind("dustline-script-", 0) == 0) out.push_back(e.path());
        return out;
    }
    fs::path base, usedDir;
    std::string oldTmp;
    bool hadTmp = false;
    std::ostringstream out, err;
};

TEST_F(ScriptSessionTest, APassingRunRemovesItsFreshDataDirectory) {
    // The first expectation holds only on a data directory without stored prefs, so it checks
    // freshness before coin is set.
    fs::path f = write("pass.dls", "expect pref coin == absent\nprefs-set coin int 5\nload ScriptTest\nprint ScriptProbe.label\n");
    EXPECT_EQ(run(f), 0);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str(), "ScriptProbe.label = \"Ana\"\n");
    EXPECT_FALSE(fs::exists(usedDir));
    EXPECT_TRUE(leftDirs().empty());
}

TEST_F(ScriptSessionTest, AFailedRunKeepsItsDataDirectoryAndNamesIt) {
    fs::path f = write("fail.dls", "load ScriptTest\ncall ScriptProbe.Say \"kept in the log\"\nexpect pref coin == 60\n");
    EXPECT_EQ(run(f), 1);
    auto left = leftDirs();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(err.str(), "FAIL line 3: pref coin is absent, expected == 60 (data directory kept: " + left[0].string() + ")\n");
    struct stat st {};
    ASSERT_EQ(stat(left[0].c_str(), &st), 0);
    // The mask drops the file type bits; 0700 gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ifstream log(left[0] / "log.txt");
    std::string all((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(all.find("kept in the log\n"), std::string::npos);
}

TEST_F(ScriptSessionTest, ScriptErrorsAndMissingFilesStopBeforeAnythingRuns) {
    // A script that stops midway keeps its directory, as err.dls shows below. No directory here
    // means the bad third line was found before the first two were run.
    fs::path f = write("bad.dls", "prefs-set coin int 5\nframes 2\nnope 3\n");
    EXPECT_EQ(run(f), 2);
    EXPECT_EQ(err.str(), "ERROR line 3: unknown command 'nope'\n");
    EXPECT_TRUE(leftDirs().empty());

    EXPECT_EQ(run(base / "scripts" / "absent.dls"), 2);
    EXPECT_EQ(err.str(), "ERROR line 0: cannot read the script " + (base / "scripts" / "absent.dls").string() + ": no such file\n");

    fs::path g = write("err.dls", "load ScriptTest\nprint ScriptProbe.nothing\n");
    EXPECT_EQ(run(g), 2);
    // The two earlier runs left nothing, so this directory is from err.dls. ASSERT stops the test
    // before element 0 of an empty list is read.
    ASSERT_EQ(leftDirs().size(), 1u);
    EXPECT_EQ(err.str(), "ERROR line 2: ScriptProbe has no field 'nothing' (data directory kept: " + leftDirs()[0].string() + ")\n");
}

TEST_F(ScriptSessionTest, AGivenDataDirectoryKeepsProgressBetweenRuns) {
    // Not created here; the log.txt found in it below shows that the session makes it.
    fs::path data = base / "player";
    EXPECT_EQ(run(write("a.dls", "prefs-set coin int 250\n"), data), 0);
    EXPECT_EQ(run(write("b.dls", "expect pref coin == 250\n"), data), 0) << err.str();
    EXPECT_TRUE(fs::exists(data / "log.txt"));
    EXPECT_EQ(run(write("c.dls", "expect pref coin == 1\n"), data), 1);
    // The report ends without the "data directory kept" part, which goes with temporary
    // directories and not with one the caller named.
    EXPECT_EQ(err.str(), "FAIL line 1: pref coin is 250, expected == 1\n");
}

// Runs the built game with arguments; the exit status, standard error in `errText`.
int runGame(const std::string& args, std::string& errText, const fs::path& errFile) {
    std::string cmd = std::string(DL_BINARY_DIR) + "/dustline " + args + " 2>" + errFile.string() + " >/dev/null";
    int rc = std::system(cmd.c_str());
    std::ifstream in(errFile);
    errText.assign((std::istreambuf_iterator<char>(in)), {});
    // std::system returns a wait status, which has to be unpacked. A game ended by a signal gives
    // -1, which matches no expected status.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST_F(ScriptSessionTest, TheExecutableRunsScriptsAndExitsWithTheirStatus) {
    ASSERT_TRUE(fs::exists(fs::path(DL_BINARY_DIR) / "dustline")) << "build the dustline executable first";
    fs::path e = base / "stderr.txt";
    std::string text;
    fs::path pass = write("p.dls", "prefs-set coin int 5\nexpect pref coin == 5\nframes 3\n");
    // The child process inherits the TMPDIR set by the fixture, so its data directories are also
    // removed with base.
    EXPECT_EQ(runGame("--headless --script " + pass.string(), text, e), 0);
    EXPECT_EQ(text, "");
    fs::path fail = write("f.dls", "# a comment\nexpect timescale == 0\n");
    EXPECT_EQ(runGame("--headless --script " + fail.string() + " --fps 30", text, e), 1);
    EXPECT_EQ(text.rfind("FAIL line 2: timescale is 1, expected == 0 (data directory kept: ", 0), 0u) << text;
    EXPECT_EQ(runGame("--headless --script " + write("u.dls", "expect-event").string(), text, e), 2);
    EXPECT_EQ(text, "ERROR line 1: expect-event takes 1 argument, not 0\n");
    // The same script passed above, so status 2 comes from the combination of options alone.
    EXPECT_EQ(runGame("--headless --script " + pass.string() + " --frames 3", text, e), 2);
    EXPECT_EQ(text, "dustline: --frames cannot be used with --script: the script says how long to run\n");
}

}  // namespace
}  // namespace dl::script
