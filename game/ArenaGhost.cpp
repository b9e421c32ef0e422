#include "game/ArenaGhost.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/PrefKeys.h"
#include "game/CalculateBestTime.h"
#include "game/GameManager.h"
#include "game/ReplayRecorder.h"
#include "game/TrackCheckpoints.h"
#include "platform/Debug.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"
#include "platform/Time.h"

DL_DESCRIBE(ArenaGhost, dl::Component) {
    d.field("rider", &ArenaGhost::rider)
        .field("tint", &ArenaGhost::tint)
        .field("sampleRate", &ArenaGhost::sampleRate)
        .field("gapShown", &ArenaGhost::gapShown)
        .field("ghostLoaded", &ArenaGhost::ghostLoaded)
        .field("ghostTime", &ArenaGhost::ghostTime)
        .field("samplesRecorded", &ArenaGhost::samplesRecorded)
        .field("checkpointsTimed", &ArenaGhost::checkpointsTimed)
        .field("gap", &ArenaGhost::gap)
        .field("gapTimeLeft", &ArenaGhost::gapTimeLeft)
        .field("ghostsSaved", &ArenaGhost::ghostsSaved);
}

namespace {

// Room for a ten-minute run, so sampling never allocates while riding.
constexpr size_t kSecondsReserved = 600;
// The ghost stays at the line a moment after its run ended, then goes.
constexpr float kLinger = 1.0f;

void showObject(const dl::Ref<dl::GameObject>& g, bool on) {
    if (g && g->activeSelf() != on) g->setActive(on);
}

}  // namespace

std::filesystem::path ArenaGhost::folder() {
    ReplayRecorder* r = ReplayRecorder::active();
    if (!r || r->folder.empty()) return {};
    return r->folder / "ghosts";
}

bool ArenaGhost::showSetting() { return dl::Prefs::getInt(Keys::Ghost, 1) != 0; }

std::string ArenaGhost::formatGap(float seconds) {
    // Rounded first, so the sign always matches the figure shown.
    long hundredths = std::lround(seconds * 100.0f);
    char b[32];
    std::snprintf(b, sizeof b, "%c%ld.%02ld", hundredths < 0 ? '-' : '+', std::labs(hundredths) / 100, std::labs(hundredths) % 100);
    return b;
}

float ArenaGhost::runTime() const {
    // The clock's own reading, so a split and the stored best are on the same scale.
    return static_cast<float>(dl::Time::time()) - runStart_;
}

void ArenaGhost::start() {
    GameManager* gm = GameManager::Instance.get();
    arena_ = gm && gm->gameMode == 3 && gm->m_bestTime;
    showObject(rider, false);
    if (!arena_) return;
    clock_ = gm->m_bestTime;
    bike_ = gm->m_selectedPlayer;
    ground_ = prefs::getInt(Keys::Arena);
    level_ = gm->Current_Level;
    run_.samples.reserve(static_cast<size_t>(kSecondsReserved * std::max(sampleRate, 1.0f)));
    run_.splits.reserve(64);
    if (auto* course = dl::findObjectOfType<TrackCheckpoints>()) {
        dl::Ref<ArenaGhost> self(this);
        course->OnPlayerCorrectCheckpoint.subscribe([self](TrackCheckpoints*, const CheckpointEventArgs&) {
            if (self) self->onCheckpoint();
        });
    }
    if (rider) {
        // See-through and shadowless: its own copies of the materials, so nothing else changes colour.
        std::vector<dl::Renderer*> parts;
        rider->getComponentsInChildren<dl::Renderer>(parts, true);
        for (dl::Renderer* r : parts) {
            r->castShadows = false;
            for (auto& m : r->materials())
                if (m) m->color = tint;
        }
    }
    if (showSetting()) load();
}

