#include "game/ReplayRecorder.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "core/PrefKeys.h"
#include "game/BikeRecovery.h"
#include "game/CountdownTimer.h"
#include "platform/BikeKit.h"
#include "platform/Debug.h"
#include "platform/Prefs.h"

DL_DESCRIBE(ReplayRecorder, dl::Component) {
    d.field("ridesRecorded", &ReplayRecorder::ridesRecorded)
        .op("ResetVehicle", &ReplayRecorder::ResetVehicle)
        .op("BackToTrack", &ReplayRecorder::BackToTrack);
}

DL_DESCRIBE(ReplayPlayer, dl::Component) {}

using namespace dl::replay;

namespace {

// Room for five minutes at 60 frames a second, so a ride's frames never allocate.
constexpr size_t kFramesReserved = 5 * 60 * 60 + 600;

// The player's bike controller, or null when there is no manager, no bike or no controller on it.
// Recording and playback both go through here, so they touch the same controls.
dl::MotorbikeController* bikeOf(GameManager* gm) {
    dl::GameObject* bike = gm ? gm->m_selectedPlayer.get() : nullptr;
    return bike ? bike->getComponent<dl::MotorbikeController>() : nullptr;
}

// Walks up to the root and puts each parent's name in front, giving "Root/Panel/Button". The same
// text is handed to the finder at playback.
std::string pathOf(const dl::GameObject& g) {
    std::string p = g.name;
    for (const dl::GameObject* a = g.parent(); a; a = a->parent()) p = a->name + "/" + p;
    return p;
}

// Whether the store now holds a best time lower than the ride began with (or one it had none of).
bool setBest(const std::vector<Pref>& atStart) {
    // Looks at all three grounds. A best time missing at the start counts as the largest float,
    // and so does one missing now, so a ground never ridden is not taken for a new best.
    for (int ground = 0; ground < 3; ++ground) {
        const char* key = prefs::bestTimeKey(ground);
        if (!key) continue;
        float before = dl::kFloatMax;
        for (const Pref& p : atStart)
            if (p.key == key && p.type == static_cast<uint8_t>(dl::PreferenceStore::Type::Float)) before = p.f;
        if (dl::Prefs::getFloat(key, dl::kFloatMax) < before) return true;
    }
    return false;
}

bool panelUp(const dl::Ref<dl::GameObject>& p) { return p && p->activeInHierarchy(); }

}  // namespace

// The object survives scene loads, so one recorder follows race after race. With an empty folder
// rides are still counted but not written.
ReplayRecorder* ReplayRecorder::install(const std::filesystem::path& folder) {
    dl::GameObject* g = dl::createObject("ReplayRecorder");
    dl::dontDestroyOnLoad(g);
    auto* r = g->addComponent<ReplayRecorder>();
    r->folder = folder;
    return r;
}

// The observer is a plain function without an object, so it finds the recorder through active_.
void ReplayRecorder::awake() {
    active_ = this;
    dl::Button::pressObserver = &ReplayRecorder::observePress;
    ride_.frames.reserve(kFramesReserved);
    ride_.presses.reserve(64);
}

// A ride still under way is written as unfinished before the hooks are dropped.
void ReplayRecorder::onDestroy() {
    if (riding_) finishNow();
    forget();
}

// The engine's teardown deletes objects without onDestroy: the recorder still lets go of the
// hooks that point at it, so a later engine in the same process never reaches a dead one.
ReplayRecorder::~ReplayRecorder() { forget(); }

// Lets go only if this recorder is still the active one, so a newer recorder keeps its hooks.
// Calling it twice does no harm, which matters as both onDestroy and the destructor do.
void ReplayRecorder::forget() {
    if (active_ == this) {
        active_ = nullptr;
        dl::Button::pressObserver = nullptr;
    }
}

