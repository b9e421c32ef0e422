#include "engine/window/GameWindow.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/devices/HeadlessDevice.h"
#include "engine/devices/InputState.h"
#include "engine/devices/LinuxDevice.h"
#include "engine/core/World.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/KeyMap.h"
#include "platform/BikeKit.h"
#include "platform/Controls.h"
#include "platform/Debug.h"
#include "platform/Event.h"
#include "platform/Services.h"
#include "platform/UI.h"

namespace dl {

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kKeys = static_cast<size_t>(Key::Count);

// Cuts off the noise around the centre and rescales the rest, so the output grows from 0 at the
// edge instead of jumping to dz. With dz 0.2, 0.1 gives 0, 0.6 gives 0.4 / 0.8 = 0.5, -0.6 gives
// -0.5 and a full push still gives 1.
float deadzone(float v, float dz = 0.2f) {
    if (std::fabs(v) < dz) return 0;
    return (v - std::copysign(dz, v)) / (1 - dz);
}

// The negative side of Sint16 reaches one further than the positive, so -32768 / 32767 falls just
// below -1 and has to be clamped.
float axisValue(Sint16 raw) { return std::max(-1.0f, static_cast<float>(raw) / 32767.0f); }

// Depth-first search, an object before its children. An inactive object hides its whole subtree,
// while a name match without an interactable button does not stop the search below it. The caller
// must pass a non-null object.
Button* activeButtonNamed(GameObject* g, const std::string& name) {
    if (!g->activeInHierarchy()) return nullptr;
    if (g->name == name)
        if (auto* b = g->getComponent<Button>(); b && b->interactable) return b;
    for (GameObject* c : g->children())
        if (Button* b = activeButtonNamed(c, name)) return b;
    return nullptr;
}

class Loop {
public:
    Loop(Engine& e, const GameWindowOptions& o) : e_(e), o_(o) {}
    ~Loop() {
        // The hook captures this Loop and the engine outlives it, so the hook has to go first.
        e_.setRenderHook(nullptr);
        // Done in the destructor body because window_ and the other members are destroyed only
        // after it.
        for (SDL_GameController* c : pads_) SDL_GameControllerClose(c);
        Controls::current().windowFeedsCapture = false;
        // The window goes: its last state stays as the display the game sees.
        if (display_) {
            // display_ was built on window_, so the service is replaced before that member is
            // destroyed. If the window never opened, display_ is null and the earlier service is
            // still in place.
            auto after = std::make_shared<HeadlessDisplay>();
            after->vsync = display_->vsync;
            after->quality = display_->quality;
            after->full = display_->fullscreen();
            after->size = display_->windowSize();
            provide<DisplayServices>(after);
        }
    }
    int run(std::string* message);

private:
    void handle(const SDL_Event& ev);
    void setKey(Key k, bool down, bool fromPad);
    void keyDown(Key k);
    void updateAxes();
    void ride();
    void reset();
    void backToTrack();
    // The reset binding held on through a frame of `dt` seconds: long enough, back to the track.
    void holdReset(double dt);
    void pause();
    // A key press that is one of the riding actions the window carries out itself.
    void keyActions(Key k);
    bool actionHeld(RideAction a) const;
    void dropGamepad();
    // The key's state as the window last heard it (this frame's input is not taken yet).
    bool down(Key k) const { return keyboard_[static_cast<size_t>(k)] || pad_[static_cast<size_t>(k)]; }
    void stickAsArrows(float x, float y);
    void setPaused(bool p);
    bool pointer(GameWindowOptions::Pointer::Kind kind, bool leftHeld, float wheel = 0) {
        return o_.pointerHook && o_.pointerHook({kind, mouseX_, mouseY_, wheel, leftHeld});
    }
    bool arrowsNavigate() const { return findWithTag("Player") == nullptr; }

