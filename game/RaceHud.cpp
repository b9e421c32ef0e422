#include "game/RaceHud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/PrefKeys.h"
#include "game/AI_Path.h"
#include "game/ArenaGhost.h"
#include "game/CheckpointSingle.h"
#include "game/GameManager.h"
#include "game/Player.h"
#include "game/TrackCheckpoints.h"
#include "platform/BikeKit.h"
#include "platform/Device.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"
#include "platform/Time.h"

namespace {

// Toggles only on a change, so it can be called each frame with the same answer. A widget the
// scene does not have is a null reference and is passed over.
void show(const dl::Ref<dl::GameObject>& g, bool on) {
    if (g && g->activeSelf() != on) g->setActive(on);
}

// Asks about the whole hierarchy: a panel that is on under a hidden parent counts as not shown.
// show() above compares the object's own flag instead.
bool shown(const dl::Ref<dl::GameObject>& g) { return g && g->activeInHierarchy(); }

// The name label of a bike or rider: the text on child 0 of its child 1.
dl::Text* labelOf(dl::GameObject* g) {
    dl::GameObject* holder = g ? g->child(1) : nullptr;
    dl::GameObject* label = holder ? holder->child(0) : nullptr;
    return label ? label->getComponent<dl::Text>() : nullptr;
}

}  // namespace

// The time is rounded to whole hundredths before it is split, so a carry runs through all the
// fields: 59.996 becomes 6000 and prints as "1:00.00", not "0:60.00". 62.5 becomes 6250 and prints
// as "1:02.50".
std::string RaceHud::formatTime(float seconds) {
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
    // with the negative times.
    if (!(seconds >= 0)) seconds = 0;
    int hundredths = static_cast<int>(std::lround(seconds * 100.0f));
    char b[32];
    std::snprintf(b, sizeof b, "%d:%02d.%02d", hundredths / 6000, hundredths / 100 % 60, hundredths % 100);
    return b;
}

void RaceHud::setText(dl::Text* t, const char* s) {
    // Written only when it changes, so a steady frame makes no new strings.
    if (t && t->text != s) t->text = s;
}

// Distance of a point along the line for a tracked rider: slot 0 is the player, slot i + 1 is
// spawned rider i. A second question about the same position in one frame is answered from the
// cache. Slots past the tracked ones still get an answer, but by a search with no hint and no
// cache. The cached position starts at NaN, which equals nothing, so the first call does search.
float RaceHud::alongOf(size_t slot, dl::Vec3 p) {
    if (slot >= static_cast<size_t>(kTrackedRiders)) return line_.nearest(p).along;
    Along& a = alongs_[slot];
    if (!(a.at == p)) a = {p, line_.nearest(p, lineHints_[slot]).along};
    return a.along;
}

// The mode is read once and kept: 1 is the race, 2 stunt, 3 arena, 4 challenge. Without a game
// manager it is 0, which leaves the counter, clock and progress bar hidden.
void RaceHud::start() {
    GameManager* gm = GameManager::Instance.get();
    mode_ = gm ? gm->gameMode : 0;
    line_ = PlayerLine::active();
    course_ = mode_ == 3 ? dl::findObjectOfType<TrackCheckpoints>() : nullptr;
    if (course_) {
        // The handler keeps a Ref and tests it at each event instead of using a bare this, because
        // nothing here takes the subscription back.
        dl::Ref<RaceHud> self(this);
        course_->OnPlayerCorrectCheckpoint.subscribe([self](TrackCheckpoints*, const CheckpointEventArgs&) {
            if (self) ++self->checkpointsPassed;
        });
    }
    ghost_ = mode_ == 3 ? dl::findObjectOfType<ArenaGhost>() : nullptr;
    // Both stay hidden until updateGhost finds a ghost loaded.
    show(ghost, false);
    show(ghostGap, false);
    // The scene's own colour is remembered because the gauge is recoloured while the nitro burns
    // and has to find its way back.
    if (nitroFill) nitroColor_ = nitroFill->color;
    // Counted once, the player plus the riders spawned by now; this is the total behind the slash
    // in "3/6".
    riders = gm ? 1 + static_cast<int32_t>(gm->spawnedRiders.size()) : 1;
    finishTimes.reserve(8);
    // Each mode shows what its rider races against.
    show(counter, mode_ == 1 || mode_ == 3);
    show(raceTime, mode_ == 1 || mode_ == 4);
    show(progress, mode_ == 1 || mode_ == 2 || mode_ == 4);
    show(arrow, false);
    if (mode_ == 1) setText(counterCaption.get(), "POSITION");
    if (mode_ == 3) setText(counterCaption.get(), "CHECKPOINTS");
    // In a race with 6 riders markers 0 to 5 are shown; in the other modes only the player's
    // marker 0.
    for (size_t i = 0; i < progressMarkers.size(); ++i)
        show(progressMarkers[i], mode_ == 1 ? i < static_cast<size_t>(riders) : i == 0);
    for (auto& h : rowHighlights)
        if (h) h->gameObject().setActive(false);
}

