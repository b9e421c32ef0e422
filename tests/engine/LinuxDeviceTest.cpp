// The desktop device: addresses go to the browser program as one argument, never through a shell,
// and anything but a web address is refused.
#include "engine/devices/LinuxDevice.h"

#include <filesystem>
#include <fstream>
#include <sys/wait.h>

#include "support/EngineFixture.h"

namespace dl {
namespace {

class LinuxDeviceTest : public test::EngineTest {
protected:
    LinuxDeviceTest() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dl-device-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs the string's own writable
        // buffer.
        dir = mkdtemp(pattern.data());
        // A stand-in browser that writes down how many arguments it got and the first one.
        opener = dir / "browser";
        // The script finds its folder from its own path, so the result lands beside it whatever
        // the working directory. The stream closes at the end of this statement, before the file
        // is run.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/seen\"\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        device.opener = opener.string();
        // The test must collect the child itself; were it reaped elsewhere, waitpid could not be
        // relied on to wait for the script to finish.
        device.reapInBackground = false;
    }
    ~LinuxDeviceTest() override { std::filesystem::remove_all(dir); }

    // Waits for the script to exit before reading, so the file is complete. A launch that gave no
    // process yields an empty string.
    std::string runAndRead(const std::string& url) {
        pid_t pid = device.launch(url);
        if (pid <= 0) return "";
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(dir / "seen");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path dir, opener;
    LinuxDevice device;
};

TEST_F(LinuxDeviceTest, TheAddressReachesTheBrowserAsOneUntouchedArgument) {
    // A shell would split the second address at its space and run its $(...) and backtick parts; a
    // count of 1 with the text unchanged rules that out.
    for (const std::string url : {"https://dustline.example.org/privacy", "http://example.org/a b?c=$(touch x);d=`id`&e='f'"}) {
        EXPECT_EQ(runAndRead(url), "1\n" + url);
        EXPECT_FALSE(std::filesystem::exists(dir / "x")) << "nothing in the address may run";
    }
}

TEST_F(LinuxDeviceTest, AnythingButAWebAddressIsRefusedWithALogLine) {
    for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "", "-v", "ftp://example.org"}) {
        EXPECT_EQ(device.launch(url), -1) << url;
        EXPECT_TRUE(logged("Refused to open an address that is not http:// or https://: " + url));
    }
    // No refused address got as far as starting the script.
    EXPECT_FALSE(std::filesystem::exists(dir / "seen"));
}

TEST_F(LinuxDeviceTest, AMissingBrowserProgramIsLoggedAndTheGameGoesOn) {
    device.opener = (dir / "no-such-program").string();
    EXPECT_EQ(device.launch("https://example.org"), -1);
    bool said = false;
    // Matches only the start of the line, leaving the rest of the message free.
    for (auto& t : logTexts()) said |= t.rfind("Cannot start " + device.opener, 0) == 0;
    EXPECT_TRUE(said);
}

TEST_F(LinuxDeviceTest, QuitEndsTheMainLoop) {
    device.quit();
    EXPECT_TRUE(engine.quitRequested);
    EXPECT_TRUE(logged("Application quit requested"));
}

}  // namespace
}  // namespace dl