// Takes down all that the ride starts from. The whole preference store is copied now, before
// riding changes it; setBest later compares against this copy.
void ReplayRecorder::begin(GameManager& gm) {
    race_ = &gm;
    riding_ = true;
    ride_.version = DL_VERSION;
    ride_.mode = gm.gameMode;
    ride_.level = gm.Current_Level;
    ride_.ground = prefs::getInt(Keys::Arena);
    ride_.bike = gm.m_selectedPlayer ? gm.m_selectedPlayer->name : std::string();
    ride_.hasSeed = seed_.has_value();
    ride_.seed = seed_.value_or(0);
    ride_.prefs.clear();
    auto& store = dl::Prefs::store();
    for (const std::string& k : store.keys()) {
        Pref p;
        p.key = k;
        auto type = store.typeOf(k);
        p.type = static_cast<uint8_t>(type);
        // Only the field that matches the type is filled; the others keep their defaults.
        if (type == dl::PreferenceStore::Type::Int) p.i = store.getInt(k);
        if (type == dl::PreferenceStore::Type::Float) p.f = store.getFloat(k);
        if (type == dl::PreferenceStore::Type::Text) p.s = store.getString(k);
        ride_.prefs.push_back(std::move(p));
    }
    // Clearing keeps the memory reserved in awake, so the next ride's frames fit without
    // allocating.
    ride_.frames.clear();
    ride_.presses.clear();
    ride_.ending = {};
    // Forgotten here, so keeping or watching during this ride cannot pick up the file of the one
    // before.
    lastFile_.clear();
    lastKept_.clear();
}

// Compares the manager alive now with the one being recorded. When one race replaces another, a
// single call ends the old ride and begins the new. race_ stays set after a finish, so a race
// whose result is in is not recorded a second time.
void ReplayRecorder::checkRace() {
    GameManager* gm = GameManager::Instance.get();
    if (riding_ && gm != race_.get()) finishNow();  // the scene went without a result
    if (!riding_ && gm && gm != race_.get()) begin(*gm);
}

// Opens a frame and stores the controls as they stand on the bike at this moment. Without a bike
// the frame is still added, with idle controls, so the frame numbers stay in step with the time
// steps.
void ReplayRecorder::frameStarted(float dt, uint64_t keys) {
    checkRace();
    if (!riding_) return;
    inFrame_ = true;
    FrameControls f;
    f.dt = dt;
    f.keys = keys;
    if (auto* bike = bikeOf(race_.get())) {
        f.throttle = bike->throttle;
        f.steer = bike->steer;
        f.brake = bike->brake;
        f.nitro = bike->boost;
    }
    ride_.frames.push_back(f);
}

void ReplayRecorder::observePress(dl::Button& b) {
    ReplayRecorder* r = active_;
    if (!r) return;
    // Checked here as well, since a click can come after a new race has appeared but before its
    // first frame; it then belongs to the new ride.
    r->checkRace();
    if (!r->riding_) return;
    Press p;
    p.phase = r->inFrame_ ? Phase::InFrame : Phase::BeforeFrame;
    // With 10 frames recorded, a press inside the running frame gets its index, 9; one between
    // frames gets 10, the frame about to come.
    p.frame = static_cast<uint32_t>(r->ride_.frames.size() - (r->inFrame_ ? 1 : 0));
    p.path = pathOf(b.gameObject());
    r->ride_.presses.push_back(std::move(p));
}

void ReplayRecorder::recordControl(PressKind kind) {
    if (!riding_) return;
    Press p;
    p.phase = inFrame_ ? Phase::InFrame : Phase::BeforeFrame;
    p.frame = static_cast<uint32_t>(ride_.frames.size() - (inFrame_ ? 1 : 0));
    p.kind = kind;
    ride_.presses.push_back(std::move(p));
}

void ReplayRecorder::ResetVehicle() {
    checkRace();
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    recordControl(PressKind::Reset);
    gm->ResetVehicle();
}

void ReplayRecorder::BackToTrack() {
    checkRace();
    auto* recovery = dl::findObjectOfType<BikeRecovery>();
    if (!GameManager::Instance || !recovery) return;
    recordControl(PressKind::BackToTrack);
    recovery->BackToTrack();
}

