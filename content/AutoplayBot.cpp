#include "content/AutoplayBot.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "core/PrefKeys.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scenes.h"
#include "game/Player.h"
#include "platform/BikeKit.h"
#include "platform/Debug.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/Time.h"
#include "platform/UI.h"

DL_DESCRIBE(AutoplayBot, dl::Component) {
    d.field("lookAhead", &AutoplayBot::lookAhead)
        .field("reachRadius", &AutoplayBot::reachRadius)
        .field("steerGain", &AutoplayBot::steerGain)
        .field("cornerSpeed", &AutoplayBot::cornerSpeed)
        .field("topSpeed", &AutoplayBot::topSpeed)
        .field("stuckSeconds", &AutoplayBot::stuckSeconds)
        .field("lineIndex", &AutoplayBot::lineIndex)
        .field("resets", &AutoplayBot::resets)
        .field("continuePressed", &AutoplayBot::continuePressed);
}

namespace {

float flatDistance(dl::Vec3 a, dl::Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Heading about the vertical axis, radians, 0 along +z and growing towards +x.
float headingOf(dl::Vec3 v) { return std::atan2(v.x, v.z); }

float wrapAngle(float a) {
    while (a > static_cast<float>(M_PI)) a -= 2 * static_cast<float>(M_PI);
    while (a < -static_cast<float>(M_PI)) a += 2 * static_cast<float>(M_PI);
    return a;
}

dl::Button* buttonIn(dl::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    std::vector<dl::Button*> buttons;
    root->getComponentsInChildren(buttons, true);
    for (dl::Button* b : buttons)
        if (name.empty() || b->gameObject().name == name) return b;
    return nullptr;
}

// The level's racing line: the waypoints of the active object tagged "PlayerLine"; without one,
// straight for the finish.
std::vector<dl::Vec3> readLine() {
    std::vector<dl::Vec3> pts;
    if (dl::GameObject* g = dl::findWithTag("PlayerLine"))
        if (auto* path = g->getComponent<dl::WaypointPath>()) path->points(pts);
    if (pts.empty())
        if (dl::GameObject* f = dl::findWithTag("Finish")) pts.push_back(f->position());
    return pts;
}

}  // namespace

AutoplayBot* AutoplayBot::install() {
    dl::GameObject* g = dl::createObject("AutoplayBot");
    dl::dontDestroyOnLoad(g);
    return g->addComponent<AutoplayBot>();
}

void AutoplayBot::update() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    if (!race_ || race_.get() != gm) {
        // A new race scene: its line, from the start.
        race_ = gm;
        line_ = readLine();
        lineIndex = 0;
        resets = 0;
        continuePressed = false;
        stillFor_ = 0;
        sinceReset_ = 0;
        reverseFor_ = 0;
        backOffs_ = 0;
    }
    dl::GameObject* bike = gm->m_selectedPlayer.get();
    if (!bike) return;
    auto* moto = bike->getComponent<dl::MotorbikeController>();
    if (!moto) return;
    // Crossed the finish: the bike is the game's now.
    if (!bike->getComponent<Player>()) {
        moto->throttle = 0;
        moto->steer = 0;
        moto->brake = true;
        moto->boost = false;
        return;
    }
    // The task panel of stunt, arena and challenge: continue once it has grown in, as a reader would.
    dl::GameObject* panel = gm->m_TaskPanel.get();
    if (panel && panel->activeInHierarchy()) {
        if (panel->localScale.x >= 0.999f)
            if (dl::Button* b = buttonIn(panel, "ContinueButton"); b && b->click()) continuePressed = true;
        return;
    }
    // Race mode: the controls come up after the start countdown.
    dl::GameObject* controls = gm->Bike_Controlls.get();
    if (controls && !controls->activeInHierarchy()) return;
    auto* rb = bike->getComponent<dl::Rigidbody>();
    if (rb && rb->isKinematic) return;
    drive(*bike, line_);
}

