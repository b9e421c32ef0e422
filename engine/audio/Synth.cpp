/*
 * Builds sounds from simple oscillators, noise and decay curves, in two ways. Music, click and
 * chime are rendered whole: each adds its notes to a float stereo Track, and toPcm squeezes the
 * sum into interleaved 16-bit samples. The engine sound is made block by block in
 * EngineVoice::render, whose oscillator and filter state carries over between calls while pitch
 * and volume arrive through atomics. Phases are counted in cycles, not radians, so only the sine
 * calls multiply by kTau.
 */
#include "engine/audio/Synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace dl::audio {

namespace {

constexpr float kTau = 6.28318530718f;

float noteHz(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// Mixes into a float buffer that wraps, so a loop has no seam.
struct Track {
    std::vector<float> left, right;
    size_t len;
    explicit Track(size_t n) : left(n, 0), right(n, 0), len(n) {}
    // pan runs from -1 (left) to 1 (right) and moves level without changing the sum: 0.4 gives the
    // left 0.6v and the right 1.4v. The Track needs at least one frame, as the index is reduced
    // modulo its length.
    void add(size_t i, float v, float pan) {
        i %= len;
        left[i] += v * (1 - pan);
        right[i] += v * (1 + pan);
    }
};

// This and the next two use only the fraction of the phase, so callers let ph grow without
// wrapping it. A phase of 0.25 gives -0.5 here, 0 from tri and 1 from square.
float saw(float ph) { return 2 * (ph - std::floor(ph)) - 1; }
float tri(float ph) { return 4 * std::fabs(ph - std::floor(ph + 0.5f)) - 1; }
float square(float ph, float duty = 0.5f) { return (ph - std::floor(ph)) < duty ? 1.0f : -1.0f; }

// The state must start nonzero, because zero shifts and xors to zero for ever.
uint32_t xorshift(uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}
float whiteNoise(uint32_t& s) { return static_cast<float>(xorshift(s) & 0xFFFF) / 32767.5f - 1.0f; }

// tanh bends loud sums towards 1 instead of cutting them off, so however many notes overlap, the
// product stays within 32000 and fits int16_t. Mono gets the mean of both sides; channels past the
// second are silent.
Pcm toPcm(const Track& t, int rate, int channels, float gain) {
    Pcm p;
    p.rate = rate;
    p.channels = channels;
    p.samples.resize(t.len * static_cast<size_t>(channels));
    for (size_t i = 0; i < t.len; ++i) {
        float l = std::tanh(t.left[i] * gain), r = std::tanh(t.right[i] * gain);
        if (channels == 1) p.samples[i] = static_cast<int16_t>((l + r) * 0.5f * 32000);
        else {
            p.samples[i * channels] = static_cast<int16_t>(l * 32000);
            p.samples[i * channels + 1] = static_cast<int16_t>(r * 32000);
            for (int c = 2; c < channels; ++c) p.samples[i * channels + c] = 0;
        }
    }
    return p;
}

}  // namespace

SoundKind soundKindFor(std::string_view name) {
    std::string s(name);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The order of the tests settles names with several words: "EngineTheme" is Music. Words match
    // anywhere, so "Tape" counts as a tap and gives Click.
    if (s.find("music") != std::string::npos || s.find("theme") != std::string::npos || s.find("song") != std::string::npos) return SoundKind::Music;
    if (s.find("engine") != std::string::npos || s.find("motor") != std::string::npos) return SoundKind::Engine;
    if (s.find("click") != std::string::npos || s.find("button") != std::string::npos || s.find("tap") != std::string::npos) return SoundKind::Click;
    return SoundKind::Chime;
}

Pcm synthMusic(int rate, int channels) {
    const float bpm = 120;
    const float beat = 60.0f / bpm;
    const int bars = 8;
    // 8 bars of 4 beats at 0.5 s make 16 s, or 705600 frames at 44100 Hz.
    const size_t len = static_cast<size_t>(bars * 4 * beat * static_cast<float>(rate));
    Track t(len);
    // A minor, F, C, G, twice: roots as semitones from A4.
    const int roots[4] = {-12, -16, -9, -14};
    const int thirds[4] = {3, 4, 4, 4};
    uint32_t seed = 0xC0FFEEu;
    auto at = [&](float seconds) { return static_cast<size_t>(seconds * static_cast<float>(rate)); };
    for (int bar = 0; bar < bars; ++bar) {
        int chord = bar % 4;
        float barStart = static_cast<float>(bar) * 4 * beat;
        int root = roots[chord];
        // Bass: driving eighths, an octave below the root.
        for (int e = 0; e < 8; ++e) {
            float f = noteHz(root - 12 + (e == 7 ? 7 : 0));
            float start = barStart + static_cast<float>(e) * beat * 0.5f, dur = beat * 0.45f;
            size_t n = at(dur), s0 = at(start);
            float ph = 0;
            for (size_t i = 0; i < n; ++i) {
                // The 200-frame ramp avoids a click at the attack; the decay reaches exp(-3),
                // about 0.05, by the note's end whatever its length.
                float env = std::min(1.0f, static_cast<float>(i) / 200.0f) * std::exp(-3.0f * static_cast<float>(i) / static_cast<float>(n));
                ph += f / static_cast<float>(rate);
                t.add(s0 + i, 0.22f * env * (0.6f * saw(ph) + 0.4f * tri(ph)), 0);
            }
        }
        // Chords: soft detuned pad for the whole bar.
        for (int k = 0; k < 3; ++k) {
            int semis = root + (k == 0 ? 0 : k == 1 ? thirds[chord] : 7);
            // Two voices 0.3% either side of the note drift in and out of step: around 220 Hz they
            // differ by 1.3 Hz, a slow shimmer.
            for (float detune : {0.997f, 1.003f}) {
                float f = noteHz(semis) * detune;
                size_t n = at(4 * beat), s0 = at(barStart);
                float ph = 0.3f * static_cast<float>(k);
                // The extra quarter second is the fade-out. In the last bar it runs past the end
                // of the Track, and add() lays it over the start of the loop.
                for (size_t i = 0; i < n + static_cast<size_t>(rate) / 4; ++i) {
                    float x = static_cast<float>(i) / static_cast<float>(n);
                    // x is 1 at the bar's end: the pad rises over the first eighth of the bar,
                    // holds, then falls to about exp(-2.5), or 0.08, by the end of its tail.
                    float env = std::min(1.0f, x * 8) * (x < 1 ? 1.0f : std::exp(-(x - 1) * 20));
                    ph += f / static_cast<float>(rate);
                    t.add(s0 + i, 0.035f * env * tri(ph), k == 1 ? -0.4f : 0.4f);
                }
            }
        }
        // Arpeggio: sixteenths up and down the chord, an octave up.
        const int pattern[8] = {0, 1, 2, 3, 2, 1, 0, 2};
        for (int s = 0; s < 16; ++s) {
            int step = pattern[s % 8];
            int semis = root + 12 + (step == 0 ? 0 : step == 1 ? thirds[chord] : step == 2 ? 7 : 12);
            float f = noteHz(semis);
            size_t n = at(beat * 0.22f), s0 = at(barStart + static_cast<float>(s) * beat * 0.25f);
            float ph = 0;
            for (size_t i = 0; i < n; ++i) {
                float env = std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(n));
                ph += f / static_cast<float>(rate);
                t.add(s0 + i, 0.05f * env * square(ph, 0.3f), 0.25f * std::sin(static_cast<float>(s)));
            }
        }
        // Drums: kick on 1 and 3, snare on 2 and 4, hats on the eighths.
        for (int b = 0; b < 4; ++b) {
            float bs = barStart + static_cast<float>(b) * beat;
            if (b % 2 == 0) {
                size_t n = at(0.25f), s0 = at(bs);
                float ph = 0;
                for (size_t i = 0; i < n; ++i) {
                    float x = static_cast<float>(i) / static_cast<float>(rate);
                    // The pitch falls from 155 Hz towards 45. As it changes on every frame, the
                    // phase is summed; multiplying the time by the current pitch would bend the
                    // sweep.
                    ph += (45 + 110 * std::exp(-x * 30)) / static_cast<float>(rate);
                    t.add(s0 + i, 0.5f * std::exp(-x * 14) * std::sin(kTau * ph), 0);
                }
            } else {
                size_t n = at(0.18f), s0 = at(bs);
                for (size_t i = 0; i < n; ++i) {
                    float x = static_cast<float>(i) / static_cast<float>(rate);
                    // One seed runs on through snares and hats, so hits differ from each other,
                    // yet the loop comes out the same on every call.
                    t.add(s0 + i, 0.18f * std::exp(-x * 22) * (whiteNoise(seed) * 0.8f + 0.3f * std::sin(kTau * 190 * x)), 0.1f);
                }
            }
            for (int h = 0; h < 2; ++h) {
                size_t n = at(0.04f), s0 = at(bs + static_cast<float>(h) * beat * 0.5f);
                float prev = 0;
                for (size_t i = 0; i < n; ++i) {
                    float x = static_cast<float>(i) / static_cast<float>(rate);
                    float w = whiteNoise(seed);
                    float hp = w - prev;  // a crude high-pass leaves the hiss
                    prev = w;
                    t.add(s0 + i, 0.05f * std::exp(-x * 90) * hp, -0.3f);
                }
            }
        }
    }
    return toPcm(t, rate, channels, 1.4f);
}