// Moves the ride from waiting to timing to finished, never backwards. rideTime stops at the
// player's finish while raceClock_ goes on, and both stand still once the level is failed. The
// closing loop stamps every name added to the finish list since the last frame with the same clock
// value, which keeps finishTimes index for index with aiNames.
void RaceHud::updateTiming() {
    GameManager* gm = GameManager::Instance.get();
    dl::GameObject* bike = gm ? gm->m_selectedPlayer.get() : nullptr;
    if (!bike) return;
    // A bike without its Player component has finished. It is tested before the clock may start,
    // so a bike already without it never begins a ride.
    bool done = !bike->getComponent<Player>();
    if (!timing_ && !finished_ && !done) {
        auto* rb = bike->getComponent<dl::Rigidbody>();
        // A race starts when the controls come up, the other modes when the bike is let go.
        bool going = mode_ == 1 ? shown(gm->Bike_Controlls) : rb && !rb->isKinematic;
        timing_ = going;
    }
    // Comes before the clocks are advanced, so the frame in which the finish is noticed no longer
    // adds to rideTime.
    if (timing_ && done) {
        timing_ = false;
        finished_ = true;
    }
    float dt = dl::Time::deltaTime();
    if (timing_ && !gm->levelFailed) rideTime += dt;
    // The race clock runs on past the player's finish for the riders still out, each timed as
    // they cross the line.
    if ((timing_ || finished_) && !gm->levelFailed) raceClock_ += dt;
    while (finishTimes.size() < gm->aiNames.size()) finishTimes.push_back(raceClock_);
}

// In a race, writes the player's place among all riders; in the arena, the checkpoints passed out
// of those on the course.
void RaceHud::updateCounter() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    if (mode_ == 1) {
        dl::GameObject* bike = gm->m_selectedPlayer.get();
        const dl::Text* label = labelOf(bike);
        int place = 0;
        bool playerHome = false;
        // A player already in the finish list keeps the place held there, index 0 being first. The
        // match is by the text of the bike's label, and an empty label is never looked up.
        for (size_t i = 0; label && !label->text.empty() && i < gm->aiNames.size(); ++i)
            if (gm->aiNames[i] == label->text) { place = static_cast<int>(i) + 1; playerHome = true; break; }
        // Until then the place is one more than the riders in front: with one rider home and two
        // further along the line, ahead is 3 and the place is 4. Without a line only the riders
        // already home count as in front.
        if (!playerHome && bike) {
            float mine = line_.empty() ? 0 : alongOf(0, bike->position());
            int ahead = 0;
            for (size_t i = 0; i < gm->spawnedRiders.size(); ++i) {
                dl::GameObject* rider = gm->spawnedRiders[i].get();
                if (!rider) continue;
                if (!rider->getComponent<AI_Path>()) ++ahead;  // home already
                else if (!line_.empty() && alongOf(i + 1, rider->position()) > mine) ++ahead;
            }
            place = ahead + 1;
        }
        position = place;
        std::snprintf(buf_, sizeof buf_, "%d/%d", place, riders);
        setText(counterValue.get(), buf_);
    } else if (mode_ == 3 && course_) {
        int n = static_cast<int>(course_->checkpointSingleList.size());
        // Capped at the number of checkpoints, so correct checkpoints passed after the last one
        // still read "10/10" and not "11/10".
        std::snprintf(buf_, sizeof buf_, "%d/%d", std::min(checkpointsPassed, n), n);
        setText(counterValue.get(), buf_);
    }
}