    Engine& e_;
    const GameWindowOptions& o_;
    Window window_;
    render::RenderSystem render_;
    audio::AudioSystem audio_;
    std::array<bool, kKeys> keyboard_{}, pad_{}, downSinceFrame_{};
    std::array<bool, kRideActions> padActions_{};
    double resetHeld_ = 0;
    bool resetHoldDone_ = false;  // this hold has taken the bike back already
    // How many physical keys mapped to Key::Shift are down; the key counts as released only when
    // this reaches 0.
    int shiftKeys_ = 0;
    // Stick values are stored without the dead zone, which updateAxes applies; the triggers are
    // kept within 0..1.
    float stickX_ = 0, stickY_ = 0, leftTrigger_ = 0, rightTrigger_ = 0;
    float mouseX_ = 0, mouseY_ = 0;
    bool running_ = true, hidden_ = false, paused_ = false;
    bool stepping_ = false;  // inside the app's own step: its frames are not drawn one by one
    std::vector<SDL_GameController*> pads_;
    std::shared_ptr<WindowDisplay> display_;
};

// Several window events can report the same change, so only a real change is passed to the engine.
void Loop::setPaused(bool p) {
    if (p == paused_) return;
    paused_ = p;
    e_.setApplicationPaused(p);
}

// The engine gets the two sources combined: with Left held on both pad and keyboard, releasing the
// keyboard key still reports it as down.
void Loop::setKey(Key k, bool down, bool fromPad) {
    if (k == Key::None) return;
    size_t i = static_cast<size_t>(k);
    (fromPad ? pad_ : keyboard_)[i] = down;
    e_.input().setKey(k, keyboard_[i] || pad_[i]);
}

// A blocking overlay is asked first, and a key it does not take goes on to the UI. Shift is read
// from keyboard_, so setKey must already have run for earlier presses.
void Loop::keyDown(Key k) {
    if (k == Key::None) return;
    if (o_.overlay && render_.overlayBlocks() && o_.overlay->key(k)) return;
    render_.uiInput().keyDown(render_.uiLayout(), k, keyboard_[static_cast<size_t>(Key::Shift)], arrowsNavigate());
}

void Loop::stickAsArrows(float x, float y) {
    // The stick steps through menus like the D-pad: a push past 0.6 is a press, back under 0.4 a release.
    auto edge = [&](Key k, float v) {
        size_t i = static_cast<size_t>(k);
        bool was = pad_[i];
        // The gap between the two limits stops a stick resting near one of them from sending a
        // stream of presses. A push to 0.7 presses, 0.5 keeps the key held and 0.39 releases it.
        bool now = was ? v > 0.4f : v > 0.6f;
        if (now == was) return;
        setKey(k, now, true);
        if (now) keyDown(k);
    };
    // Each direction is the positive half of its axis. SDL counts y downwards, so Up takes -y.
    edge(Key::Left, -x);
    edge(Key::Right, x);
    edge(Key::Up, -y);
    edge(Key::Down, y);
}

// Any one of the bound keys is enough. Pad buttons count only while the gamepad is switched on in
// the controls.
bool Loop::actionHeld(RideAction a) const {
    const RideControls& rc = Controls::current();
    for (int slot = 0; slot < kKeysPerAction; ++slot) {
        Key k = rc.key(a, slot);
        if (k != Key::None && keyboard_[static_cast<size_t>(k)]) return true;
    }
    return rc.gamepad && padActions_[static_cast<size_t>(a)];
}

// Releases go through setKey, so a key also held on the keyboard stays down. Repeated calls do
// nothing more, since pad_ is then already empty.
void Loop::dropGamepad() {
    stickX_ = stickY_ = leftTrigger_ = rightTrigger_ = 0;
    padActions_.fill(false);
    for (size_t i = 0; i < kKeys; ++i)
        if (pad_[i]) setKey(static_cast<Key>(i), false, true);
}

void Loop::updateAxes() {
    if (!Controls::current().gamepad) dropGamepad();
    auto held = [&](RideAction a) { return actionHeld(a) ? 1.0f : 0.0f; };
    // Opposite directions held together cancel to 0. Despite the kb prefix, these values include
    // pad buttons bound to the same actions, through actionHeld.
    float kbH = held(RideAction::Right) - held(RideAction::Left);
    float kbV = held(RideAction::Throttle) - held(RideAction::Brake);
    float padH = deadzone(stickX_);
    float padV = rightTrigger_ - leftTrigger_;
    // The stick replaces the triggers only when pushed further than they are. With the right
    // trigger at 0.3 and the stick at -0.6 (up), the dead zone gives -0.5, so padV becomes 0.5.
    if (std::fabs(deadzone(stickY_)) > std::fabs(padV)) padV = -deadzone(stickY_);
    // The stronger source wins rather than the sum, and a tie goes to the keys. A half-pushed
    // stick gives 0.5 alone, but 1 once the Right key is held too.
    e_.input().setAxis("Horizontal", std::fabs(padH) > std::fabs(kbH) ? padH : kbH);
    e_.input().setAxis("Vertical", std::fabs(padV) > std::fabs(kbV) ? padV : kbV);
}

void Loop::ride() {
    if (!o_.rideFromInput) return;
    GameObject* player = findWithTag("Player");
    auto* bike = player ? player->getComponentInChildren<MotorbikeController>() : nullptr;
    if (!bike) return;
    InputState& in = e_.input();
    bike->throttle = std::clamp(in.axis("Vertical"), -1.0f, 1.0f);
    // Sensitivity is applied before the clamp, so it makes full lock come sooner without exceeding
    // it: 0.8 at a sensitivity of 2 gives 1.6, held to 1.
    bike->steer = std::clamp(in.axis("Horizontal") * Controls::current().steeringSensitivity, -1.0f, 1.0f);
    bike->brake = actionHeld(RideAction::Handbrake);
    bike->boost = actionHeld(RideAction::Nitro);
}

void callDuringRide(const std::string& op) {
    size_t dot = op.find('.');
    if (dot == std::string::npos || !findWithTag("Player")) return;
    const TypeDesc* type = Registry::get().find(op.substr(0, dot));
    Component* target = type ? findObjectOfType(*type) : nullptr;
    if (target) callOperation(target->gameObject(), type->name, op.substr(dot + 1), {});
}

void Loop::reset() { callDuringRide(o_.resetOperation); }

void Loop::backToTrack() { callDuringRide(o_.backToTrackOperation); }

void Loop::holdReset(double dt) {
    const RideControls& rc = Controls::current();
    bool held = actionHeld(RideAction::Reset) && !rc.capturingKey && !(o_.overlay && render_.overlayBlocks());
    if (!held) {
        resetHeld_ = 0;
        resetHoldDone_ = false;
        return;
    }
    resetHeld_ += dt;
    // A hair under, so that a second of fixed frames is a second.
    if (!resetHoldDone_ && resetHeld_ >= o_.resetHoldSeconds - 1e-9) {
        resetHoldDone_ = true;
        backToTrack();
    }
}

void Loop::pause() {
    if (!findWithTag("Player")) return;
    // As the player presses it: the first of the named buttons that is on screen and can be pressed.
    for (const std::string& name : o_.pauseButtons)
        for (GameObject* root : e_.world().sceneRoots())
            if (Button* b = activeButtonNamed(root, name)) {
                // Going through click() keeps the button's own input checks and its press
                // observer. Returning at once also matters because the click may change the scene
                // objects these loops are walking.
                b->click();
                return;
            }
}

void Loop::keyActions(Key k) {
    // Nothing under a full-screen ad hears the keys meant for it.
    if (k == Key::None || (o_.overlay && render_.overlayBlocks())) return;
    const RideControls& rc = Controls::current();
    if (rc.bound(RideAction::Reset, k)) reset();
    if (rc.bound(RideAction::BackToTrack, k)) backToTrack();
    if (rc.bound(RideAction::Pause, k)) pause();
}

void Loop::handle(const SDL_Event& ev) {
    render::UiInput& ui = render_.uiInput();
    const render::UiLayout& layout = render_.uiLayout();
    float scale = window_.pixelScale();
    switch (ev.type) {
        case SDL_QUIT: running_ = false; break;
        case SDL_WINDOWEVENT:
            if (ev.window.windowID != window_.id()) break;
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    hidden_ = true;
                    setPaused(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    hidden_ = false;
                    setPaused(false);
                    break;
                case SDL_WINDOWEVENT_CLOSE: running_ = false; break;
                default: break;  // focus changes raise nothing
            }
            break;
        case SDL_KEYDOWN: {
            Key k = keyFromScancode(ev.key.keysym.scancode);
            if (o_.keyHook && !ev.key.repeat && o_.keyHook(k, SDL_GetKeyName(ev.key.keysym.sym), true)) break;
            if (ev.key.repeat) {
                // Held Backspace keeps deleting; other repeats are not new presses.
                if (k == Key::Backspace && ui.focused()) keyDown(k);
                break;
            }
            // A rebind waiting for its key: the key goes to the game's key queries alone.
            bool capturing = Controls::current().capturingKey;
            if (capturing && k != Key::None && Controls::current().capturedKey == Key::None) Controls::current().capturedKey = k;
            if (!capturing) {
                if (k == Key::F11) window_.toggleFullscreen();
                keyActions(k);
            }
            if (k == Key::Shift) ++shiftKeys_;
            setKey(k, k == Key::Shift ? shiftKeys_ > 0 : true, false);
            if (k != Key::None) downSinceFrame_[static_cast<size_t>(k)] = true;
            if (!capturing) keyDown(k);
            break;
        }
        case SDL_KEYUP: {
            Key k = keyFromScancode(ev.key.keysym.scancode);
            if (o_.keyHook && o_.keyHook(k, SDL_GetKeyName(ev.key.keysym.sym), false)) break;
            if (k == Key::None) break;
            if (k == Key::Shift) {
                shiftKeys_ = std::max(0, shiftKeys_ - 1);
                if (shiftKeys_ > 0) break;
            }
            size_t i = static_cast<size_t>(k);
            if (downSinceFrame_[i] && !pad_[i]) {
                // Down and up between two frames: the game still sees one frame with it down.
                keyboard_[i] = false;
                e_.input().tap(k);
            } else {
                setKey(k, false, false);
            }
            break;
        }
        case SDL_TEXTINPUT: ui.text(ev.text.text); break;
        case SDL_MOUSEMOTION:
            mouseX_ = static_cast<float>(ev.motion.x) * scale;
            mouseY_ = static_cast<float>(ev.motion.y) * scale;
            if (pointer(GameWindowOptions::Pointer::Move, (ev.motion.state & SDL_BUTTON_LMASK) != 0)) break;
            ui.pointerMove(layout, mouseX_, mouseY_);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (ev.button.button != SDL_BUTTON_LEFT) break;
            mouseX_ = static_cast<float>(ev.button.x) * scale;
            mouseY_ = static_cast<float>(ev.button.y) * scale;
            if (pointer(GameWindowOptions::Pointer::Down, true)) break;
            if (render_.overlayPress(mouseX_, mouseY_)) break;
            ui.pointerDown(layout, mouseX_, mouseY_);
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button != SDL_BUTTON_LEFT) break;
            mouseX_ = static_cast<float>(ev.button.x) * scale;
            mouseY_ = static_cast<float>(ev.button.y) * scale;
            if (pointer(GameWindowOptions::Pointer::Up, false)) break;
            ui.pointerUp(layout, mouseX_, mouseY_);
            break;
        case SDL_MOUSEWHEEL: {
            float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            if (pointer(GameWindowOptions::Pointer::Wheel, false, static_cast<float>(ev.wheel.y) * flip)) break;
            ui.wheel(layout, mouseX_, mouseY_, static_cast<float>(ev.wheel.x) * flip, static_cast<float>(ev.wheel.y) * flip);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) {
                pads_.push_back(c);
                Debug::log(std::string("Gamepad connected: ") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed"));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads_.begin(); it != pads_.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == ev.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads_.erase(it);
                    break;
                }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            if (!Controls::current().gamepad || Controls::current().capturingKey) break;
            auto button = static_cast<SDL_GameControllerButton>(ev.cbutton.button);
            Key k = keyFromGamepadButton(button);
            RideAction a = actionFromGamepadButton(button);
            bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
            setKey(k, down, true);
            if (a != RideAction::Count) padActions_[static_cast<size_t>(a)] = down;
            if (down) keyDown(k);
            bool free = !(o_.overlay && render_.overlayBlocks());
            if (down && free && a == RideAction::Reset) reset();
            if (down && free && a == RideAction::BackToTrack) backToTrack();
            if (down && free && a == RideAction::Pause) pause();
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (!Controls::current().gamepad) break;
            float v = axisValue(ev.caxis.value);
            switch (ev.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: stickX_ = v; break;
                case SDL_CONTROLLER_AXIS_LEFTY: stickY_ = v; break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: leftTrigger_ = std::max(0.0f, v); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: rightTrigger_ = std::max(0.0f, v); break;
                default: break;
            }
            stickAsArrows(stickX_, stickY_);
            break;
        }
        default: break;
    }
}

