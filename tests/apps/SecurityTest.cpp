// What the game keeps on disk is the player's own: the push registration token, a secret of the
// device, is written to no file of the data directory, whichever part of the game sees it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/GameApp.h"
#include "services/EventLogAnalytics.h"
#include "support/TempDir.h"

namespace dl {
namespace {

namespace fs = std::filesystem;

TEST(SecurityTest, ThePushTokenReachesNoFileOfTheDataDirectory) {
    dl::test::TempDir tmp("dustline-security");
    const fs::path& dir = tmp.path();
    std::string token;
    {
        GameApp app;
        LaunchOptions o;
        o.dataDir = dir;
        o.echoLog = false;
        std::string message;
        ASSERT_TRUE(app.open(o, &message)) << message;
        app.messaging().tokenReceived.subscribe([&](const std::string&, const std::string& t) { token = t; });
        ASSERT_TRUE(app.loadFirstScene());
        // The splash screen, the start-up that hands over the token, and on into the menu.
        app.run(12 * 60, 60);
    }  // every file is closed
    ASSERT_GE(token.size(), 16u);

    int files = 0;
    bool sawLog = false;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        ++files;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string bytes = s.str();
        EXPECT_EQ(bytes.find(token), std::string::npos) << e.path();
        if (e.path().filename() == "log.txt") sawLog = bytes.find("Received Registration Token") != std::string::npos;
    }
    EXPECT_GE(files, 3);  // the store, the log, the analytics events
    EXPECT_TRUE(sawLog);  // its arrival is logged, only that
}

}  // namespace
}  // namespace dl
