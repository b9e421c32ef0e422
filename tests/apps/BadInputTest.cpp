// Bad command lines and bad scripts, given to the built executable: each ends with status 2 and one
// line on standard error that names the problem, and nothing on standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The status stays -1 when the program could not be started or did not exit by itself, so it can't
// pass for an expected code. The two streams are kept apart because a refusal must leave one empty
// and put its line on the other.
struct Exit {
    int status = -1;
    std::string out, err;
};

// Runs the program with exactly these arguments, no shell between.
Exit runProgram(const std::vector<std::string>& argv) {
    // Index 0 of each pair is the end the parent reads, index 1 the end the child writes. If a
    // pipe can't be made, the result goes back unfilled with status -1.
    int outPipe[2], errPipe[2];
    Exit r;
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return r;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        // execv wants an array of mutable pointers closed by a null one, and takes the strings
        // without changing them, which makes the const_cast acceptable. If it fails, the child
        // leaves with 127, distinct from the 2 the tests expect.
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // By now the parent has closed its own write ends; while one stayed open, read would not
    // report the end of the stream after the child is gone.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* into[2] = {&r.out, &r.err};
    int open = 2;
    // Both streams are drained in one loop, since a child blocked on a full pipe would never
    // finish while the parent waited on the other. It ends when both are closed, or when poll
    // fails or sees nothing for 30 seconds.
    while (open > 0 && ::poll(fds, 2, 30000) > 0) {
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too: a closed stream with nothing left to read may report only that,
            // and read then returns 0.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so a finished stream keeps its slot and the
                // index still matches `into`.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // WEXITSTATUS means something only after a normal exit; a program ended by a signal gives -1.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

const std::string kGame = std::string(DL_BINARY_DIR) + "/dustline";

class BadInputTest : public ::testing::Test {
protected:
    BadInputTest() {
        // The process id keeps test processes that run at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("dl-badinput-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // Open to the unprivileged user that reads the unreadable script when the tests run as root.
        fs::permissions(dir, fs::perms::all);
    }
    ~BadInputTest() override { fs::remove_all(dir); }
    // Writes the script and returns its path. The stream is a temporary, closed at the end of its
    // statement, so the text is on disk before a program reads it.
    std::string script(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // Exit status 2, and one line on standard error holding `says`.
    void expectRefused(const Exit& r, const std::string& says) {
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.empty()) << r.out;
        ASSERT_FALSE(r.err.empty());
        // The first newline must also be the last character: "abc\n" has it at 3, with size 4. An
        // empty text would pass, as npos equals 0 - 1 in unsigned arithmetic, hence the check
        // before it.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "more than one line: " << r.err;
        EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
    }
    fs::path dir;
};

TEST_F(BadInputTest, BadOptionsAndBadScriptsEndWithOneLineAndStatus2) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::string missing = (dir / "missing.dls").string();
    const std::string data = (dir / "data").string();
    const Case cases[] = {
        {{"--no-such-option"}, "dustline: unknown option '--no-such-option' (see --help)"},
        {{"--headless", "--script"}, "dustline: option --script needs a value"},
        {{"--data-dir"}, "dustline: option --data-dir needs a value"},
        {{"--headless", "--fps", "1e3"}, "dustline: option --fps needs a whole number of at least 1, not '1e3'"},
        {{"--headless", "--frames", "-4"}, "dustline: option --frames needs a whole number, not '-4'"},
        {{"--window-size", "800by600"}, "option --window-size needs WIDTHxHEIGHT"},
        {{"--remote-config", "ftp://example.com/"}, "option --remote-config needs an http:// or https:// address"},
        {{"--mode", "kart"}, "dustline: option --mode needs race, stunt, arena or challenge, not 'kart'"},
        {{"--mode", "race", "--level", "0"}, "dustline: option --level needs a whole number from 1 to 999, not '0'"},
        {{"--mode", "arena", "--ground", "mud"}, "dustline: option --ground needs green, snow or desert, not 'mud'"},
        {{"--level", "3"}, "dustline: --level needs --mode race|stunt|arena|challenge"},
        {{"--mode", "race", "--ground", "snow"}, "dustline: --ground needs --mode arena"},
        {{"--headless", "--mode", "stunt"}, "dustline: --mode with --headless needs --autoplay"},
        {{"--mode", "race", "--scene", "MainMenu"}, "dustline: --mode cannot be used with --scene"},
        {{"--mode", "race", "--profile-race", "1"}, "dustline: --mode cannot be used with --profile-race"},
        {{"--headless", "--autoplay", "--mode", "stunt", "--level", "11", "--data-dir", data},
         "dustline: there is no stunt level 11 (the game has 10)"},
        {{"--headless", "--autoplay", "--mode", "arena", "--level", "4", "--data-dir", data},
         "dustline: there is no arena level 4 (the game has 3)"},
        // Each ground rides its own course, so a level of another ground is refused.
        {{"--mode", "arena", "--level", "1", "--ground", "snow"}, "dustline: --level 1 and --ground snow do not go together"},
        {{"--headless", "--script", missing}, "ERROR line 0: cannot read the script " + missing + ": no such file"},
        {{"--headless", "--script", dir.string()}, "ERROR line 0: cannot read the script " + dir.string() + ": not a file"},
        {{"--headless", "--script", script("open.dls", "frames 1\nprint \"unclosed\n")}, "ERROR line 2: a text is not closed with \""},
        {{"--headless", "--script", script("word.dls", "frames two\n")}, "ERROR line 1: frames needs a whole number of frames, not two"},
        {{"--headless", "--script", script("verb.dls", "# fine\nframes 1\nfrobnicate 3\n")}, "ERROR line 3: unknown command 'frobnicate'"},
        // Found while running: the data directory is given, so no temporary one is kept behind.
        {{"--headless", "--data-dir", data, "--script", script("type.dls", "load MainMenu\nexpect NoSuchType.field == 1\n")},
         "ERROR line 2: unknown type 'NoSuchType'"},
        {{"--headless", "--data-dir", data, "--script", script("docs.dls", "services documents nothere.json\n")},
         "ERROR line 1: services documents: cannot read " + (dir / "nothere.json").string()},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{kGame};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args.back());
        expectRefused(runProgram(argv), c.says);
    }
}

TEST_F(BadInputTest, AScriptThePlayerCannotReadIsRefused) {
    const std::string path = script("closed.dls", "frames 1\n");
    // With no mode bits left, opening the file fails even for its owner, unless that is root.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    std::vector<std::string> argv{kGame, "--headless", "--script", path};
    if (::geteuid() == 0) {
        // Root reads any file: read it as an unprivileged user instead.
        const char* setpriv = "/usr/bin/setpriv";
        if (::access(setpriv, X_OK) != 0) GTEST_SKIP() << "root reads any file, and there is no setpriv to drop that";
        // setpriv goes in front of the game's path: it changes the ids and then becomes the game,
        // so the status and both streams read are still the game's.
        argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
        // A trial run with --version shows that user 65534 can start the program at all; otherwise
        // a closed build folder would look like a failure to refuse the script.
        if (runProgram({setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", kGame, "--version"}).status != 0)
            GTEST_SKIP() << "the build folder is closed to other users";
    }
    expectRefused(runProgram(argv), "ERROR line 0: cannot read the script " + path + ": Permission denied");
}

}  // namespace