int Loop::run(std::string* message) {
    // Switching windows must not minimise a fullscreen game (that would raise the pause).
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (!window_.open(o_.window, message)) return 1;
    // The game's display settings now reach this window; what was set before it opened carries over.
    {
        DisplayServices& before = Display::services();
        display_ = std::make_shared<WindowDisplay>(window_);
        display_->vsync = before.vsync;
        display_->quality = before.quality;
        provide<DisplayServices>(display_);
    }
    if (!render_.init()) {
        if (message) *message = "the renderer could not be set up (see the log)";
        return 1;
    }
    if (o_.audio) {
        std::string why;
        if (!audio_.open(&why)) Debug::warning("Playing without sound: " + why);
    }
    // SDL knows the common pads itself and reads SDL_GAMECONTROLLERCONFIG(_FILE); a mappings file
    // of the player's own in the data folder adds to them.
    addGamepadMappings(e_.dataDir() / "gamecontrollerdb.txt");
    SDL_StopTextInput();
    Controls::current().windowFeedsCapture = true;
    render_.setOverlay(o_.overlay);
    render_.showControls(o_.drawControls);
    int w = 0, h = 0;
    window_.drawableSize(w, h);
    render_.layout(e_.world(), w, h);
    e_.setRenderHook([this] {
        if (hidden_ || stepping_) return;
        int dw = 0, dh = 0;
        window_.drawableSize(dw, dh);
        render_.frame(e_.world(), dw, dh, e_.time().unscaledTime);
    });

    const bool fast = o_.fixedStep > 0 && (o_.frames >= 0 || !o_.screenshot.empty());
    int vsyncFor = -1;  // the swap interval last set: 1 waits for the display, 0 does not
    auto last = Clock::now(), began = last;
    int framesRun = 0;
    for (int frame = 1; running_ && !e_.quitRequested; ++frame) {
        auto start = Clock::now();
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
        if (!running_) break;
        bool wantsText = render_.uiInput().wantsText();
        if (wantsText != (SDL_IsTextInputActive() == SDL_TRUE)) wantsText ? SDL_StartTextInput() : SDL_StopTextInput();

        window_.drawableSize(w, h);
        if (auto* ld = dynamic_cast<LinuxDevice*>(&e_.device())) ld->size = {static_cast<float>(w), static_cast<float>(h)};
        else if (auto* hd = dynamic_cast<HeadlessDevice*>(&e_.device())) hd->size = {static_cast<float>(w), static_cast<float>(h)};
        updateAxes();
        ride();
        downSinceFrame_.fill(false);
        if (o_.beforeFrame) o_.beforeFrame(frame);

        double dt = o_.fixedStep > 0 ? o_.fixedStep : std::min(std::chrono::duration<double>(start - last).count(), o_.maxStep);
        last = start;
        holdReset(dt);
        if (o_.step) {
            stepping_ = true;
            o_.step(dt);
            stepping_ = false;
            if (!hidden_) render_.frame(e_.world(), w, h, e_.time().unscaledTime);
        } else {
            e_.frame(dt);
        }
        ++framesRun;
        audio_.update(e_.world());

        bool lastFrame = o_.frames >= 0 && frame >= o_.frames;
        if (lastFrame && !o_.screenshot.empty()) {
            auto px = render::RenderSystem::readPixels(w, h);
            if (!render::RenderSystem::writePng(o_.screenshot, w, h, px)) {
                if (message) *message = "the screenshot could not be written to " + o_.screenshot.string();
                return 1;
            }
            Debug::log("Screenshot of frame " + std::to_string(frame) + " written to " + o_.screenshot.string());
        }
        if (lastFrame) break;

        int target = e_.device().targetFrameRate;
        if (fast) target = 0;
        int interval = !fast && display_->vsync ? 1 : 0;
        if (interval != vsyncFor) {
            window_.setVsync(interval == 1);
            vsyncFor = interval;
        }
        window_.swap();
        // On the wall clock, so a start-up benchmark can measure from its own launch of the game.
        if (framesRun == 1) {
            double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            char first[80];
            std::snprintf(first, sizeof first, "First frame drawn at %.6f s on the wall clock", wall);
            Debug::log(first);
        }
        // Pace to the target rate; with vsync asked for but not given (a virtual display), to the
        // display's rate; while hidden, a slow idle.
        double minFrame = 0;
        if (hidden_) minFrame = 1.0 / 30;
        else if (target > 0) minFrame = 1.0 / target;
        else if (target < 0) minFrame = 1.0 / window_.refreshRate();
        double spent = std::chrono::duration<double>(Clock::now() - start).count();
        if (minFrame > 0 && spent < minFrame * 0.95)
            std::this_thread::sleep_for(std::chrono::duration<double>(minFrame - spent));
    }
    double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    char line[128];
    std::snprintf(line, sizeof line, "Window closed after %d frames in %.1f s (%.0f frames a second)", framesRun, seconds,
                  seconds > 0 ? framesRun / seconds : 0.0);
    Debug::log(line);
    // Where the ride ended, for a bug report (and for tests that ride the bike from outside).
    if (GameObject* player = findWithTag("Player")) {
        Vec3 p = player->position();
        auto* bike = player->getComponentInChildren<MotorbikeController>();
        std::snprintf(line, sizeof line, "Player at (%.2f, %.2f, %.2f), heading %.1f, speed %.2f", p.x, p.y, p.z,
                      player->eulerAngles().y, bike ? bike->speed() : 0.0f);
        Debug::log(line);
    }
    return 0;
}

}  // namespace

// Returns how many mappings were added. A missing file is normal and gives 0 without a message;
// the error_code form keeps a failed file check from throwing.
int addGamepadMappings(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return 0;
    int n = SDL_GameControllerAddMappingsFromFile(file.string().c_str());
    if (n < 0) Debug::warning("Gamepad mappings in " + file.string() + " could not be read: " + SDL_GetError());
    else Debug::log("Gamepad mappings read from " + file.string() + ": " + std::to_string(n));
    // SDL reports failure as -1, which callers see as 0.
    return std::max(n, 0);
}

int runGameWindow(Engine& engine, const GameWindowOptions& options, std::string* message) {
    // The Loop is destroyed before this function returns, so the caller gets the engine back with
    // the render hook removed and the pads closed.
    Loop loop(engine, options);
    return loop.run(message);
}

}  // namespace dl
