// Analytics readiness, the bare-event rule and push messages that are only logged.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "core/FirebaseInit.h"
#include "platform/Services.h"
#include "services/EventLogAnalytics.h"
#include "support/EngineFixture.h"

namespace {

// Checks that analytics events pass only while one shared readiness flag is set, what they carry,
// and how push messages are logged. The flag is a static member and outlives a test, so the
// fixture clears it on construction and again on destruction. It also provides an event log as the
// analytics service, and the tests read back from it what FirebaseLogEvent sent. The file test
// puts its own log in that place and reads the written lines.
class FirebaseInitTest : public dl::test::EngineTest {
protected:
    FirebaseInitTest() {
        FirebaseInit::isFirebaseReady = false;
        analytics = std::make_shared<dl::EventLogAnalytics>(std::filesystem::path{});
        dl::provide<dl::AnalyticsService>(analytics);
    }
    ~FirebaseInitTest() override { FirebaseInit::isFirebaseReady = false; }
    std::shared_ptr<dl::EventLogAnalytics> analytics;
};

TEST_F(FirebaseInitTest, EventsBeforeReadinessAreLostForGood) {
    FirebaseInit::FirebaseLogEvent("menu_screen");
    auto* holder = dl::createObject("firebase")->addComponent<FirebaseInit>();
    holder->SetIsFirebaseReady(true);
    // The flag is up by now, so an event held back earlier would show in this count.
    EXPECT_EQ(analytics->count(), 0u);  // not queued for later
    FirebaseInit::FirebaseLogEvent("start_race_levelno_1");
    auto ev = analytics->events();
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].name, "start_race_levelno_1");
    EXPECT_TRUE(ev[0].parameter.empty());
}

TEST_F(FirebaseInitTest, AParameterIsSentOnlyWithBothNameAndValue) {
    FirebaseInit::isFirebaseReady = true;
    FirebaseInit::FirebaseLogEvent("a", "level", 3);
    // A missing value or a null name drops only the parameter. The event itself still goes out,
    // which is why three are expected.
    FirebaseInit::FirebaseLogEvent("b", "level", std::nullopt);
    FirebaseInit::FirebaseLogEvent("c", nullptr, 7);
    auto ev = analytics->events();
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[0].parameter, "level");
    EXPECT_EQ(ev[0].value, 3);
    EXPECT_TRUE(ev[1].parameter.empty());
    EXPECT_TRUE(ev[2].parameter.empty());
}

TEST_F(FirebaseInitTest, ReadinessIsOneFlagForEveryInstanceAndReadableByName) {
    auto* a = dl::createObject("a")->addComponent<FirebaseInit>();
    dl::createObject("b")->addComponent<FirebaseInit>();
    a->SetIsFirebaseReady(true);
    const dl::TypeDesc* t = dl::Registry::get().find("FirebaseInit");
    ASSERT_NE(t, nullptr);
    // The field is read with an empty object, because the flag belongs to the class and not to
    // either instance.
    auto v = dl::readScalar(dl::fieldOf({}, *t->findField("isFirebaseReady")));
    ASSERT_TRUE(v);
    EXPECT_EQ(std::get<bool>(*v), true);
}

TEST_F(FirebaseInitTest, PushMessagesAreLoggedAndTokensNever) {
    auto messaging = std::make_shared<dl::LocalMessaging>();
    dl::provide<dl::MessagingService>(messaging);
    dl::createObject("fcm")->addComponent<FirebaseCloudMessaging>();
    frames(1);  // subscribes when it starts
    messaging->deliverToken("SECRET-TOKEN-123");
    messaging->deliverMessage({"sender-42", "hello"});
    EXPECT_TRUE(logged("Received a new message from: sender-42"));
    for (const std::string& line : logTexts()) EXPECT_EQ(line.find("SECRET-TOKEN-123"), std::string::npos) << line;
    // Shows that the token did arrive and was noted, so its absence from the log lines above means
    // something.
    EXPECT_TRUE(logged("Received Registration Token"));
}

TEST_F(FirebaseInitTest, EventsReachTheEventsFile) {
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    auto dir = std::filesystem::temp_directory_path() / ("dl-events-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        auto file = std::make_shared<dl::EventLogAnalytics>(dir);
        dl::provide<dl::AnalyticsService>(file);
        FirebaseInit::isFirebaseReady = true;
        FirebaseInit::FirebaseLogEvent("play_btn_click");
        FirebaseInit::FirebaseLogEvent("a \"quoted\" name");
        // Takes the log out of service, and the block's end drops the local pointer, before the
        // file is read back.
        dl::provide<dl::AnalyticsService>(nullptr);
    }
    std::ifstream in(dir / "events.jsonl");
    std::string l1, l2;
    std::getline(in, l1);
    std::getline(in, l2);
    EXPECT_EQ(l1, R"({"name":"play_btn_click"})");
    EXPECT_EQ(l2, R"({"name":"a \"quoted\" name"})");
    std::filesystem::remove_all(dir);
}

}  // namespace
