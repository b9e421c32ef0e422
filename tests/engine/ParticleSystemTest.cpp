// Particle systems: emission rate, burst, maximum, stop, the live particles read and written, and
// the same particles in every run.
#include <gtest/gtest.h>

#include "platform/Particles.h"
#include "platform/Time.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

class ParticleSystemTest : public EngineTest {
protected:
    ParticleSystem* system(float rate, int max, float lifetime = 10) {
        World::BuildScope scope(engine.world());  // settings in place before it wakes and plays
        GameObject* g = createObject("fx");
        auto* ps = g->addComponent<ParticleSystem>();
        ps->rateOverTime = rate;
        ps->maxParticles = max;
        ps->startLifetime = lifetime;
        return ps;
    }
};

TEST_F(ParticleSystemTest, EmitsAtItsRateUpToItsMaximum) {
    ParticleSystem* ps = system(30, 1000);
    EXPECT_TRUE(ps->isPlaying());
    seconds(1.0);
    EXPECT_NEAR(ps->particleCount(), 30, 1);
    ParticleSystem* capped = system(500, 40);
    seconds(1.0);
    EXPECT_EQ(capped->particleCount(), 40);
    capped->maxParticles = 10;
    frames(1);
    EXPECT_EQ(capped->particleCount(), 10);
}

TEST_F(ParticleSystemTest, StopEndsEmissionAndTheLiveOnesRunOut) {
    ParticleSystem* ps = system(60, 1000, 0.5f);
    ps->burstCount = 5;
    seconds(1.0);
    int live = ps->particleCount();
    EXPECT_NEAR(live, 30, 2);  // half a second's worth
    ps->stop();
    EXPECT_FALSE(ps->isPlaying());
    frames(3);
    EXPECT_LT(ps->particleCount(), live);
    seconds(0.5);
    EXPECT_EQ(ps->particleCount(), 0);
    ps->play();  // the burst comes with play
    EXPECT_EQ(ps->particleCount(), 5);
    Time::setTimeScale(0);
    seconds(2.0);
    EXPECT_EQ(ps->particleCount(), 5);
}

TEST_F(ParticleSystemTest, LiveParticlesCanBeReadAndWrittenBack) {
    ParticleSystem* ps = system(100, 50);
    ps->startColorMin = {1, 0, 0, 1};
    ps->startColorMax = {0, 0, 1, 1};
    seconds(0.5);
    std::vector<Particle> buf(ps->maxParticles);
    int n = ps->getParticles(buf);
    ASSERT_EQ(n, ps->particleCount());
    ASSERT_GT(n, 10);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(buf[i].startColor.r + buf[i].startColor.b, 1.0f, 1e-5f);  // between the two colours
        buf[i].position = {20.0f + static_cast<float>(i), 0, 0};
    }
    ps->setParticles(buf, 3);
    std::vector<Particle> small(2);
    EXPECT_EQ(ps->getParticles(small), 2);  // no more than the buffer holds
    EXPECT_EQ(ps->particleCount(), 3);
    EXPECT_EQ(small[1].position.x, 21.0f);
}

TEST_F(ParticleSystemTest, TwoSystemsWithTheSameSeedEmitTheSameParticles) {
    ParticleSystem* a = system(50, 100);
    ParticleSystem* b = system(50, 100);
    a->shapeScale = b->shapeScale = {20, 20, 20};
    seconds(1.0);
    std::vector<Particle> pa(100), pb(100);
    int n = a->getParticles(pa);
    ASSERT_EQ(n, b->getParticles(pb));
    for (int i = 0; i < n; ++i) EXPECT_EQ(pa[i].position, pb[i].position);
    EXPECT_FALSE(pa[0].position == pa[1].position);
}

TEST_F(ParticleSystemTest, ASystemRunningForLongKeepsTheSameParticlesAsOneWrittenBackEachFrame) {
    // Rain: 400 a second living 2 s, so the oldest die every frame for seconds on end. The other
    // system's particles are read out and written back each frame, which starts its buffer anew.
    ParticleSystem* a = system(400, 1000, 2);
    ParticleSystem* b = system(400, 1000, 2);
    a->gravityModifier = b->gravityModifier = 1;
    std::vector<Particle> pa(1000), pb(1000);
    for (int frame = 0; frame < 600; ++frame) {
        frames(1);
        b->setParticles(pb, b->getParticles(pb));
        int n = a->getParticles(pa);
        ASSERT_EQ(n, b->getParticles(pb)) << frame;
        ASSERT_LE(n, 810);  // a 2 s life is 121 frames of float time
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(pa[i].position, pb[i].position) << frame << " " << i;
            ASSERT_GT(pa[i].remainingLifetime, 0.0f);
            if (i > 0) ASSERT_LE(pa[i - 1].remainingLifetime, pa[i].remainingLifetime);  // oldest first
        }
    }
    EXPECT_NEAR(a->particleCount(), 805, 5);
    a->maxParticles = 100;
    frames(1);
    EXPECT_EQ(a->particleCount(), 100);
    ASSERT_EQ(a->getParticles(pa), 100);
    EXPECT_GT(pa[0].remainingLifetime, 0.0f);
    a->clear();
    EXPECT_EQ(a->particleCount(), 0);
}

}  // namespace
}  // namespace dl::test