// Places each marker at its rider's share of the line's length.
void RaceHud::updateProgress() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || line_.empty() || !shown(progress)) return;
    auto place = [&](const dl::Ref<dl::GameObject>& marker, float f) {
        if (!marker) return;
        f = dl::clamp01(f);
        // Both anchors take the same x, so the marker sits at that fraction of the bar's width
        // instead of stretching across it.
        marker->rect.anchorMin.x = marker->rect.anchorMax.x = f;
    };
    dl::GameObject* bike = gm->m_selectedPlayer.get();
    float length = line_.length();
    // A line of no length gives 0 here instead of a division by zero.
    auto progressOf = [&](size_t slot, dl::Vec3 p) { return length > 0 ? alongOf(slot, p) / length : 0.0f; };
    // A finished player is pinned to the end of the bar, wherever the bike rolls afterwards.
    if (!progressMarkers.empty() && bike) place(progressMarkers[0], finished_ ? 1.0f : progressOf(0, bike->position()));
    // Marker i + 1 belongs to rider i, and the loop ends with the shorter of the two lists. A
    // rider without AI_Path is home and goes to the end of the bar.
    for (size_t i = 0; i + 1 < progressMarkers.size() && i < gm->spawnedRiders.size(); ++i) {
        dl::GameObject* rider = gm->spawnedRiders[i].get();
        if (!rider) continue;
        place(progressMarkers[i + 1], rider->getComponent<AI_Path>() ? progressOf(i + 1, rider->position()) : 1.0f);
    }
}

// Projects the next checkpoint onto the screen and, when it falls outside, slides the arrow along
// the line from the centre towards it until it meets an inset frame.
void RaceHud::updateArrow() {
    if (!arrow || !course_ || finished_) {
        show(arrow, false);
        return;
    }
    const auto& list = course_->checkpointSingleList;
    const auto& next = course_->nextCheckpointSingleIndexList;
    // Entry 0 is the player's next checkpoint. An empty list, a negative index and one past the
    // last checkpoint all give no target, which hides the arrow.
    CheckpointSingle* cp = !next.empty() && next[0] >= 0 && static_cast<size_t>(next[0]) < list.size() ? list[static_cast<size_t>(next[0])].get() : nullptr;
    dl::Camera* cam = dl::Camera::main();
    if (!cp || !cam) {
        show(arrow, false);
        return;
    }
    dl::GameObject& eye = cam->gameObject();
    // The checkpoint as seen from the camera: x to the right, y up, z forward. The aim is 1.5
    // units above its origin.
    dl::Vec3 local = eye.rotation().inverse() * (cp->gameObject().position() + dl::Vec3{0, 1.5f, 0} - eye.position());
    dl::Vec2 screen = dl::Device::screenSize();
    float aspect = screen.y > 0 ? screen.x / screen.y : 16.0f / 9.0f;
    // Tangent of half the vertical view angle, which scales x and y so that -1 to 1 spans the
    // screen. At 60 degrees it is about 0.577, so a point 10 ahead and 5.77 up comes out at y = 1,
    // the top edge.
    float t = std::tan(cam->fieldOfView * dl::kDeg2Rad * 0.5f);
    // Dividing by a z near zero would blow the result up, and a negative z would mirror it, so
    // such points keep their raw offsets and are handled as behind.
    bool ahead = local.z > 0.1f;
    float x = ahead ? local.x / (local.z * t * aspect) : local.x;
    float y = ahead ? local.y / (local.z * t) : local.y;
    bool onScreen = ahead && std::fabs(x) <= 1 && std::fabs(y) <= 1;
    show(arrow, !onScreen);
    if (onScreen) return;
    // Behind the camera: pointed to the side it lies on, along the bottom of the screen.
    if (!ahead) {
        // Always below the centre. Far to the side, the arrow ends on the side edge: x = 2 gives y
        // = -0.8. Nearly straight behind, it ends on the bottom edge: x = 0.1 gives y = -0.23.
        y = -std::fabs(x) * 0.3f - 0.2f;
        if (std::fabs(x) < 1e-3f) x = 0.001f;
    }
    // Scales the larger coordinate to the inset frame. With an inset of 0.08 the edge is 0.84, so
    // x = 2, y = 0.5 becomes 0.84, 0.21 and the anchor lands at 0.92, 0.605. The divisor cannot be
    // zero: a point ahead is off screen by more than 1, and one behind has y at -0.2 or lower.
    float edge = 1 - 2 * arrowInset;
    float s = edge / std::max(std::fabs(x), std::fabs(y));
    x *= s;
    y *= s;
    arrow->rect.anchorMin = arrow->rect.anchorMax = {0.5f + 0.5f * x, 0.5f + 0.5f * y};
    // Eight ways round, starting to the right and turning left.
    static const char* const kArrows[] = {"\u2192", "\u2197", "\u2191", "\u2196", "\u2190", "\u2199", "\u2193", "\u2198"};
    // x is widened by the aspect again, as one unit across is longer on the screen than one unit
    // up; without it the arrow would lean wrong on a wide screen.
    float angle = std::atan2(y, x * aspect);
    // Rounds to the nearest 45 degrees; the mask wraps negative angles round, so straight down,
    // -90 degrees, goes from -2 to 6.
    int octant = static_cast<int>(std::lround(angle / (dl::kPi / 4))) & 7;
    setText(arrowText.get(), kArrows[octant]);
}

