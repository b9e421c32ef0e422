// One whole race, run twice from the same start, ends in the same state bit for bit.
#include <cstring>

#include "RaceFixture.h"
#include "platform/Physics.h"
#include "platform/UI.h"

namespace {

// Order counts as well as content: each byte is xored in and the result multiplied before the
// next.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    }
    // The literal's terminating zero is hashed too, so "ab" then "c" differs from "a" then "bc".
    void text(const std::string& s) { bytes(s.data(), s.size()); bytes("", 1); }
    void vec(dl::Vec3 v) { bytes(&v, sizeof v); }
    void quat(dl::Quat q) { bytes(&q, sizeof q); }
};

uint64_t stateHash(racetest::Game& g) {
    Hasher h;
    g.engine().world().forEachObject([&](dl::GameObject* o) {
        h.text(o->name);
        bool on = o->activeSelf();
        h.bytes(&on, 1);
        h.vec(o->localPosition);
        h.quat(o->localRotation);
        h.vec(o->localScale);
        if (auto* t = o->getComponent<dl::Text>()) h.text(t->text);
        if (auto* rb = o->getComponent<dl::Rigidbody>()) {
            h.vec(rb->velocity);
            h.vec(rb->angularVelocity);
        }
        return true;
    }, true);
    auto& s = dl::Prefs::store();
    for (const std::string& k : s.keys()) {
        h.text(k);
        // The key alone does not tell which type was stored, so the value is read all three ways.
        h.text(std::to_string(s.getInt(k)) + "/" + std::to_string(s.getFloat(k)) + "/" + s.getString(k));
    }
    return h.h;
}

// The level with the chaser: riders on their paths, the chase, the finish and the ranking.
uint64_t race(int* objects) {
    // Each call builds its own game on a fresh data directory, so the second run inherits no
    // preferences from the first.
    racetest::Game g;
    g.choose(1, 1, 4);
    EXPECT_TRUE(g.load());
    g.seconds(4);
    g.enter(g.rider(2), "Finish");
    g.seconds(2);
    g.player()->getComponent<dl::MotorbikeController>()->throttle = 1;
    g.seconds(3);
    g.enter(g.player(), "Finish");
    // Outlasts the 6.5 s decision countdown and the further second before the panel shows.
    g.seconds(12);
    EXPECT_TRUE(g.gm().CompletePanel->activeSelf());
    *objects = static_cast<int>(g.engine().world().objectCount());
    return stateHash(g);
}

TEST(RaceDeterminismTest, AWholeRaceRunTwiceEndsInTheSameState) {
    int n1 = 0, n2 = 0;
    uint64_t first = race(&n1);
    uint64_t second = race(&n2);
    // Two nearly empty worlds would also match; this proves the scene was really populated.
    EXPECT_GT(n1, 100);
    EXPECT_EQ(n1, n2);
    EXPECT_EQ(first, second);
}

}  // namespace
