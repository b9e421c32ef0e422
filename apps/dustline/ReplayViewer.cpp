#include "apps/dustline/ReplayViewer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/dustline/ReplayMode.h"
#include "scripting/ScriptSession.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/Overlay.h"
#include "engine/window/GameWindow.h"
#include "platform/BikeKit.h"
#include "platform/Debug.h"
#include "platform/Rendering.h"

extern char** environ;

namespace dl {

namespace {

constexpr float kSpeeds[] = {0.25f, 0.5f, 1, 2, 4};
constexpr int kNormalSpeed = 2;
constexpr double kSeekSeconds = 5;
// A slow machine falls behind rather than spiralling: at most this many ride frames a window frame.
constexpr int kMostFramesAWindowFrame = 12;
// Frames in which nothing of the ride moves (paused, before the task panel's continue) pass at
// once, this many a window frame: a long pause goes by in a moment, and the window keeps drawing.
constexpr int kMostStillFramesAWindowFrame = 3000;

std::string clock(double seconds) {
    // Rounded to whole tenths before it is split, so that a carry reaches the minutes: 59.96 s
    // becomes 600 tenths and prints as 1:00.0, not as 0:60.0.
    int tenths = static_cast<int>(std::floor(std::max(0.0, seconds) * 10 + 0.5));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d.%d", tenths / 600, tenths / 10 % 60, tenths % 10);
    return buf;
}

std::string speedText(float s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\xC3\x97%g", static_cast<double>(s));
    return buf;
}

class Viewer {
public:
    Viewer(Engine& e, const replay::Ride& ride, ReplayPlayer& player) : e_(e), ride_(ride), player_(player) {}

    bool start(std::string& message) {
        // The clocks as the fresh game has them: a restart rides from the very same state.
        time0_ = e_.time();
        if (!restart(message)) return false;
        findStillFrames();
        return restart(message);
    }

    void step(double realDt) {
        // Seeks asked for by keys ride here, inside the window's step, where frames are not drawn.
        if (seekTo_) seekTo(*std::exchange(seekTo_, std::nullopt));
        if (!paused_ && !ended_) {
            budget_ += realDt * kSpeeds[speed_];
            int ran = 0, still = 0;
            while (!ended_ && ran < kMostFramesAWindowFrame) {
                if (stillNext()) {
                    if (++still > kMostStillFramesAWindowFrame) break;
                    rideFrame();
                    continue;
                }
                if (budget_ < player_.nextDt()) break;
                budget_ -= player_.nextDt();
                rideFrame();
                ++ran;
            }
            if (ran == kMostFramesAWindowFrame) budget_ = 0;
        } else if (!paused_ && ride_.ending.outcome != replay::Outcome::Unfinished) {
            // Past the recording the result panel comes in as it did; an unfinished ride stays still.
            e_.frame(std::min(realDt * kSpeeds[speed_], 0.1));
        }
        placeCamera(realDt);
    }

    bool key(Key k, const std::string& name, bool down) {
        // The camera keys come before the check for releases, because a release has to take its
        // key out of held_; otherwise the camera would go on turning.
        if (k == Key::A || k == Key::D || k == Key::W || k == Key::S || k == Key::Q || k == Key::E) {
            if (down) held_.insert(k), setFree(true);
            else held_.erase(k);
            return true;
        }
        // The other keys act on the press alone, so a pause or camera switch is not undone by
        // letting go.
        if (!down) return true;
        if (k == Key::Escape) e_.quitRequested = true;
        else if (k == Key::Space) setPaused(!paused_);
        else if (name == "[" || name == "-" || name == "Keypad -") setSpeed(speed_ - 1);
        else if (name == "]" || name == "=" || name == "+" || name == "Keypad +") setSpeed(speed_ + 1);
        else if (k == Key::Left) seekTo_ = seekBase() - kSeekSeconds;
        else if (k == Key::Right) seekTo_ = seekBase() + kSeekSeconds;
        else if (name == "Home") seekTo_ = 0.0;
        else if (k == Key::C) setFree(!free_);
        // The ride's keys come from the recording: the viewer's never reach the game.
        return true;
    }

