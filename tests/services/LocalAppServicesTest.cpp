// The local app services: the start-up check, fetching from the bundled documents, a server or
// given documents, the last fetch information, the cache age and activation.
#include <chrono>
#include <fstream>
#include <thread>

#include "engine/scene/SceneFile.h"
#include "platform/Time.h"
#include "services/EventLogAnalytics.h"
#include "services/LocalAppServices.h"
#include "services/LocalHttpServer.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

// Checks the path of remote values from a source to the game: a fetch stores a set of documents,
// activation makes it readable through getValue, and a failed fetch leaves the active set alone.
// The source is chosen through the shared settings: the bundled directory, documents given
// directly, or a server address. Results arrive in continuations on later frames, so the fetch
// helper runs frames until its continuation has been called, then one more for the activation. The
// start-up check and the parsing of values files are tested separately.
std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LocalAppServicesTest : public EngineTest {
protected:
    LocalAppServicesTest() {
        settings = std::make_shared<ServiceSettings>();
        app = std::make_shared<LocalAppServices>(settings, assetPath("remote"));
    }
    // Fetches and activates; the continuation's result.
    app::TaskResult<bool> fetch(double maxAge = 0) {
        app::TaskResult<bool> out;
        bool done = false;
        app->fetchAsync(maxAge, [&](const app::TaskResult<bool>& r) {
            out = r;
            done = true;
            // A faulted fetch is not activated, so after a failure getValue still answers from the
            // set that was active before.
            if (!r.isFaulted) app->activateAsync([](const app::TaskResult<bool>&) {});
        });
        // A fetch from a server depends on real time, so the wait is bounded by the wall clock;
        // the other sources need just a few frames.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < end) {
            frames(1);
            std::this_thread::yield();
        }
        // The activation was requested inside the continuation and completes on a later frame.
        // Without this one, callers could still read the old values.
        frames(1);
        EXPECT_TRUE(done);
        return out;
    }
    std::shared_ptr<ServiceSettings> settings;
    std::shared_ptr<LocalAppServices> app;
};

TEST_F(LocalAppServicesTest, TheCheckPassesOrFaultsAndHandsMessagingOneToken) {
    auto messaging = std::make_shared<LocalMessaging>();
    app->setMessaging(messaging);
    int tokens = 0;
    std::string token;
    messaging->tokenReceived.subscribe([&](const std::string&, const std::string& t) {
        ++tokens;
        token = t;
    });
    std::vector<app::TaskResult<app::DependencyStatus>> results;
    // The first check faults and the next two pass. Three checks hand over one token in all, so
    // repeating the check does not issue another.
    for (bool ok : {false, true, true}) {
        settings->initOk = ok;
        const size_t before = results.size();
        app->checkAndFixDependencies([&](const app::TaskResult<app::DependencyStatus>& r) { results.push_back(r); });
        EXPECT_EQ(results.size(), before);  // continues on a later frame, never inside the call
        frames(1);
    }
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].isFaulted);
    EXPECT_FALSE(results[0].error.empty());
    EXPECT_FALSE(results[1].isFaulted);
    EXPECT_EQ(results[1].result, app::DependencyStatus::Available);
    EXPECT_EQ(tokens, 1);
    EXPECT_EQ(token.size(), 64u);
}

TEST_F(LocalAppServicesTest, TheBundledDocumentsAreServedAndReadOnlyOnceActivated) {
    EXPECT_EQ(app->info().lastFetchStatus, app::LastFetchStatus::Pending);
    bool continued = false;
    app->fetchAsync(0, [&](const app::TaskResult<bool>& r) {
        continued = true;
        EXPECT_TRUE(r.isCompleted);
        EXPECT_FALSE(r.isFaulted);
    });
    frames(1);
    ASSERT_TRUE(continued);
    EXPECT_EQ(app->info().lastFetchStatus, app::LastFetchStatus::Success);
    EXPECT_FALSE(app->info().fetchTime.empty());
    // Fetched but not yet activated: the value stays absent although the fetch has succeeded.
    EXPECT_FALSE(app->getValue("Ads_Handler").present);
    bool changed = false;
    app->activateAsync([&](const app::TaskResult<bool>& r) { changed = r.result; });
    frames(1);
    EXPECT_TRUE(changed);
    EXPECT_EQ(app->getValue("Ads_Handler").stringValue, fileText(assetPath("remote/Ads_Handler.json")));
    EXPECT_EQ(app->getValue("Rate_Us_V_1").stringValue, fileText(assetPath("remote/Rate_Us_V_1.json")));
    EXPECT_FALSE(app->getValue("Nothing").present);
}