void RaceHud::updateNameTag() {
    GameManager* gm = GameManager::Instance.get();
    dl::Text* tag = gm ? labelOf(gm->m_selectedPlayer.get()) : nullptr;
    dl::Camera* cam = dl::Camera::main();
    if (!tag || !cam) return;
    // The player's own tag is a small reminder, not a sign in front of the bike.
    tag->fontSize = playerTagSize;
    // The tag fades in with distance: with the defaults it is invisible up to 3 units from the
    // camera, half there at 6.5 and whole from 10. The lower bound on span keeps equal near and
    // far settings from dividing by zero.
    float d = dl::distance(tag->gameObject().position(), cam->gameObject().position());
    float span = std::max(playerTagFar - playerTagNear, 0.01f);
    tag->color.a = dl::clamp01((d - playerTagNear) / span);
}

void RaceHud::updateGhost() {
    ArenaGhost* g = ghost_.get();
    bool racing = g && g->ghostLoaded;
    show(ghost, racing);
    show(ghostGap, racing && g->gapTimeLeft > 0);
    if (!racing) return;
    // The ghost's time stands for the whole run: written once, not rebuilt every frame.
    if (g->ghostTime != shownGhostTime_) {
        shownGhostTime_ = g->ghostTime;
        std::string t = "Ghost: " + prefs::formatF2(g->ghostTime) + "s";
        setText(ghostTimeText.get(), t.c_str());
    }
    // Rewritten once for each checkpoint timed, and only while the gap is on show.
    if (g->gapTimeLeft > 0 && ghostGapText && g->checkpointsTimed != shownGapAt_) {
        shownGapAt_ = g->checkpointsTimed;
        // The colour below is chosen by the sign in this text, so the two always agree.
        std::string gap = ArenaGhost::formatGap(g->gap);
        ghostGapText->text = gap;
        // Ahead of the ghost reads green, behind it red.
        ghostGapText->color = gap[0] == '-' ? gapAheadColor : gapBehindColor;
    }
}

