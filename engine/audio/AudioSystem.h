// Plays the AudioSource components through SDL2_mixer: each source's clip (a sound file from
// assets/ when there is one, else our own synthesised sound of that kind) on a channel of its own,
// restarted whenever play() is called, at the source's volume and mute, stopped when the source
// stops or its object goes away. The rider's bike gets an engine voice whose pitch follows its
// speed, at the sound-effects volume of the audio settings ("ButtonSoundVolume" and
// "ButtonSoundMuted"), or at the volume of an AudioSource whose clip names an engine.
// Without a sound card it runs on SDL's dummy driver, so the game behaves the same.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/Synth.h"

struct Mix_Chunk;

namespace dl {
class World;
class AudioSource;
class GameObject;
}  // namespace dl

namespace dl::audio {

class AudioSystem {
public:
    AudioSystem();
    ~AudioSystem();
    // Opens the sound device (the dummy driver when no other opens). False with a message when
    // not even that works; the game then runs silent.
    bool open(std::string* message);
    bool isOpen() const { return open_; }
    const char* driver() const;
    // Follows the sources once a frame.
    void update(World& world);
    // How many channels are sounding now, the engine's included (for tests and the log).
    int playingChannels() const;
    // The mixer volume (0..128) the source plays at, or -1 when it is not sounding.
    int volumeOf(const AudioSource& s) const;
    float enginePitch() const { return engine_.pitch(); }

private:
    struct Voice {
        int channel = -1;
        Mix_Chunk* chunk = nullptr;
        int64_t plays = 0;
        int64_t seenFrame = 0;
    };
    Mix_Chunk* chunkFor(const std::string& clip);
    void visit(GameObject* g);
    void follow(AudioSource& s);
    static void engineEffect(int channel, void* stream, int len, void* self);

    bool open_ = false;
    int rate_ = 44100, channels_ = 2;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::vector<std::unique_ptr<Pcm>> pcm_;  // the synthesised sounds the chunks play from
    std::unordered_map<uint64_t, Voice> voices_;
    std::vector<GameObject*> stack_;
    EngineVoice engine_;
    int engineChannel_ = -1;
    Mix_Chunk* silence_ = nullptr;
    AudioSource* engineSource_ = nullptr;
    int64_t frame_ = 0;
    float sfxVolume_ = 1;
    bool sfxMuted_ = false;
};

}  // namespace dl::audio