    bool pointer(const GameWindowOptions::Pointer& p) {
        using P = GameWindowOptions::Pointer;
        if (p.kind == P::Down) dragging_ = true, lastX_ = p.x, lastY_ = p.y;
        if (p.kind == P::Up) dragging_ = false;
        // Wants the button still reported as held as well as a drag begun here, so a release that
        // was missed does not leave the camera stuck to the pointer.
        if (p.kind == P::Move && dragging_ && p.leftHeld) {
            setFree(true);
            // The angles are in degrees: moving by 100 turns the camera by 30.
            yaw_ += (p.x - lastX_) * 0.3f;
            pitch_ = std::clamp(pitch_ + (p.y - lastY_) * 0.3f, -5.0f, 80.0f);
            lastX_ = p.x, lastY_ = p.y;
        }
        if (p.kind == P::Wheel && p.wheel != 0) {
            setFree(true);
            // A factor and not a fixed distance, so equal turns in and out cancel: from 8, a wheel
            // value of 1 gives 6.8, and -1 from there brings back 8.
            distance_ = std::clamp(distance_ * std::pow(0.85f, p.wheel), 2.0f, 80.0f);
        }
        return true;
    }

    // The ride's own time: the frames in which it stood still count for nothing.
    // Several seek keys before the next frame add up.
    double seekBase() const { return seekTo_ ? *seekTo_ : now(); }

    // The status line's parts and the result, for the overlay.
    double now() const { return at_[std::min(player_.framesPlayed(), at_.size() - 1)]; }
    double total() const { return at_.back(); }
    float speed() const { return kSpeeds[speed_]; }
    bool paused() const { return paused_; }
    bool freeCamera() const { return free_; }
    bool ended() const { return ended_; }
    bool matched() const { return matched_; }
    const std::string& result() const { return result_; }
    int status() const { return status_; }

private:
    bool stillNext() const { return player_.framesPlayed() < still_.size() && still_[player_.framesPlayed()]; }

    // Rides the recording through once, before the window shows it, to learn which frames stand
    // still: those before the task panel's continue (the player reading it), and those in which
    // the game's clock did not move (the pause panel, an ad's cover). The viewer's clock counts
    // the others alone, so a minute's race reads and plays as a minute however long it was paused.
    void findStillFrames() {
        const size_t n = ride_.frames.size();
        still_.assign(n, false);
        for (const replay::Press& p : ride_.presses) {
            const std::string_view path = p.path, leaf = path.substr(path.rfind('/') + 1);
            if (p.kind == replay::PressKind::Button && leaf == "ContinueButton") {
                std::fill(still_.begin(), still_.begin() + std::min<size_t>(p.frame, n), true);
                break;
            }
        }
        while (!player_.done()) {
            const size_t i = player_.framesPlayed();
            const double before = e_.time().time;
            player_.pressBeforeFrame();
            e_.frame(player_.nextDt());
            if (i < n && !(e_.time().time > before)) still_[i] = true;
        }
        at_.assign(1, 0.0);
        at_.reserve(n + 1);
        double t = 0, stood = 0;
        for (size_t i = 0; i < n; ++i) {
            (still_[i] ? stood : t) += ride_.frames[i].dt;
            at_.push_back(t);
        }
        Debug::log("Replay: " + clock(t) + " of riding in " + std::to_string(n) + " frames; " + clock(stood) +
                   " standing still (paused, or before the start) passes at once");
    }

    // The order matters: the ride under way is closed first, so that ridesBefore_ already includes
    // it and rideFrame does not take it for the new ride's end. The clocks and the player go back
    // to the start before the level is loaded again.
    bool restart(std::string& message) {
        ReplayRecorder* rec = ReplayRecorder::active();
        if (rec) rec->finishNow();
        e_.time() = time0_;
        player_.rewind();
        ridesBefore_ = rec ? rec->ridesRecorded : 0;
        ended_ = false;
        budget_ = 0;
        return startRide(e_, ride_, message);
    }

    void rideFrame() {
        player_.pressBeforeFrame();
        e_.frame(player_.nextDt());
        ReplayRecorder* rec = ReplayRecorder::active();
        // The recorder's count runs on across restarts, so it is compared with its value at the
        // last one. Looking at riding() alone would end the ride too early, since it can be false
        // before the ride has begun.
        if (player_.done() || (rec && !rec->riding() && rec->ridesRecorded > ridesBefore_)) end();
    }