void RaceHud::fillResults() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || resultsFilled_ || !shown(gm->CompletePanel)) return;
    resultsFilled_ = true;
    std::string player = prefs::getString(Keys::PlayerName);
    size_t n = std::min(gm->aiNames.size(), gm->ai_name.size());
    for (size_t i = 0; i < rowTimes.size() || i < rowHighlights.size(); ++i) {
        bool filled = i < n;
        if (i < rowTimes.size() && rowTimes[i]) {
            rowTimes[i]->gameObject().setActive(filled && i < finishTimes.size());
            if (filled && i < finishTimes.size()) rowTimes[i]->text = formatTime(finishTimes[i]);
        }
        if (i < rowHighlights.size() && rowHighlights[i]) {
            dl::Text* name = i < gm->ai_name.size() ? gm->ai_name[i].get() : nullptr;
            rowHighlights[i]->gameObject().setActive(filled && name && name->text == player);
        }
    }
    if (mode_ == 1) listNotFinished(n);
    if (stuntTimeText) stuntTimeText->text = formatTime(rideTime);
    if (challengeTimeText) challengeTimeText->text = formatTime(rideTime);
}

void RaceHud::listNotFinished(size_t row) {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    // Everyone who raced is on the table: after the finishers, the riders still out, the
    // furthest along first. Their rows show no place and pay nothing.
    struct Out {
        std::string name;
        float along;
    };
    std::vector<Out> out;
    auto home = [&](const std::string& name) { return std::find(gm->aiNames.begin(), gm->aiNames.end(), name) != gm->aiNames.end(); };
    auto add = [&](size_t slot, dl::GameObject* rider) {
        const dl::Text* label = labelOf(rider);
        if (!label || label->text.empty() || home(label->text)) return;
        out.push_back({label->text, line_.empty() ? 0.0f : alongOf(slot, rider->position())});
    };
    // The player is still out only when the level was completed without crossing the line.
    if (dl::GameObject* bike = gm->m_selectedPlayer.get(); bike && bike->getComponent<Player>()) add(0, bike);
    for (size_t i = 0; i < gm->spawnedRiders.size(); ++i)
        if (dl::GameObject* rider = gm->spawnedRiders[i].get(); rider && rider->getComponent<AI_Path>()) add(i + 1, rider);
    std::stable_sort(out.begin(), out.end(), [](const Out& a, const Out& b) { return a.along > b.along; });
    std::string player = prefs::getString(Keys::PlayerName);
    auto put = [](const std::vector<dl::Ref<dl::Text>>& list, size_t i, const std::string& text) {
        dl::Text* t = i < list.size() ? list[i].get() : nullptr;
        if (!t) return;
        t->gameObject().setActive(true);
        t->text = text;
    };
    for (const Out& o : out) {
        if (row >= gm->ai_name.size()) break;
        put(gm->ai_Rank, row, "-");
        put(gm->ai_name, row, o.name);
        put(gm->ai_Score, row, "-");
        put(rowTimes, row, notFinished);
        if (row < rowHighlights.size() && rowHighlights[row]) rowHighlights[row]->gameObject().setActive(o.name == player);
        ++row;
    }
}

void RaceHud::fillFailReason() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm || failFilled_ || !shown(gm->FailPanel)) return;
    failFilled_ = true;
    if (!failReasonText) return;
    const std::string& why = gm->failReason;
    const std::string* said = why == "water" ? &failWater : why == "time" ? &failTimeUp : why == "riders" ? &failRidersHome
                            : why == "caught" ? &failCaught : nullptr;
    failReasonText->text = said ? *said : std::string();
    failReasonText->gameObject().setActive(said && !said->empty());
}