void ReplayRecorder::lateUpdate() {
    // Closes the frame even when nothing is being recorded; presses from here on belong before the
    // next one.
    inFrame_ = false;
    if (!riding_) return;
    GameManager* gm = race_.get();
    if (!gm) return;
    // The pose is kept each frame because the bike may be gone by the time the ride is closed.
    if (dl::GameObject* bike = gm->m_selectedPlayer.get()) {
        dl::Vec3 p = bike->position();
        dl::Quat q = bike->rotation();
        float pose[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
        std::copy(pose, pose + 7, pose_);
    }
    bool won = panelUp(gm->CompletePanel);
    // If both panels are up, the ride counts as complete.
    if (won || panelUp(gm->FailPanel)) {
        Outcome o = won ? Outcome::Complete : Outcome::Lost;
        finish(o, describeResult(*gm, o));
    }
}

// Closes a ride that has no result. If the manager is already gone, the headline is put together
// from what begin() stored.
void ReplayRecorder::finishNow() {
    if (!riding_) return;
    GameManager* gm = race_.get();
    std::string text;
    if (gm) text = describeResult(*gm, Outcome::Unfinished);
    else {
        const prefs::ModeInfo* m = prefs::modeByNumber(ride_.mode);
        text = std::string(m ? m->word : "race") + " level " + std::to_string(ride_.level + 1) + " unfinished\n";
    }
    finish(Outcome::Unfinished, text);
}

// Closes the ride first and then tries to save it. A ride with no folder or no frames is counted
// but leaves no file, and lastFile_ stays empty, which is what keepLast and requestWatch go by.
void ReplayRecorder::finish(Outcome outcome, const std::string& result) {
    riding_ = false;
    ride_.ending.outcome = outcome;
    ride_.ending.result = result;
    std::copy(pose_, pose_ + 7, ride_.ending.pose);
    ++ridesRecorded;
    if (folder.empty() || ride_.frames.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path file = newRideFile(folder, std::time(nullptr), ridesRecorded);
    std::string error;
    if (!writeFile(file, ride_, error)) {
        dl::Debug::warning("Replay not saved: " + error);
        return;
    }
    lastFile_ = file;
    // Pruned after the write, so the new file is among those counted.
    keepNewest(folder, kKept);
    // The tests run from left to right, so a copy is made only for a completed ride that lowered a
    // best time. The warning covers a copy that failed.
    if (outcome == Outcome::Complete && setBest(ride_.prefs) && keepLast(KeptBy::Best, error).empty())
        dl::Debug::warning("Replay not kept: " + error);
}

// At most one copy a ride: a second request returns the first copy's path. A ride already kept as
// a best therefore keeps that name when the player asks for it too.
std::filesystem::path ReplayRecorder::keepLast(KeptBy why, std::string& error) {
    if (!lastKept_.empty()) return lastKept_;
    if (lastFile_.empty()) {
        error = "the last ride was not recorded to a file";
        return {};
    }
    lastKept_ = keepCopy(lastFile_, folder / "kept", keptName(ride_, std::time(nullptr), why), error);
    if (!lastKept_.empty()) dl::Debug::log("Replay kept: " + lastKept_.string());
    return lastKept_;
}

void ReplayRecorder::requestWatch() {
    if (lastFile_.empty()) {
        dl::Debug::warning("Replay: the last ride was not recorded to a file, so there is nothing to watch");
        return;
    }
    watch_ = lastFile_;
}

// Hands the request out once; the next call gets an empty path until another request is made.
std::filesystem::path ReplayRecorder::takeWatchRequest() { return std::exchange(watch_, {}); }

// The result as text: a headline such as "race level 3 complete", then lines that depend on the
// mode, and the coins last. An unfinished ride gets the headline alone.
std::string ReplayRecorder::describeResult(const GameManager& gm, Outcome outcome) {
    const prefs::ModeInfo* m = prefs::modeByNumber(gm.gameMode);
    std::string word = m ? m->word : "race";
    std::string out = word + " level " + std::to_string(gm.Current_Level + 1);
    if (gm.gameMode == 3) out += " (ground " + std::to_string(prefs::getInt(Keys::Arena)) + ")";
    out += outcome == Outcome::Complete ? " complete\n" : outcome == Outcome::Lost ? " lost\n" : " unfinished\n";
    if (outcome == Outcome::Unfinished) return out;
    if (gm.gameMode == 1 && outcome == Outcome::Complete) {
        for (size_t i = 0; i < gm.ai_name.size(); ++i) {
            // A column shorter than the names, or a cell without a text, reads as empty. Rows
            // without a name are skipped.
            auto text = [&](const std::vector<dl::Ref<dl::Text>>& col) { return i < col.size() && col[i] ? col[i]->text : std::string(); };
            if (text(gm.ai_name).empty()) continue;
            out += text(gm.ai_Rank) + "  " + text(gm.ai_name) + "  " + text(gm.ai_Score) + "\n";
        }
    }
    if (gm.gameMode == 1 && outcome == Outcome::Lost)
        for (size_t i = 0; i < gm.aiNames.size(); ++i) out += std::to_string(i + 1) + "  " + gm.aiNames[i] + "\n";
    if (gm.gameMode == 2 && gm.CountDown) out += "Time left  " + prefs::formatF2(gm.CountDown->timeRemaining) + "s\n";
    if (gm.gameMode == 3) {
        const char* key = prefs::bestTimeKey(prefs::getInt(Keys::Arena));
        if (key) out += "Best       " + prefs::formatBestTime(dl::Prefs::getFloat(key, dl::kFloatMax)) + "\n";
    }
    out += "Coins      " + std::to_string(prefs::getInt(Keys::Coin)) + "\n";
    return out;
}

// ---- playback ----------------------------------------------------------------------------------------

ReplayPlayer* ReplayPlayer::install(const Ride& ride, ButtonFinder finder) {
    // The ride is copied into the player, so the caller's may go away. A player installed later
    // takes over active_.
    dl::GameObject* g = dl::createObject("ReplayPlayer");
    dl::dontDestroyOnLoad(g);
    auto* p = g->addComponent<ReplayPlayer>();
    p->ride_ = ride;
    p->finder_ = finder;
    active_ = p;
    return p;
}

void ReplayPlayer::onDestroy() {
    if (active_ == this) active_ = nullptr;
}

// Repeats the release for the case where the object is deleted without onDestroy.
ReplayPlayer::~ReplayPlayer() {
    if (active_ == this) active_ = nullptr;
}

void ReplayPlayer::press(const Press& p) {
    if (p.kind == PressKind::Reset) {
        if (auto* r = ReplayRecorder::active()) r->ResetVehicle();
        else if (GameManager* gm = GameManager::Instance.get()) gm->ResetVehicle();
        return;
    }
    if (p.kind == PressKind::BackToTrack) {
        if (auto* r = ReplayRecorder::active()) r->BackToTrack();
        else if (auto* recovery = dl::findObjectOfType<BikeRecovery>()) recovery->BackToTrack();
        return;
    }
    dl::Button* b = finder_ ? finder_(p.path) : nullptr;
    if (!b || !b->click()) dl::Debug::warning("Replay: the button " + p.path + " could not be pressed");
}

// Makes the presses that came between the last frame and the next. Must be called before
// frameStarted, which moves next_ on: a press numbered 10 is made while next_ is still 10.
void ReplayPlayer::pressBeforeFrame() {
    while (nextPress_ < ride_.presses.size() && ride_.presses[nextPress_].frame == next_ &&
           ride_.presses[nextPress_].phase == Phase::BeforeFrame)
        press(ride_.presses[nextPress_++]);
}

// Puts the next frame's controls on the bike and returns its keys, or 0 once the frames have run
// out. From then on next_ is one past the frame under way, so update looks for next_ - 1.
uint64_t ReplayPlayer::frameStarted() {
    if (done()) return 0;
    const FrameControls& f = ride_.frames[next_++];
    if (auto* bike = bikeOf(GameManager::Instance.get())) {
        bike->throttle = f.throttle;
        bike->steer = f.steer;
        bike->brake = f.brake;
        bike->boost = f.nitro;
    }
    return f.keys;
}

void ReplayPlayer::update() {
    // The presses of the frame under way, where the bot made them.
    if (next_ == 0) return;
    while (nextPress_ < ride_.presses.size() && ride_.presses[nextPress_].frame == next_ - 1 &&
           ride_.presses[nextPress_].phase == Phase::InFrame)
        press(ride_.presses[nextPress_++]);
}