Pcm synthClick(int rate, int channels) {
    size_t n = static_cast<size_t>(0.05f * static_cast<float>(rate));
    // The extra frame stays zero and keeps the Track from being empty at very low rates.
    Track t(n + 1);
    uint32_t seed = 77;
    for (size_t i = 0; i < n; ++i) {
        float x = static_cast<float>(i) / static_cast<float>(rate);
        float env = std::exp(-x * 90);
        t.add(i, env * (0.5f * std::sin(kTau * 1750 * x) + 0.25f * std::sin(kTau * 2900 * x) + 0.1f * whiteNoise(seed)), 0);
    }
    return toPcm(t, rate, channels, 1.0f);
}

Pcm synthChime(int rate, int channels) {
    size_t n = static_cast<size_t>(0.6f * static_cast<float>(rate));
    Track t(n);
    const int notes[3] = {3, 7, 12};
    for (int k = 0; k < 3; ++k) {
        size_t s0 = static_cast<size_t>(0.08f * static_cast<float>(k) * static_cast<float>(rate));
        float f = noteHz(notes[k]);
        // Stopping at n cuts the late notes off at the end; add() would otherwise wrap them round
        // to the start.
        for (size_t i = 0; s0 + i < n; ++i) {
            float x = static_cast<float>(i) / static_cast<float>(rate);
            t.add(s0 + i, 0.25f * std::exp(-x * 6) * (std::sin(kTau * f * x) + 0.3f * std::sin(kTau * 2 * f * x)), 0);
        }
    }
    return toPcm(t, rate, channels, 1.0f);
}