void RaceHud::lateUpdate() {
    GameManager* gm = GameManager::Instance.get();
    if (!gm) return;
    updateTiming();
    fillResults();
    fillFailReason();
    if (!resultsHidden_ && (shown(gm->CompletePanel) || shown(gm->FailPanel))) {
        resultsHidden_ = true;
        for (const auto& g : hideOnResults) show(g, false);
        // The name tags over the bikes still on the track too.
        auto hideTag = [](dl::GameObject* bike) {
            if (dl::Text* tag = labelOf(bike)) tag->gameObject().setActive(false);
        };
        hideTag(gm->m_selectedPlayer.get());
        for (const auto& r : gm->spawnedRiders) hideTag(r.get());
    }
    bool riding = shown(gm->Bike_Controlls) && !shown(gm->m_TaskPanel) && !shown(gm->PausedPanel) &&
                  !shown(gm->CompletePanel) && !shown(gm->FailPanel) && !finished_;
    show(root, riding);
    updateNameTag();
    if (!riding) return;
    updateCounter();
    if (raceTime && raceTime->activeSelf()) {
        std::string t = formatTime(rideTime);
        setText(raceTimeText.get(), t.c_str());
    }
    dl::GameObject* bike = gm->m_selectedPlayer.get();
    auto* bikeCtl = bike ? bike->getComponent<dl::MotorbikeController>() : nullptr;
    if (bikeCtl) {
        std::snprintf(buf_, sizeof buf_, "%d", static_cast<int>(std::lround(std::fabs(bikeCtl->speed()) * speedFactor)));
        setText(speedText.get(), buf_);
        // What is left in the nitro tank, lit while it burns.
        if (nitroFill) {
            nitroFill->fillAmount = dl::clamp01(bikeCtl->nitroAmount);
            nitroFill->color = bikeCtl->boosting ? dl::Color::lerp(nitroColor_, {1, 1, 1, 1}, 0.45f) : nitroColor_;
        }
    }
    updateProgress();
    updateArrow();
    updateGhost();
}

DL_DESCRIBE(RaceHud, dl::Component) {
    d.field("root", &RaceHud::root)
        .field("counter", &RaceHud::counter)
        .field("counterCaption", &RaceHud::counterCaption)
        .field("counterValue", &RaceHud::counterValue)
        .field("raceTime", &RaceHud::raceTime)
        .field("raceTimeText", &RaceHud::raceTimeText)
        .field("speedText", &RaceHud::speedText)
        .field("nitroFill", &RaceHud::nitroFill)
        .field("progress", &RaceHud::progress)
        .field("progressMarkers", &RaceHud::progressMarkers)
        .field("arrow", &RaceHud::arrow)
        .field("arrowText", &RaceHud::arrowText)
        .field("rowTimes", &RaceHud::rowTimes)
        .field("rowHighlights", &RaceHud::rowHighlights)
        .field("stuntTimeText", &RaceHud::stuntTimeText)
        .field("challengeTimeText", &RaceHud::challengeTimeText)
        .field("notFinished", &RaceHud::notFinished)
        .field("failReasonText", &RaceHud::failReasonText)
        .field("failWater", &RaceHud::failWater)
        .field("failTimeUp", &RaceHud::failTimeUp)
        .field("failRidersHome", &RaceHud::failRidersHome)
        .field("failCaught", &RaceHud::failCaught)
        .field("hideOnResults", &RaceHud::hideOnResults)
        .field("ghost", &RaceHud::ghost)
        .field("ghostTimeText", &RaceHud::ghostTimeText)
        .field("ghostGap", &RaceHud::ghostGap)
        .field("ghostGapText", &RaceHud::ghostGapText)
        .field("gapAheadColor", &RaceHud::gapAheadColor)
        .field("gapBehindColor", &RaceHud::gapBehindColor)
        .field("speedFactor", &RaceHud::speedFactor)
        .field("playerTagSize", &RaceHud::playerTagSize)
        .field("playerTagNear", &RaceHud::playerTagNear)
        .field("playerTagFar", &RaceHud::playerTagFar)
        .field("arrowInset", &RaceHud::arrowInset)
        .field("position", &RaceHud::position)
        .field("riders", &RaceHud::riders)
        .field("checkpointsPassed", &RaceHud::checkpointsPassed)
        .field("rideTime", &RaceHud::rideTime)
        .field("finishTimes", &RaceHud::finishTimes);
}