void AutoplayBot::drive(dl::GameObject& bike, const std::vector<dl::Vec3>& line) {
    auto* moto = bike.getComponent<dl::MotorbikeController>();
    dl::Vec3 pos = bike.position();
    int n = static_cast<int>(line.size());
    if (n == 0) return;
    // Passed points: near enough, or behind the rider along the line.
    while (lineIndex < n - 1) {
        dl::Vec3 p = line[lineIndex];
        dl::Vec3 next = line[lineIndex + 1];
        dl::Vec3 along = next - p;
        float dist = flatDistance(pos, p);
        // Behind counts only nearby, so a line that doubles back is still ridden round.
        bool behind = (pos - p).dot(along) > 0 && dist < lookAhead * 1.5f;
        // Nearer the next point than this one: run wide of a bend, it is past this one, and
        // turning back for it would only circle it.
        bool overshot = flatDistance(pos, next) < dist;
        if (dist < reachRadius || behind || overshot) ++lineIndex;
        else break;
    }
    // Steer for the first point at least lookAhead away.
    int t = lineIndex;
    while (t < n - 1 && flatDistance(pos, line[t]) < lookAhead) ++t;
    dl::Vec3 target = line[t];
    float want = headingOf(target - pos);
    float have = headingOf(bike.forward());
    float err = wrapAngle(want - have);
    // How sharply the line bends a little further on.
    float bend = 0;
    if (t + 1 < n) bend = std::fabs(wrapAngle(headingOf(line[t + 1] - line[t]) - want));
    float speed = moto->speed();
    float turn = std::max(std::fabs(err), bend * 0.5f);

    // In steps of a twentieth, as a hand holds the bars: the same steer for frames on end
    // through a long bend.
    moto->steer = std::round(std::clamp(err * steerGain, -1.0f, 1.0f) * 20.0f) / 20.0f;
    moto->brake = false;
    moto->boost = false;
    if (turn > 0.6f && speed > cornerSpeed) {
        moto->throttle = 0;
        moto->brake = true;
    } else if (turn > 0.3f) {
        moto->throttle = 0.6f;
    } else if (speed > topSpeed) {
        moto->throttle = 0;
    } else {
        moto->throttle = 1;
        moto->boost = turn < 0.1f && speed < topSpeed * 0.8f;
    }

    // Stuck against something: back off the way a rider would, steering the other way; lying on
    // its side, or still stuck after backing off: the reset button.
    float dt = dl::Time::deltaTime();
    sinceReset_ += dt;
    if (reverseFor_ > 0) {
        reverseFor_ -= dt;
        moto->throttle = -1;
        moto->steer = -reverseSteer_;
        moto->brake = false;
        moto->boost = false;
        return;
    }
    bool tipped = (bike.rotation() * dl::Vec3::up()).y < 0.5f;
    stillFor_ = (speed < 0.8f || tipped) ? stillFor_ + dt : 0;
    if (moto->riderDown) stillFor_ = 0;
    if (stillFor_ > stuckSeconds * 0.5f && !tipped && backOffs_ < 2) {
        ++backOffs_;
        reverseFor_ = 1.5f;
        reverseSteer_ = moto->steer == 0 ? 1.0f : moto->steer;
        stillFor_ = 0;
    } else if (stillFor_ > stuckSeconds && sinceReset_ > stuckSeconds) {
        pressReset();
        backOffs_ = 0;
        stillFor_ = 0;
        sinceReset_ = 0;
    }
    if (speed > 5) backOffs_ = 0;
}

void AutoplayBot::pressReset() {
    GameManager* gm = race_.get();
    if (!gm) return;
    if (dl::Button* b = buttonIn(gm->Bike_Controlls.get(), "ResetButton"); b && b->click()) {
        ++resets;
        dl::Debug::log("Autoplay: reset");
    }
}

bool AutoplayBot::startRace(dl::Engine& engine, int levelIndex) {
    // The menu's hand-over for the race level, on the bike the player has selected.
    dl::Prefs::setInt(Keys::GameMode, 1);
    dl::Prefs::setInt(Keys::CurrentLvlIndex, levelIndex);
    if (dl::Prefs::getString(Keys::PlayerName).empty()) dl::Prefs::setString(Keys::PlayerName, "You");
    if (!dl::findObjectOfType<AutoplayBot>()) install();
    return engine.scenes().loadNow("GamePlayOffRoad");
}

AutoplayBot::RaceResult AutoplayBot::rideToEnd(dl::Engine& engine, int fps, double maxSeconds,
                                               const std::function<void(double)>& step) {
    const double dt = 1.0 / std::max(fps, 1);
    const int64_t limit = static_cast<int64_t>(maxSeconds / dt);
    RaceResult r;
    while (r.frames < limit && !r.ended) {
        if (step) step(dt);
        else engine.frame(dt);
        ++r.frames;
        GameManager* gm = GameManager::Instance.get();
        if (!gm) break;
        r.won = gm->CompletePanel && gm->CompletePanel->activeInHierarchy();
        r.ended = r.won || (gm->FailPanel && gm->FailPanel->activeInHierarchy());
    }
    return r;
}

bool AutoplayBot::pressRetry() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return false;
    for (dl::GameObject* panel : {gm->CompletePanel.get(), gm->FailPanel.get()}) {
        if (!panel || !panel->activeInHierarchy()) continue;
        if (dl::Button* b = buttonIn(panel, "RetryButton"); b && b->click()) return true;
    }
    return false;
}

void AutoplayBot::printFinishTable(std::ostream& out, bool won) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    out << (won ? "Race complete" : "Race lost") << "\n";
    out << "Rank  Name              Score\n";
    if (!won) {
        // A lost race shows no ranking panel: the finish list as it stands, without scores.
        for (size_t i = 0; i < gm->aiNames.size(); ++i) {
            std::string rank = prefs::twoDigits(static_cast<int>(i) + 1);
            rank.resize(6, ' ');
            out << rank << gm->aiNames[i] << "\n";
        }
        return;
    }
    for (size_t i = 0; i < gm->ai_name.size(); ++i) {
        auto text = [&](const std::vector<dl::Ref<dl::Text>>& col) { return i < col.size() && col[i] ? col[i]->text : std::string(); };
        std::string name = text(gm->ai_name);
        if (name.empty()) continue;
        std::string rank = text(gm->ai_Rank);
        rank.resize(std::max<size_t>(rank.size(), 6), ' ');
        name.resize(std::max<size_t>(name.size(), 18), ' ');
        out << rank << name << text(gm->ai_Score) << "\n";
    }
}

int AutoplayBot::runHeadlessDemo(dl::Engine& engine, std::ostream& out, int fps) {
    if (!startRace(engine, 0)) {
        out << "the race scene did not load\n";
        return 1;
    }
    RaceResult r = rideToEnd(engine, fps);
    if (!GameManager::Instance || !r.ended) {
        out << "the race did not end\n";
        return 1;
    }
    printFinishTable(out, r.won);
    return r.won ? 0 : 1;
}