void EngineVoice::render(int16_t* out, int frames, int channels, int rate) {
    // Read once per call, so a change made during a block is heard in the next. The limits also
    // keep phase_ in range: at most 400 Hz over a rate of at least 8000 adds 0.05 per frame, so
    // one subtraction is enough to wrap it.
    float target = std::clamp(pitch_.load(), 10.0f, 400.0f), vol = std::clamp(volume_.load(), 0.0f, 1.0f);
    float r = static_cast<float>(std::max(rate, 8000));
    // Pitch and loudness glide, so speed changes never click.
    float glide = 1 - std::exp(-1.0f / (0.08f * r)), fade = 1 - std::exp(-1.0f / (0.03f * r));
    float cutoff = 1 - std::exp(-kTau * 900.0f / r);
    for (int i = 0; i < frames; ++i) {
        current_ += (target - current_) * glide;
        gain_ += (vol - gain_) * fade;
        phase_ += current_ / r;
        if (phase_ >= 1) phase_ -= 1;
        // Each firing is a sharp pulse; harmonics give the growl, noise the roughness.
        float pulse = std::exp(-phase_ * 6) * 2 - 0.55f;
        float body = 0.55f * pulse + 0.3f * saw(phase_ * 2) + 0.15f * std::sin(kTau * phase_ * 0.5f);
        // Moving only 2% of the way to each new random value smooths the noise into a slow rumble.
        rumble_ += (whiteNoise(noise_) - rumble_) * 0.02f;
        float raw = body + 0.35f * rumble_;
        lowpass_ += (raw - lowpass_) * cutoff;
        auto s = static_cast<int16_t>(std::clamp(lowpass_ * gain_ * 0.5f, -1.0f, 1.0f) * 30000);
        for (int c = 0; c < channels; ++c) out[i * channels + c] = s;
    }
}

}  // namespace dl::audio
