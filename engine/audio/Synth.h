// The game's own sounds, synthesised at start-up (no recorded samples): a 16-second music loop in
// A minor with bass, chords, an arpeggio and drums; a short click for buttons; and an engine
// voice generated live, its pitch following the bike. A clip name picks the sound by the words in
// it ("music", "click", "engine"), so a scene can name a file we do not ship.
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dl::audio {

struct Pcm {
    int rate = 44100;
    int channels = 2;
    std::vector<int16_t> samples;  // interleaved
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

enum class SoundKind { Music, Click, Engine, Chime };
SoundKind soundKindFor(std::string_view clipName);

// Loops seamlessly: notes that ring past the end carry on at the start.
Pcm synthMusic(int rate, int channels);
Pcm synthClick(int rate, int channels);
// A short rising chime for rewards and anything else the names do not place.
Pcm synthChime(int rate, int channels);

// A running engine: a few harmonics of the firing rate, some roughness, low-passed. Pitch and
// volume are set from the game's thread and read by the sound thread.
class EngineVoice {
public:
    void setPitch(float firingHz) { pitch_.store(firingHz); }
    void setVolume(float v) { volume_.store(v); }
    float pitch() const { return pitch_.load(); }
    // Writes `frames` frames of interleaved 16-bit sound, replacing what is there.
    void render(int16_t* out, int frames, int channels, int rate);

private:
    std::atomic<float> pitch_{30}, volume_{0};
    float current_ = 30, gain_ = 0, phase_ = 0, lowpass_ = 0, rumble_ = 0;
    uint32_t noise_ = 0x1234567u;
};

}  // namespace dl::audio