void ArenaGhost::load() {
    std::string name = dl::ghost::fileName(ground_);
    std::filesystem::path dir = folder();
    if (name.empty() || dir.empty()) return;
    std::filesystem::path file = dir / name;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    dl::ghost::Track t;
    std::string error;
    if (!dl::ghost::readFile(file, t, error)) {
        dl::Debug::warning("Ghost " + file.string() + " ignored: " + error);
        return;
    }
    // Another level's line would lead the player astray; a ghost whose time is no longer the
    // ground's best (progress reset) is not the run the HUD's best time speaks of.
    if (t.ground != ground_ || t.level != level_) return;
    const char* key = prefs::bestTimeKey(ground_);
    float best = key ? dl::Prefs::getFloat(key, dl::kFloatMax) : dl::kFloatMax;
    if (t.time != best) {
        dl::Debug::warning("Ghost " + file.string() + " ignored: its time is not the ground's best time");
        return;
    }
    ghost_ = std::move(t);
    ghostTime = ghost_.time;
    ghostLoaded = true;
}

void ArenaGhost::beginRun() {
    running_ = true;
    runStart_ = clock_->startTime;
    bestBefore_ = clock_->bestTime;
    run_.samples.clear();
    run_.splits.clear();
    samplesRecorded = 0;
    checkpointsTimed = 0;
    nextSample_ = 0;
    gapTimeLeft = 0;
}

void ArenaGhost::sample(float t) {
    dl::GameObject* b = bike_.get();
    if (!b) return;
    run_.samples.push_back({t, b->position(), b->rotation()});
    samplesRecorded = static_cast<int32_t>(run_.samples.size());
}

void ArenaGhost::endRun() {
    running_ = false;
    showObject(rider, false);
    // Only a run the clock kept as the new best becomes the ghost; its time is the stored one.
    float best = clock_->bestTime;
    if (!(best < bestBefore_) || dl::ghost::fileName(ground_).empty()) return;
    sample(best);
    std::filesystem::path dir = folder();
    if (dir.empty()) return;
    run_.version = DL_VERSION;
    run_.ground = ground_;
    run_.level = level_;
    run_.time = best;
    std::string error;
    if (!dl::ghost::writeFile(dir / dl::ghost::fileName(ground_), run_, error)) {
        dl::Debug::warning("Ghost not saved: " + error);
        return;
    }
    ++ghostsSaved;
}

void ArenaGhost::place(float t) {
    if (!rider) return;
    bool on = ghostLoaded && !ghost_.samples.empty() && t <= ghost_.samples.back().t + kLinger;
    showObject(rider, on);
    if (!on) return;
    dl::ghost::Sample s = dl::ghost::poseAt(ghost_, t);
    rider->setPose(s.position, s.rotation);
}

void ArenaGhost::onCheckpoint() {
    if (!running_ || !clock_ || !clock_->isTiming) return;
    float t = runTime();
    run_.splits.push_back(t);
    checkpointsTimed = static_cast<int32_t>(run_.splits.size());
    size_t k = run_.splits.size() - 1;
    if (ghostLoaded && k < ghost_.splits.size()) {
        gap = t - ghost_.splits[k];
        gapTimeLeft = gapShown;
    }
}

void ArenaGhost::lateUpdate() {
    if (!arena_ || !clock_) return;
    if (gapTimeLeft > 0) gapTimeLeft = std::max(0.0f, gapTimeLeft - dl::Time::deltaTime());
    bool timing = clock_->isTiming;
    // A restarted clock is a new run.
    if (timing && (!running_ || clock_->startTime != runStart_)) beginRun();
    if (running_ && !timing) {
        endRun();
        return;
    }
    if (!running_) return;
    float t = runTime();
    // On a steady cadence: a frame a hair early (the clock is a float) still takes its sample.
    float every = 1.0f / std::max(sampleRate, 1.0f);
    if (t + every * 0.01f >= nextSample_) {
        sample(t);
        nextSample_ = std::max(nextSample_ + every, t);
    }
    place(t);
}