TEST_F(LocalAppServicesTest, AFailedFetchReportsFailureAndKeepsTheActiveValues) {
    ASSERT_FALSE(fetch().isFaulted);
    settings->fetchOk = false;
    auto r = fetch();
    EXPECT_TRUE(r.isCompleted);
    // Completed and faulted are both set on failure, so code that looks at isCompleted alone would
    // take a failed fetch for a good one.
    EXPECT_TRUE(r.isFaulted);
    EXPECT_EQ(app->info().lastFetchStatus, app::LastFetchStatus::Failure);
    EXPECT_TRUE(app->getValue("Ads_Handler").present);
}

TEST_F(LocalAppServicesTest, ACachedFetchIsReusedWithinItsMaximumAge) {
    settings->documentsGiven = true;
    settings->documents = {{"Ads_Handler", "{}"}};
    fetch();
    settings->documents = {{"Ads_Handler", "{\"new\": 1}"}};
    // The first fetch is only moments old, well within 60 s, so its stored result is used and the
    // changed document is not seen. A maximum age of 0 below forces a new fetch, which brings the
    // new text.
    fetch(60);
    EXPECT_EQ(app->getValue("Ads_Handler").stringValue, "{}");
    fetch(0);
    EXPECT_EQ(app->getValue("Ads_Handler").stringValue, "{\"new\": 1}");
}

TEST_F(LocalAppServicesTest, AServerServesTheValuesAndItsErrorsFailTheFetch) {
    LocalHttpServer server;
    // One value is a string and is handed on as it stands, inner space included; the other is an
    // object and is written back as compact JSON text, without the spaces.
    server.respond(200, R"({"Ads_Handler": "{\"monetization\": {}}", "Rate_Us_V_1": {"rateus": {"enabled": true}}})");
    settings->remoteSource = server.url("/config");
    ASSERT_FALSE(fetch().isFaulted);
    EXPECT_EQ(app->getValue("Ads_Handler").stringValue, "{\"monetization\": {}}");
    EXPECT_EQ(app->getValue("Rate_Us_V_1").stringValue, "{\"rateus\":{\"enabled\":true}}");

    // Three different failures: an error status with a valid body, valid JSON that is not an
    // object, and text that is not JSON at all.
    for (auto [status, body] : {std::pair{500, "{}"}, std::pair{200, "[1]"}, std::pair{200, "not json"}}) {
        SCOPED_TRACE(body);
        server.respond(status, body);
        EXPECT_TRUE(fetch().isFaulted);
        EXPECT_EQ(app->info().lastFetchStatus, app::LastFetchStatus::Failure);
    }
    EXPECT_TRUE(logged("Remote configuration fetch failed: " + server.url("/config") + ": HTTP 500"));
    server.stop();
    EXPECT_TRUE(fetch().isFaulted);
}

TEST_F(LocalAppServicesTest, ValuesFilesHoldAnObjectOfTexts) {
    std::map<std::string, std::string> values;
    std::string error;
    EXPECT_TRUE(LocalAppServices::parseValues(R"({"A": "{\"x\": 1}", "B": {"y": [2]}})", values, error));
    EXPECT_EQ(values["A"], "{\"x\": 1}");
    EXPECT_EQ(values["B"], "{\"y\":[2]}");
    EXPECT_FALSE(LocalAppServices::parseValues("[]", values, error));
    EXPECT_EQ(error, "not a JSON object of values");
    // A directory that does not exist is reported through the return value, as a parse failure is.
    EXPECT_FALSE(LocalAppServices::readBundled("/nonexistent", values, error));
}

}  // namespace
}  // namespace dl::test
