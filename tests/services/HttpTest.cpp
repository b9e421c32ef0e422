// Web requests: real ones with libcurl against a server on 127.0.0.1, answered on the main thread
// without any frame waiting for them, and the simulated ones of headless runs.
#include <chrono>
#include <thread>

#include "platform/Http.h"
#include "platform/Services.h"
#include "services/CurlHttp.h"
#include "services/LocalHttpServer.h"
#include "services/SimulatedHttp.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

// Sends requests through the libcurl client, the simulated one and the static entry point, and
// checks when each is done and what it reports. With the first two a request is never done when
// the call returns; running frames completes it. Real requests take wall-clock time, so they are
// waited for with runUntilDone, while simulated ones need exactly one frame.
class HttpTest : public EngineTest {
protected:
    // Frames until the request is done; how many ran before it was.
    int runUntilDone(const std::shared_ptr<WebRequest>& r) {
        int n = 0;
        // The limit is real time, not game time, because the answer comes from another thread over
        // a socket. After 10 s the loop gives up and the check below fails instead of hanging.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!r->isDone() && std::chrono::steady_clock::now() < end) {
            frames(1);
            ++n;
            std::this_thread::yield();
        }
        EXPECT_TRUE(r->isDone());
        return n;
    }
    CurlHttp http;
};

TEST_F(HttpTest, AnswersAndFailuresOfARealServer) {
    LocalHttpServer server;
    server.respond(200, "pong");
    auto ok = http.get(server.url("/ping"));
    EXPECT_FALSE(ok->isDone());
    runUntilDone(ok);
    EXPECT_TRUE(ok->success);
    EXPECT_EQ(ok->status, 200);
    EXPECT_EQ(ok->body, "pong");

    server.respond(500, "broken");
    auto error = http.get(server.url("/ping"));
    runUntilDone(error);
    EXPECT_FALSE(error->success);
    EXPECT_EQ(error->status, 500);
    EXPECT_EQ(error->error, "HTTP 500");

    auto refused = http.get("http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) + "/");
    runUntilDone(refused);
    EXPECT_FALSE(refused->success);
    // Status 0 means that no HTTP answer was received, unlike the 500 above, where the server did
    // reply.
    EXPECT_EQ(refused->status, 0);
    EXPECT_FALSE(refused->error.empty());

    // Only web addresses are followed.
    auto file = http.get("file:///etc/hostname");
    runUntilDone(file);
    EXPECT_FALSE(file->success);
    EXPECT_TRUE(file->body.empty());
}

TEST_F(HttpTest, FramesGoOnWhileTheAnswerIsOnItsWay) {
    LocalHttpServer server;
    server.delayMs = 150;
    bool called = false;
    auto r = http.get(server.url(), [&](const WebRequest& done) { called = done.success; });
    const int framesBefore = runUntilDone(r);
    // The server holds its answer for 150 ms. Had a frame blocked on it, the count would be 1.
    EXPECT_GT(framesBefore, 1);
    EXPECT_TRUE(called);
}

TEST_F(HttpTest, SimulatedRequestsAnswerFromTheNetworkSettingOnTheNextFrame) {
    auto settings = std::make_shared<ServiceSettings>();
    SimulatedHttp sim(settings);
    for (bool up : {true, false}) {
        settings->networkUp = up;
        auto r = sim.get("https://example.com/");
        EXPECT_FALSE(r->isDone());
        frames(1);
        ASSERT_TRUE(r->isDone());
        EXPECT_EQ(r->success, up);
    }
    // The request that failed with the network down is counted too.
    EXPECT_EQ(sim.requests(), 2);
}

TEST_F(HttpTest, WithoutAServiceARequestFailsAtOnce) {
    auto r = Http::get("https://example.com/");
    EXPECT_TRUE(r->isDone());
    EXPECT_FALSE(r->success);
}

}  // namespace
}  // namespace dl::test
