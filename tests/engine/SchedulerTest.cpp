// Delayed calls, routines and scenes against the engine's clocks.
#include <gtest/gtest.h>

#include <thread>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/Scheduler.h"
#include "platform/GameObject.h"
#include "platform/MainThread.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"
#include "support/EngineFixture.h"

namespace dl {
namespace {

// An empty component. Delayed calls and routines are started through a component, and their fate
// follows that of its object.
class Host : public Component {
    DL_COMPONENT(Host)
};
DL_DESCRIBE(Host, Component) {}

class SchedulerTest : public test::EngineTest {
protected:
    // Hands back the object through `out` for the tests that destroy or deactivate it; the others
    // leave it null.
    Host* host(GameObject** out = nullptr) {
        GameObject* g = createObject("host");
        if (out) *out = g;
        return g->addComponent<Host>();
    }
};

TEST_F(SchedulerTest, DelayedCallRunsOnTheFrameItIsDueAndNotUnderTimeScaleZero) {
    Host* h = host();
    int ran = 0;
    h->invoke(3.1f, [&] { ++ran; });
    // Frames are 1/60 s long, so 185 of them reach about 3.083 s, just short of 3.1.
    frames(185);
    EXPECT_EQ(ran, 0);
    frames(1);  // frame 186 is t = 3.1
    EXPECT_EQ(ran, 1);
    h->invoke(1.0f, [&] { ++ran; });
    Time::setTimeScale(0);
    frames(600);
    EXPECT_EQ(ran, 1);
    Time::setTimeScale(1);
    // The 600 frames at scale zero added nothing to the wait, so the full second is still to run:
    // 60 frames.
    frames(60);
    EXPECT_EQ(ran, 2);
}

TEST_F(SchedulerTest, DelayedCallOfADestroyedComponentDoesNothing) {
    GameObject* g;
    Host* h = host(&g);
    bool ran = false;
    // Due at frame 30, well inside the 60 frames run below, so silence can't be mistaken for a
    // call still waiting.
    h->invoke(0.5f, [&] { ran = true; });
    destroy(g);
    frames(60);
    EXPECT_FALSE(ran);
}

// Logs a word after each kind of wait, so the log's length shows how far it has come. The log is
// held by reference and must outlive the routine.
Routine counting(std::vector<std::string>& log) {
    log.push_back("begin");
    co_await nextFrame();
    log.push_back("frame");
    co_await waitSeconds(1);
    log.push_back("scaled");
    co_await waitRealSeconds(1);
    log.push_back("real");
}

TEST_F(SchedulerTest, RoutineRunsAtOnceThenWaitsFramesScaledAndRealSeconds) {
    Host* h = host();
    std::vector<std::string> log;
    h->startRoutine(counting(log));
    EXPECT_EQ(log, (std::vector<std::string>{"begin"}));
    frames(1);
    EXPECT_EQ(log.size(), 2u);
    Time::setTimeScale(0);
    frames(120);
    EXPECT_EQ(log.size(), 2u);  // scaled wait stands still
    Time::setTimeScale(1);
    frames(60);
    EXPECT_EQ(log.size(), 3u);
    Time::setTimeScale(0);
    frames(60);  // real seconds run on regardless
    EXPECT_EQ(log.back(), "real");
    // A finished routine must also leave the scheduler's list, not just stop logging.
    EXPECT_EQ(engine.scheduler().routineCount(), 0u);
}

// Never returns by itself, so n stops growing only when the scheduler gives the routine up.
Routine forever(int& n) {
    for (;;) {
        ++n;
        co_await nextFrame();
    }
}

TEST_F(SchedulerTest, RoutineStopsWhenItsObjectIsDeactivatedOrDestroyed) {
    GameObject* g;
    Host* h = host(&g);
    int n = 0;
    h->startRoutine(forever(n));
    frames(3);
    // One step at the start and one for each of the three frames.
    EXPECT_EQ(n, 4);
    g->setActive(false);
    frames(3);
    EXPECT_EQ(n, 4);
    g->setActive(true);
    frames(3);
    EXPECT_EQ(n, 4);  // not restarted by reactivation
    // Starting takes n from 4 to 5 at once; the frame that carries out the destroy makes it 6.
    h->startRoutine(forever(n));
    destroy(g);
    frames(3);
    EXPECT_EQ(n, 6);  // one more step in the frame whose end destroys it
}

// The operation is taken by value, so the suspended routine keeps its own share of it. `done` is a
// reference and must outlive the routine.
Routine waitsFor(std::shared_ptr<AsyncOperation> op, bool& done) {
    co_await waitFor(op);
    done = true;
}

TEST_F(SchedulerTest, RoutineWaitsForAnAsynchronousOperation) {
    auto op = std::make_shared<AsyncOperation>();
    bool done = false;
    host()->startRoutine(waitsFor(op, done));
    frames(5);
    EXPECT_FALSE(done);
    op->complete();
    frames(1);
    EXPECT_TRUE(done);
}

TEST_F(SchedulerTest, BackgroundLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    // The order of adding sets the build index: A is 0 and B is 1, as the last check expects.
    engine.scenes().add("A", [] { createObject("a"); });
    engine.scenes().add("B", [] { createObject("b"); });
    engine.scenes().loadNow("A");
    auto op = SceneManager::loadSceneAsync("B");
    // Set before any frame runs, so that the load cannot activate B first.
    op->allowSceneActivation = false;
    frames(30);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::activeSceneName(), "A");
    op->allowSceneActivation = true;
    frames(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "B");
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(SceneManager::activeSceneBuildIndex(), 1);
}

TEST_F(SchedulerTest, FixedStepsRunOnScaledTime) {
    struct Counter : PhysicsBackend {
        int steps = 0;
        void step(float) override { ++steps; }
        void deliverTriggers() override {}
    };
    auto c = std::make_unique<Counter>();
    // Taken before the move, because the engine owns the backend afterwards and this pointer is
    // the test's way to read the count.
    Counter* counter = c.get();
    engine.setPhysics(std::move(c));
    frames(60);
    EXPECT_EQ(counter->steps, 50);  // one second of 0.02 s steps
    Time::setTimeScale(0);
    frames(60);
    EXPECT_EQ(counter->steps, 50);
    Time::setTimeScale(1);
    // A whole second would need 50 steps of 0.02 s; the cap limits what one frame may catch up.
    engine.frame(1.0);  // a slow frame runs a few steps, not fifty
    EXPECT_EQ(counter->steps, 50 + engine.time().maxFixedStepsPerFrame);
}

TEST_F(SchedulerTest, ReservedDeliveryArrivesOnTheFirstFrameAtItsDueTime) {
    uint64_t ticket = MainThread::reserve(0.5);
    int delivered = 0;
    // The worker sleeps in real time, while the 0.5 s is counted in simulated frames. The result
    // may therefore be ready before or after the loop gets to frame 30, and delivery is expected
    // on frame 30 either way.
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.mainThread().fulfil(ticket, [&] { delivered = static_cast<int>(Time::frameCount()); });
    });
    frames(40);
    worker.join();
    EXPECT_EQ(delivered, 30);  // frame 30 is the first at t >= 0.5
}

}  // namespace
}  // namespace dl