    void end() {
        ended_ = true;
        ReplayRecorder* rec = ReplayRecorder::active();
        if (!rec) return;
        rec->finishNow();
        const replay::Ending& got = rec->ride().ending;
        // As in the headless replay, a ride that ends before all its recorded frames were played
        // does not match.
        matched_ = sameEnding(got, ride_.ending) && player_.framesPlayed() == ride_.frames.size();
        result_ = got.result;
        // The first time the end is reached is the ride's verdict; a later one (after a seek) agrees.
        if (!reported_) {
            reported_ = true;
            status_ = matched_ ? 0 : 1;
            std::cout << result_ << std::flush;
        }
        Debug::log(matched_ ? "Replay ended: the result and the final pose match the recording"
                            : "Replay diverged after " + std::to_string(player_.framesPlayed()) + " of " +
                                  std::to_string(ride_.frames.size()) + " frames");
    }

    void seekTo(double seconds) {
        seconds = std::clamp(seconds, 0.0, total());
        // The first frame that starts at or after the time asked for.
        size_t target = static_cast<size_t>(std::lower_bound(at_.begin(), at_.end() - 1, seconds - 1e-9) - at_.begin());
        auto began = std::chrono::steady_clock::now();
        std::string message;
        // Going forward just rides on from here; going back starts the level again. The second
        // case is a ride that ended before its controls ran out: it cannot be continued, so an
        // earlier or later target needs a restart too.
        if (target < player_.framesPlayed() || (ended_ && target < ride_.frames.size())) {
            if (!restart(message)) {
                Debug::warning("Replay: the level could not be started again: " + message);
                e_.quitRequested = true;
                return;
            }
        }
        while (!ended_ && player_.framesPlayed() < target) rideFrame();
        // Time owed at the old position must not be played at the new one.
        budget_ = 0;
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        char line[120];
        std::snprintf(line, sizeof line, "Replay: sought to %s (frame %zu of %zu) in %.3f s", clock(now()).c_str(),
                      player_.framesPlayed(), ride_.frames.size(), took);
        Debug::log(line);
    }

    void setPaused(bool p) {
        paused_ = p;
        Debug::log(std::string(p ? "Replay: paused at " : "Replay: playing from ") + clock(now()));
    }

    void setSpeed(int s) {
        // Held at both ends of the table, so slower at 0.25 and faster at 4 keep the speed as it
        // is.
        speed_ = std::clamp(s, 0, static_cast<int>(std::size(kSpeeds)) - 1);
        Debug::log("Replay: speed " + speedText(kSpeeds[speed_]));
    }

    GameObject* bike() const {
        GameManager* gm = GameManager::Instance.get();
        return gm ? gm->m_selectedPlayer.get() : nullptr;
    }

    void setFree(bool on) {
        // Drags, wheel turns and camera keys call this each time; returning early keeps the
        // current angles and avoids a log line for each event.
        if (on == free_) return;
        free_ = on;
        Camera* cam = Camera::main();
        GameObject* b = bike();
        if (on && cam && b) {
            // From where the chase camera is, so the picture does not jump.
            Vec3 d = cam->gameObject().position() - (b->position() + Vec3{0, 1, 0});
            float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // The reverse of the formula in placeCamera. An offset of (0, 3, -4) gives a distance
            // of 5, a yaw of 180 and a pitch of about 36.9 degrees. Closer than 0.1 there is no
            // usable direction, so the earlier angles stay.
            if (len > 0.1f) {
                distance_ = std::clamp(len, 2.0f, 80.0f);
                yaw_ = std::atan2(d.x, d.z) * 57.29578f;
                pitch_ = std::clamp(std::asin(d.y / len) * 57.29578f, -5.0f, 80.0f);
            }
        }
        if (!on && cam)
            if (auto* follow = cam->gameObject().getComponent<VirtualCamera>()) follow->setEnabled(true);
        Debug::log(on ? "Replay: free camera" : "Replay: chase camera");
    }

