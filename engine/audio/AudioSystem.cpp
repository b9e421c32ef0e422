/*
 * Mirrors the state of the AudioSource components onto SDL_mixer channels. Once a frame update()
 * walks the active objects, follow() starts, stops or adjusts the channel of each source it meets,
 * and voices that were not met are halted and forgotten. The engine sound takes another path:
 * update() only sets its pitch and volume, and a mixer effect on channel 0 writes the samples.
 * Until open() has succeeded, update() does nothing.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <filesystem>

#include "engine/scene/SceneFile.h"
#include "engine/core/World.h"
#include "platform/Audio.h"
#include "platform/BikeKit.h"
#include "platform/Debug.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/Time.h"

namespace dl::audio {

namespace {
constexpr int kChannels = 32;
// The slot fills the upper 32 bits and the generation the lower, so an object that takes over a
// slot under a new generation gets a voice of its own.
uint64_t keyOf(const Object& o) { return (static_cast<uint64_t>(o.slot()) << 32) | o.generation(); }
}  // namespace

AudioSystem::AudioSystem() = default;

AudioSystem::~AudioSystem() {
    if (!open_) return;
    // Playback and the effect end before the chunks are freed. Chunks made from synthesised sound
    // only point into pcm_, which as a member outlives this body.
    Mix_HaltChannel(-1);
    if (engineChannel_ >= 0) Mix_UnregisterAllEffects(engineChannel_);
    for (auto& [name, c] : chunks_)
        if (c) Mix_FreeChunk(c);
    if (silence_) Mix_FreeChunk(silence_);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

const char* AudioSystem::driver() const {
    const char* d = open_ ? SDL_GetCurrentAudioDriver() : nullptr;
    return d ? d : "none";
}

bool AudioSystem::open(std::string* message) {
    auto tryOpen = [&]() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) == 0) return true;
        // Undone so that the second attempt initialises audio afresh and picks up the driver
        // variable set in between.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    if (!tryOpen()) {
        std::string first = SDL_GetError();
        // No sound card: the dummy driver keeps time the same way, so nothing else changes.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!tryOpen()) {
            if (message) *message = "no sound device (" + first + "), not even the dummy one: " + SDL_GetError();
            return false;
        }
        Debug::log("No sound device could be opened (" + first + "); playing silently");
    }
    open_ = true;
    Uint16 format = 0;
    // The device may run at another rate or channel count than asked for; the synthesised sounds
    // and the engine effect must use the real ones.
    Mix_QuerySpec(&rate_, &format, &channels_);
    Mix_AllocateChannels(kChannels);
    // The engine voice plays on its own channel: a silent loop the voice writes over.
    auto blank = std::make_unique<Pcm>();
    blank->rate = rate_;
    blank->channels = channels_;
    // A quarter of a second: at 44100 Hz in stereo, 11025 frames or 22050 samples.
    blank->samples.assign(static_cast<size_t>(rate_ / 4) * static_cast<size_t>(channels_), 0);
    silence_ = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(blank->samples.data()), static_cast<Uint32>(blank->samples.size() * 2));
    // The chunk plays straight from these samples without a copy, so they are kept for as long as
    // the system lives. Moving the pointer does not move the buffer.
    pcm_.push_back(std::move(blank));
    // Keeps channel 0 out of the mixer's own choice when follow() asks for any free channel.
    Mix_ReserveChannels(1);
    engineChannel_ = 0;
    Mix_RegisterEffect(engineChannel_, &AudioSystem::engineEffect, nullptr, this);
    Mix_Volume(engineChannel_, MIX_MAX_VOLUME);
    Mix_PlayChannel(engineChannel_, silence_, -1);
    return true;
}

void AudioSystem::engineEffect(int, void* stream, int len, void* self) {
    auto* a = static_cast<AudioSystem*>(self);
    // The length is in bytes and a sample takes two: 4096 bytes in stereo are 1024 frames.
    int frames = len / (2 * a->channels_);
    a->engine_.render(static_cast<int16_t*>(stream), frames, a->channels_, a->rate_);
}

Mix_Chunk* AudioSystem::chunkFor(const std::string& clip) {
    auto it = chunks_.find(clip);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* c = nullptr;
    std::error_code ec;
    auto file = assetPath(clip);
    if (!clip.empty() && std::filesystem::is_regular_file(file, ec)) {
        c = Mix_LoadWAV(file.string().c_str());
        if (!c) Debug::warning("Sound '" + clip + "' could not be read: " + Mix_GetError());
    }
    // Reached when the clip has no file or the file could not be read; a synthesised sound of the
    // clip's kind stands in.
    if (!c) {
        auto pcm = std::make_unique<Pcm>();
        switch (soundKindFor(clip)) {
            case SoundKind::Music: *pcm = synthMusic(rate_, channels_); break;
            case SoundKind::Click: *pcm = synthClick(rate_, channels_); break;
            default: *pcm = synthChime(rate_, channels_); break;
        }
        c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(pcm->samples.data()), static_cast<Uint32>(pcm->samples.size() * 2));
        pcm_.push_back(std::move(pcm));
    }
    // Whatever came out is remembered, so a file is tried, and its warning logged, once per clip
    // name.
    chunks_[clip] = c;
    return c;
}

void AudioSystem::follow(AudioSource& s) {
    if (soundKindFor(s.clip) == SoundKind::Engine) {
        // The first engine-named source met in the walk wins. Such sources get no voice here,
        // because the engine channel sounds for them.
        if (!engineSource_) engineSource_ = &s;
        return;
    }
    Voice& v = voices_[keyOf(s)];
    v.seenFrame = frame_;
    // The mixer hands a finished channel to other sounds, so the stored number counts only while
    // that channel still plays this voice's chunk.
    bool ours = v.channel >= 0 && Mix_Playing(v.channel) && Mix_GetChunk(v.channel) == v.chunk;
    // The count, not isPlaying(), reveals a play() on a source that was already playing. A new
    // voice starts at 0, so a source that began before it was first seen is started too.
    if (s.playCount() != v.plays) {
        v.plays = s.playCount();
        if (s.isPlaying()) {
            if (ours) Mix_HaltChannel(v.channel);
            v.chunk = chunkFor(s.clip);
            // Loops forever with -1, plays once with 0. If no channel is free the sound is skipped
            // until the next play().
            v.channel = v.chunk ? Mix_PlayChannel(-1, v.chunk, s.loop ? -1 : 0) : -1;
            ours = v.channel >= 0;
        }
    }
    if (!ours) return;
    if (!s.isPlaying()) {
        Mix_HaltChannel(v.channel);
        v.channel = -1;
        return;
    }
    Mix_Volume(v.channel, s.mute ? 0 : static_cast<int>(std::clamp(s.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f));
}

void AudioSystem::visit(GameObject* root) {
    stack_.clear();
    stack_.push_back(root);
    while (!stack_.empty()) {
        GameObject* g = stack_.back();
        stack_.pop_back();
        // An inactive or dying object silences its whole subtree, since its children are never
        // pushed.
        if (!g->activeSelf() || g->destroyQueued) continue;
        for (const auto& c : g->components())
            if (c->enabled() && !c->engineState().destroyed && c->type().isA(&AudioSource::staticType()))
                follow(static_cast<AudioSource&>(*c));
        // Pushed last to first, so that children are visited in their own order, which decides
        // which engine source is met first.
        for (size_t i = g->childCount(); i-- > 0;) stack_.push_back(g->child(i));
    }
}

void AudioSystem::update(World& world) {
    if (!open_) return;
    ++frame_;
    // Found anew each frame, so no pointer to a destroyed source is carried over.
    engineSource_ = nullptr;
    for (GameObject* r : world.sceneRoots())
        if (!r->templateRoot) visit(r);
    for (GameObject* r : world.persistentRoots()) visit(r);
    // Sources that went away this frame fall silent.
    for (auto it = voices_.begin(); it != voices_.end();) {
        Voice& v = it->second;
        if (v.seenFrame == frame_) {
            ++it;
            continue;
        }
        if (v.channel >= 0 && Mix_Playing(v.channel) && Mix_GetChunk(v.channel) == v.chunk) Mix_HaltChannel(v.channel);
        // A source that returns gets a fresh voice, so if it still counts as playing its clip
        // starts from the beginning.
        it = voices_.erase(it);
    }

    // The engine: the bike of an engine-named source, else the rider's bike, heard while the game runs.
    if (frame_ % 30 == 1) {
        // Read on frames 1, 31, 61 and so on, so a changed setting can take up to 30 frames to be
        // heard.
        sfxVolume_ = Prefs::getFloat("ButtonSoundVolume", 1.0f);
        sfxMuted_ = Prefs::getInt("ButtonSoundMuted", 0) == 1;
    }
    GameObject* bike = engineSource_ ? &engineSource_->gameObject() : findWithTag("Player");
    MotorbikeController* ctl = bike ? bike->getComponentInParent<MotorbikeController>() : nullptr;
    if (!ctl && bike) ctl = bike->getComponentInChildren<MotorbikeController>();
    float volume = 0, pitch = 30;
    if (ctl && ctl->isActiveAndEnabled() && Time::timeScale() > 0) {
        float speed = 0;
        if (auto* rb = ctl->gameObject().getComponent<Rigidbody>()) speed = rb->velocity.length();
        // At speed 10 and full throttle this gives 30 + 32 + 10 = 72; the absolute value makes
        // negative throttle raise the pitch as well.
        pitch = 30 + speed * 3.2f + std::fabs(ctl->throttle) * 10;
        if (engineSource_) volume = engineSource_->mute || !engineSource_->isPlaying() ? 0 : engineSource_->volume;
        else volume = sfxMuted_ ? 0 : 0.45f * std::clamp(sfxVolume_, 0.0f, 1.0f);
    }
    engine_.setPitch(pitch);
    engine_.setVolume(volume);
}

// At least 1 while the device is open, because the silent engine loop never ends.
int AudioSystem::playingChannels() const { return open_ ? Mix_Playing(-1) : 0; }

int AudioSystem::volumeOf(const AudioSource& s) const {
    auto it = voices_.find(keyOf(s));
    if (!open_ || it == voices_.end()) return -1;
    const Voice& v = it->second;
    if (v.channel < 0 || !Mix_Playing(v.channel) || Mix_GetChunk(v.channel) != v.chunk) return -1;
    // A volume of -1 asks the mixer for the current value without changing it.
    return Mix_Volume(v.channel, -1);
}

}  // namespace dl::audio
