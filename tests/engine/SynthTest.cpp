/*
 * Judges generated sound by measuring its samples: loudness as a root mean square, pitch by
 * counting zero crossings. Music and clicks come back as whole clips with interleaved channels, so
 * a stereo frame is two neighbouring samples. The engine voice instead fills the caller's buffer
 * and carries its state from one call to the next, so its test renders a block to settle before it
 * measures the following one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/audio/Synth.h"

namespace dl::audio {
namespace {

// The range is in samples, not frames, with all channels taken together. An empty range gives 0
// instead of dividing by zero.
double rms(const Pcm& p, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += static_cast<double>(p.samples[i]) * p.samples[i];
    return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0;
}

// Frequency from rising zero crossings of the first channel.
double frequency(const std::vector<int16_t>& s, int channels, int rate) {
    int crossings = 0;
    size_t frames = s.size() / static_cast<size_t>(channels);
    for (size_t i = 1; i < frames; ++i)
        if (s[(i - 1) * channels] < 0 && s[i * channels] >= 0) ++crossings;
    // Crossings divided by the length in seconds: 40 crossings in 22050 frames at a rate of 22050
    // give 40 Hz.
    return crossings * static_cast<double>(rate) / static_cast<double>(frames);
}

TEST(Synth, ClipNamesPickTheSound) {
    struct Case {
        const char* clip;
        SoundKind kind;
    } cases[] = {{"audio/menu_music.ogg", SoundKind::Music}, {"audio/click.wav", SoundKind::Click}, {"ButtonTap", SoundKind::Click},
                 {"sounds/Engine_Loop.wav", SoundKind::Engine}, {"reward.wav", SoundKind::Chime}, {"", SoundKind::Chime}};
    // "ButtonTap" shows that a bare name without folder or extension is enough, and "reward.wav"
    // falls to the chime.
    for (const Case& c : cases) EXPECT_EQ(soundKindFor(c.clip), c.kind) << c.clip;
}

TEST(Synth, MusicIsAStereoLoopWithoutASeam) {
    Pcm a = synthMusic(22050, 2);
    ASSERT_EQ(a.channels, 2);
    EXPECT_NEAR(static_cast<double>(a.frames()) / 22050, 16.0, 0.01);
    EXPECT_GT(rms(a, 0, a.samples.size()), 1500);  // clearly audible
    // Across the loop point the wave moves no more than it does between neighbours elsewhere.
    int largestStep = 0;
    // Steps of two samples stay on the first channel.
    for (size_t i = 2; i < a.samples.size(); i += 2) largestStep = std::max(largestStep, std::abs(a.samples[i] - a.samples[i - 2]));
    EXPECT_LE(std::abs(a.samples[a.samples.size() - 2] - a.samples[0]), largestStep);
    // The two channels differ (the parts are panned) and a second run gives the same sound.
    size_t differ = 0;
    for (size_t i = 0; i < a.samples.size(); i += 2) differ += a.samples[i] != a.samples[i + 1];
    EXPECT_GT(differ, a.frames() / 2);
    EXPECT_EQ(synthMusic(22050, 2).samples, a.samples);
    EXPECT_EQ(synthMusic(8000, 1).channels, 1);
}

TEST(Synth, ClickIsShortAndDiesAway) {
    Pcm c = synthClick(44100, 2);
    EXPECT_LT(c.frames(), 44100 / 10u);
    size_t tenth = c.samples.size() / 10;
    // Compares the first and last tenth of the clip: the start must be over ten times as loud as
    // the end.
    EXPECT_GT(rms(c, 0, tenth), 10 * rms(c, c.samples.size() - tenth, c.samples.size()));
}

TEST(Synth, EnginePitchFollowsTheBikeAndSilenceFadesIn) {
    EngineVoice v;
    const int rate = 22050;
    // One second of stereo, so each render call below advances the voice by a second.
    std::vector<int16_t> buf(static_cast<size_t>(rate) * 2);
    v.setVolume(0);
    v.render(buf.data(), rate, 2, rate);
    EXPECT_EQ(rms({rate, 2, buf}, 0, buf.size()), 0);

    v.setVolume(1);
    v.setPitch(40);
    v.render(buf.data(), rate, 2, rate);  // let the glide settle
    v.render(buf.data(), rate, 2, rate);
    double low = frequency(buf, 2, rate);
    EXPECT_GT(rms({rate, 2, buf}, 0, buf.size()), 500);
    v.setPitch(120);
    v.render(buf.data(), rate, 2, rate);
    v.render(buf.data(), rate, 2, rate);
    double high = frequency(buf, 2, rate);
    // Pitch 120 against 40 should give three times the frequency. Testing the ratio leaves open
    // how a pitch value maps to hertz.
    EXPECT_NEAR(high / low, 3.0, 0.5);
}

}  // namespace
}  // namespace dl::audio