    void placeCamera(double realDt) {
        if (!free_) return;
        Camera* cam = Camera::main();
        GameObject* b = bike();
        if (!cam || !b) return;
        // The race's follow camera is the chase camera; the free one takes its place while on.
        if (auto* follow = cam->gameObject().getComponent<VirtualCamera>(); follow && follow->enabled()) follow->setEnabled(false);
        // Capped so that a long step, such as one that held a seek, does not swing the camera far
        // round.
        float dt = static_cast<float>(std::min(realDt, 0.1));
        // Gives 1, -1 or 0; two opposite keys held together cancel out.
        auto axis = [&](Key plus, Key minus) { return (held_.count(plus) ? 1.0f : 0.0f) - (held_.count(minus) ? 1.0f : 0.0f); };
        yaw_ += axis(Key::D, Key::A) * 90 * dt;
        pitch_ = std::clamp(pitch_ + axis(Key::W, Key::S) * 45 * dt, -5.0f, 80.0f);
        // Holding E doubles the distance each second and holding Q halves it, however many steps
        // the second is split into.
        distance_ = std::clamp(distance_ * std::pow(2.0f, axis(Key::E, Key::Q) * dt), 2.0f, 80.0f);
        Vec3 target = b->position() + Vec3{0, 1, 0};
        float y = yaw_ / 57.29578f, p = pitch_ / 57.29578f;
        // A point on a sphere around the spot 1 above the bike: yaw 180 and pitch 0 at distance 8
        // put the eye at (0, 0, -8) from it. The pitch limit of 80 degrees keeps the eye from
        // standing straight above the target, where the view would have no clear sideways
        // direction.
        Vec3 eye = target + Vec3{std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)} * distance_;
        cam->gameObject().setPose(eye, Quat::lookRotation(target - eye));
    }

    Engine& e_;
    const replay::Ride& ride_;
    ReplayPlayer& player_;
    std::vector<double> at_{0.0};  // the ride's time at the start of each frame, and at the end of the last
    std::vector<bool> still_;      // the frames that pass at once
    TimeState time0_;
    double budget_ = 0;
    std::optional<double> seekTo_;
    int speed_ = kNormalSpeed;
    bool paused_ = false, ended_ = false, matched_ = false, reported_ = false;
    // Holds 0 or 1 from the first ending reached; closing the window before any ending leaves 0.
    int status_ = 0;
    int32_t ridesBefore_ = 0;
    std::string result_;
    bool free_ = false, dragging_ = false;
    float yaw_ = 180, pitch_ = 20, distance_ = 8, lastX_ = 0, lastY_ = 0;
    std::set<Key> held_;
};

// The status line along the bottom, and the result in a box once the ride has ended.
class ViewerOverlay : public render::Overlay {
public:
    explicit ViewerOverlay(const Viewer& v) : v_(v) {}
    void layout(float w, float h, double, std::vector<render::OverlayItem>& out) override {
        float u = std::min(w / 1280.0f, h / 720.0f);
        const Color white{1, 1, 1, 0.95f}, dim{1, 1, 1, 0.7f};
        render::UiRect band{0, h - 44 * u, w, h};
        render::OverlayItem back{band, {0, 0, 0, 0.62f}, 0, "", 0, false, 1, -1, false};
        back.name = "replay status";
        out.push_back(back);
        std::string line = "REPLAY  " + speedText(v_.speed()) + "  " + clock(v_.now()) + " / " + clock(v_.total()) + "  " +
                           (v_.freeCamera() ? "free camera" : "chase camera") + (v_.paused() ? "  PAUSED" : "");
        // Each part keeps to its own side on one line, smaller if it must: a wrapped line would
        // climb out of the band over the ride.
        render::OverlayItem status{{16 * u, band.y0, w * 0.55f - 8 * u, h}, white, 0, line, static_cast<int>(24 * u), true, 0};
        status.oneLine = true;
        out.push_back(status);
        const float rightX = w * 0.55f + 8 * u;
        if (!v_.ended()) {
            render::OverlayItem keys{{rightX, band.y0, w - 16 * u, h}, dim, 0,
                                     "C camera  Space pause  [ ] speed  \xE2\x86\x90 \xE2\x86\x92 seek  Esc quit", static_cast<int>(18 * u), false, 2};
            keys.oneLine = true;
            out.push_back(keys);
            return;
        }
        // At the end the keys give way to the verdict; the game's own result panel, which the
        // ride brings up as it did, holds the rest.
        const std::string& r = v_.result();
        std::string verdict = std::string(v_.matched() ? "Ended as it was ridden" : "Diverged from the ride") +
                              (r.empty() ? "" : ": " + r.substr(0, r.find('\n')));
        render::OverlayItem said{{rightX, band.y0, w - 16 * u, h}, v_.matched() ? Color{1, 0.8f, 0.3f, 1} : Color{1, 0.4f, 0.35f, 1},
                                 0, verdict, static_cast<int>(20 * u), true, 2};
        said.oneLine = true;
        out.push_back(said);
    }
    void act(int) override {}

private:
    const Viewer& v_;
};

}  // namespace

