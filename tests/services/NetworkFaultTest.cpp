// The connectivity probe and the remote configuration fetch against a server on 127.0.0.1 that
// refuses, answers 500, answers bytes that are no HTTP or a 200 whose body is no document, or
// accepts and never answers: through the real web client and the real local services, with the
// ads objects of the splash scene in a running engine. No frame may wait for the network; the fetch
// fails as the remote configuration says (documents not delivered, the ads idle), and a probe that
// fails raises the no-internet panel as the coordinator says.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "ads/AdsManager.h"
#include "ads/RemoteConfig.h"
#include "core/FirebaseInit.h"
#include "engine/scene/SceneFile.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "services/CurlHttp.h"
#include "services/EventLogAnalytics.h"
#include "services/LocalHttpServer.h"
#include "services/LocalAppServices.h"
#include "services/LocalServices.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

using Clock = std::chrono::steady_clock;

// Far below the request limits below: a frame that waited for an answer would take at least one.
constexpr double kFrameBound = 0.25;
constexpr double kRequestLimit = 1.0;

struct Fault {
    const char* name;
    std::function<void(LocalHttpServer&)> arrange;
    bool refused;            // the addresses point at a closed port instead of the server
    bool probeSucceeds;      // the answer counts as connectivity (a 2xx arrived)
    const char* fetchError;  // how the fetch's failure is logged, after "<address>: "
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class NetworkFaultTest : public EngineTest, public ::testing::WithParamInterface<Fault> {
protected:
    NetworkFaultTest() { FirebaseInit::isFirebaseReady = false; }
    ~NetworkFaultTest() override { FirebaseInit::isFirebaseReady = false; }

    // The game's services as a windowed run makes them: real requests for the probe and the fetch.
    void startServices(const std::string& probeUrl, const std::string& configUrl) {
        LocalServicesOptions o;
        o.dataDir = dir;
        o.assetsDir = DL_SOURCE_ASSETS;
        o.probeUrl = probeUrl;
        o.remoteConfig = configUrl;
        auto messaging = std::make_shared<LocalMessaging>();
        services = std::make_unique<LocalServices>(o, messaging);
        services->settings().fetchConnectTimeout = kRequestLimit;
        services->settings().fetchTimeout = kRequestLimit;
        curl = dynamic_cast<CurlHttp*>(&services->http());
        ASSERT_NE(curl, nullptr);
        curl->connectTimeoutSeconds = kRequestLimit;
        curl->timeoutSeconds = kRequestLimit;
        services->provideAll();
        provide<AnalyticsService>(std::make_shared<EventLogAnalytics>(std::filesystem::path{}));
        provide<MessagingService>(std::shared_ptr<MessagingService>(messaging));
        engine.scenes().add("Splash", [] { ASSERT_TRUE(SceneFile::load(assetPath("scenes/splash_services.json"))); });
        ASSERT_TRUE(engine.scenes().loadNow("Splash"));
        ASSERT_TRUE(AdsManager::Instance);
    }

    // Runs frames until the condition holds or `wallSeconds` pass, timing every frame.
    bool runUntil(const std::function<bool()>& cond, double wallSeconds = 15) {
        const auto end = Clock::now() + std::chrono::duration<double>(wallSeconds);
        do {
            if (cond()) return true;
            const auto t0 = Clock::now();
            frames(1);
            slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - t0).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (Clock::now() < end);
        return cond();
    }
    void timedFrames(int n) {
        for (int i = 0; i < n; ++i) runUntil([] { return false; }, 0);
    }
    bool loggedPrefix(const std::string& prefix) {
        for (auto& t : logTexts())
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }
    int count(const std::string& text) {
        int n = 0;
        for (auto& t : logTexts()) n += t == text;
        return n;
    }
    AdsManager& ads() { return *AdsManager::Instance; }

    TempDir tmp{"dustline-netfault"};
    const std::filesystem::path& dir = tmp.path();
    LocalHttpServer server;
    // Declared after the server: its requests end before the server goes.
    std::unique_ptr<LocalServices> services;
    CurlHttp* curl = nullptr;
    double slowest = 0;  // wall seconds of the slowest frame
};

TEST_P(NetworkFaultTest, NoFrameWaitsAndTheFaultEndsAsTheGameSays) {
    const Fault& f = GetParam();
    f.arrange(server);
    const std::string base = f.refused ? "http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) : server.url("");
    const std::string configUrl = base + "/config";
    Time::setTimeScale(0.5f);
    startServices(base + "/probe", configUrl);
    auto* rc = findObjectOfType<RemoteConfig>();
    ASSERT_NE(rc, nullptr);

    // The fetch fails: the documents never reach the coordinator and the ads stay idle.
    const auto fetchStart = Clock::now();
    ASSERT_TRUE(runUntil([&] { return logged("FetchComplete was unsuccessful\nLastFetchStatus: Failure"); }));
    const double fetchWall = std::chrono::duration<double>(Clock::now() - fetchStart).count();
    EXPECT_TRUE(loggedPrefix("Remote configuration fetch failed: " + configUrl + ": " + f.fetchError));
    EXPECT_FALSE(rc->fetched);
    EXPECT_FALSE(ads().configDataFetched);
    EXPECT_FALSE(loggedPrefix("Remote data loaded"));
    // A peer that never answers is given up on at the transport limit.
    EXPECT_LT(fetchWall, kRequestLimit + 2.0);

    if (f.probeSucceeds) {
        // A 2xx is connectivity whatever its body: probe after probe, and no panel.
        const int before = server.hits();
        ASSERT_TRUE(runUntil([&] { return server.hits() >= before + 2 && curl->inFlight() == 0; }));
        timedFrames(2);
        EXPECT_FALSE(ads().noInternet);
        EXPECT_FALSE(ads().RetryPanel->activeSelf());
        EXPECT_EQ(count("Brellin Network not working"), 0);
        EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    } else {
        // No connectivity: the panel freezes the game, keeping the time scale it had.
        ASSERT_TRUE(runUntil([&] { return ads().noInternet; }));
        EXPECT_TRUE(ads().RetryPanel->activeSelf());
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_FLOAT_EQ(ads().currentTimescale, 0.5f);
        // The next failing probe only repeats the line; the saved time scale stays.
        const int lines = count("Brellin Network not working");
        EXPECT_GE(lines, 1);
        ASSERT_TRUE(runUntil([&] { return count("Brellin Network not working") > lines; }));
        EXPECT_FLOAT_EQ(ads().currentTimescale, 0.5f);

        // The retry fails too, and the panel comes back.
        ads().CheckInternetAgain();
        EXPECT_TRUE(ads().ResoponseWaitPopUp->activeSelf());
        ASSERT_TRUE(runUntil([&] { return logged("Network not working"); }));
        EXPECT_TRUE(ads().RetryPanel->activeSelf());
        EXPECT_FALSE(ads().ResoponseWaitPopUp->activeSelf());
        EXPECT_TRUE(ads().noInternet);
        EXPECT_EQ(Time::timeScale(), 0.0f);
    }
    EXPECT_LT(slowest, kFrameBound) << "a frame waited for the network";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkFaultTest,
    ::testing::Values(
        Fault{"Refused", [](LocalHttpServer&) {}, true, false, "Failed to connect"},
        Fault{"Http500", [](LocalHttpServer& s) { s.respond(500, "{}"); }, false, false, "HTTP 500"},
        Fault{"NotHttp", [](LocalHttpServer& s) { s.mode = LocalHttpServer::Mode::Garbage; }, false, false, "Received HTTP/0.9"},
        Fault{"GarbageBody", [](LocalHttpServer& s) { s.respond(200, std::string("\x00\xff", 2) + "{\"Ads_Handler\":"); }, false, true,
              "not valid JSON"},
        Fault{"NeverAnswers", [](LocalHttpServer& s) { s.mode = LocalHttpServer::Mode::Silent; }, false, false,
              "Operation timed out"}),
    [](const ::testing::TestParamInfo<Fault>& i) { return std::string(i.param.name); });

// A server may send more than any document needs: the client stops reading at its limit and the
// fetch fails, so no answer can fill the memory.
class OversizedAnswerTest : public EngineTest {};

TEST_F(OversizedAnswerTest, AnAnswerPastTheBodyLimitFailsTheFetch) {
    LocalHttpServer server;
    auto settings = std::make_shared<ServiceSettings>();
    settings->remoteSource = server.url("/config");
    auto app = std::make_shared<LocalAppServices>(settings, assetPath("remote"));
    const std::string doc = R"({"rateus": {"enabled": true}, "padding": ")" + std::string(CurlHttp{}.maxBodyBytes, 'x') + "\"}";
    server.respond(200, nlohmann::json{{"Ads_Handler", "{}"}, {"Rate_Us_V_1", doc}}.dump());
    bool done = false, faulted = false;
    app->fetchAsync(0, [&](const app::TaskResult<bool>& r) {
        done = true;
        faulted = r.isFaulted;
    });
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done && Clock::now() < end) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done);
    EXPECT_TRUE(faulted);
    EXPECT_EQ(app->info().lastFetchStatus, app::LastFetchStatus::Failure);
    EXPECT_TRUE(logged("Remote configuration fetch failed: " + server.url("/config") + ": the answer is too large"));
}

}  // namespace
}  // namespace dl::test