int runReplayWindow(const Options& o, const LaunchOptions& launch) {
    replay::Ride ride;
    if (int bad = readRide(o, ride, std::cerr)) return bad;
    std::string error;
    // The same game the headless replay rides, on a data directory of its own.
    LaunchOptions lo = launch;
    lo.headless = true;
    lo.offline = true;
    lo.dataDir = script::makeTemporaryDataDir(error);
    if (lo.dataDir.empty()) {
        std::fprintf(stderr, "dustline: %s\n", error.c_str());
        return 3;
    }
    int status = 3;
    {
        GameApp app;
        if (!app.open(lo, &error)) {
            std::fprintf(stderr, "dustline: %s\n", error.c_str());
        } else {
            Engine& engine = app.engine();
            ReplayPlayer* player = installReplay(engine, ride);
            Viewer viewer(engine, ride, *player);
            if (!viewer.start(error)) {
                std::fprintf(stderr, "dustline: %s: %s\n", o.replay.string().c_str(), error.c_str());
                status = 2;
            } else {
                ViewerOverlay overlay(viewer);
                GameWindowOptions w;
                w.window.width = o.windowWidth;
                w.window.height = o.windowHeight;
                w.window.fullscreen = o.fullscreen;
                w.window.title = "Dustline replay";
                w.overlay = &overlay;
                w.rideFromInput = false;
                w.drawControls = false;
                w.keyHook = [&](Key k, const std::string& name, bool down) { return viewer.key(k, name, down); };
                w.pointerHook = [&](const GameWindowOptions::Pointer& p) { return viewer.pointer(p); };
                w.step = [&](double dt) { viewer.step(dt); };
                std::string message;
                if (runGameWindow(engine, w, &message) != 0) std::fprintf(stderr, "dustline: %s\n", message.c_str());
                else status = viewer.status();
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(lo.dataDir, ec);
    return status;
}

int startReplayWindow(const std::filesystem::path& file, int width, int height, bool fullscreen) {
    // The link leads to the running program itself, so the child is the same build wherever it is
    // installed; "dustline" in the arguments is only the name the child sees.
    std::string self = "/proc/self/exe";
    std::vector<std::string> args{"dustline", "--replay", file.string()};
    if (fullscreen) args.push_back("--fullscreen");
    else args.insert(args.end(), {"--window-size", std::to_string(width) + "x" + std::to_string(height)});
    std::vector<char*> argv;
    // The pointers lead into the strings in args, so args must not change from here until the
    // spawn. The list has to end with a null pointer.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself and does not report through errno, hence
    // strerror(err).
    if (int err = posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ); err != 0) {
        Debug::warning("Replay: the replay window could not be started: " + std::string(std::strerror(err)));
        return -1;
    }
    Debug::log("Replay: watching " + file.string() + " in a window of its own (process " + std::to_string(pid) + ")");
    return static_cast<int>(pid);
}

// Meant to be polled: WNOHANG makes waitpid return 0 at once while the child runs. The call that
// finds it finished also collects it, so the closing is logged once and later calls just return
// false. Without that call the finished child would stay in the process table.
bool replayWindowRunning(int pid) {
    // waitpid reads 0 and negative numbers as groups of children, so the -1 of a failed start must
    // not reach it.
    if (pid <= 0) return false;
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid)
        Debug::log("Replay: the replay window closed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
    return false;
}

}  // namespace dl
