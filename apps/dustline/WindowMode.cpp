#include "apps/dustline/WindowMode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "apps/dustline/LevelStart.h"
#include "apps/dustline/ReplayMode.h"
#include "apps/dustline/ReplayViewer.h"
#include "scripting/ScriptSession.h"
#include "engine/devices/LinuxDevice.h"
#include "engine/scene/Scenes.h"
#include "engine/window/GameWindow.h"
#include "engine/window/WindowView.h"
#include "engine/render/Overlay.h"
#include "game/ReplayRecorder.h"
#include "menu/GameSettings.h"
#include "platform/Display.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalServices.h"

namespace dl {

namespace {

// The house-ad network's screen as the player sees it: banners at their places, a full-screen ad
// with its countdown and, once it may be closed, a close button; the consent form's button. A
// promotion with a picture shows it under a darkened band that keeps its title and text readable;
// without one (or when the file cannot be read) it is a plain box.
class HouseAdOverlay : public render::Overlay {
public:
    explicit HouseAdOverlay(HouseAdNetwork& n) : net_(n) {}
    enum Action { Close = 1, Consent = 2 };

    void layout(float w, float h, double time, std::vector<render::OverlayItem>& out) override {
        HouseAdNetwork::Screen s = net_.screen();
        float u = std::min(w / 1280.0f, h / 720.0f);
        const Color band{0.03f, 0.05f, 0.08f, 0.62f};
        for (const auto& b : s.banners) {
            float bw = std::min(static_cast<float>(b.size.width) * 1.6f * u, w), bh = static_cast<float>(b.size.height) * 1.6f * u;
            if (b.size.adaptive) bw = std::min(w, 900 * u);
            float x = (w - bw) * 0.5f, y = h - bh;
            switch (b.position) {
                case ads::AdPosition::Top: y = 0; break;
                case ads::AdPosition::TopLeft: x = 0, y = 0; break;
                case ads::AdPosition::TopRight: x = w - bw, y = 0; break;
                case ads::AdPosition::BottomLeft: x = 0; break;
                case ads::AdPosition::BottomRight: x = w - bw; break;
                case ads::AdPosition::Center: y = (h - bh) * 0.5f; break;
                default: break;
            }
            render::UiRect r{x, y, x + bw, y + bh};
            render::OverlayItem box{r, {0.1f, 0.16f, 0.24f, 0.95f}, 6 * u, "", 0, false, 1, -1, true, true};
            box.image = b.creative.image;
            box.name = "banner " + b.creative.id;
            out.push_back(box);
            if (b.creative.image.empty()) {
                out.push_back({{x + 12 * u, y, x + bw * 0.42f, y + bh}, {1, 0.8f, 0.3f, 1}, 0, b.creative.title, static_cast<int>(22 * u), true, 0});
                out.push_back({{x + bw * 0.42f, y, x + bw - 12 * u, y + bh}, {1, 1, 1, 0.9f}, 0, b.creative.text, static_cast<int>(17 * u), false, 0});
                continue;
            }
            // The picture stays clear on the left; the words sit on the band to its right.
            float bx = x + bw * 0.4f;
            out.push_back({{bx, y, x + bw, y + bh}, band, 0, "", 0, false, 1, -1, true});
            out.push_back({{bx + 14 * u, y + bh * 0.08f, x + bw - 12 * u, y + bh * 0.5f}, {1, 0.8f, 0.3f, 1}, 0, b.creative.title,
                           static_cast<int>(22 * u), true, 0});
            out.push_back({{bx + 14 * u, y + bh * 0.5f, x + bw - 12 * u, y + bh * 0.94f}, {1, 1, 1, 0.95f}, 0, b.creative.text,
                           static_cast<int>(17 * u), false, 0});
        }
        if (s.fullScreen) {
            const auto& f = *s.fullScreen;
            out.push_back({{0, 0, w, h}, {0.06f, 0.09f, 0.14f, 1}, 0, "", 0, false, 1, -1, true});
            render::OverlayItem card{{w * 0.1f, h * 0.18f, w * 0.9f, h * 0.82f}, {0.16f, 0.24f, 0.36f, 1}, 24 * u, "", 0, false, 1, -1, true};
            card.image = f.creative.image;
            out.push_back(card);
            if (f.creative.image.empty()) {
                out.push_back({{w * 0.1f, h * 0.26f, w * 0.9f, h * 0.42f}, {1, 0.8f, 0.3f, 1}, 0, f.creative.title, static_cast<int>(64 * u), true});
                out.push_back({{w * 0.15f, h * 0.45f, w * 0.85f, h * 0.62f}, {1, 1, 1, 1}, 0, f.creative.text, static_cast<int>(32 * u)});
            } else {
                // The picture fills the card; a caption band across its lower part, clear of its corners.
                out.push_back({{w * 0.1f, h * 0.62f, w * 0.9f, h * 0.785f}, band, 0, "", 0, false, 1, -1, true});
                out.push_back({{w * 0.1f, h * 0.625f, w * 0.9f, h * 0.705f}, {1, 0.8f, 0.3f, 1}, 0, f.creative.title, static_cast<int>(50 * u), true});
                out.push_back({{w * 0.15f, h * 0.705f, w * 0.85f, h * 0.78f}, {1, 1, 1, 1}, 0, f.creative.text, static_cast<int>(28 * u)});
            }
            bool rewarded = f.format != HouseAdNetwork::Format::Interstitial;
            std::string status = f.secondsLeft > 0 ? std::to_string(static_cast<int>(std::ceil(f.secondsLeft)))
                                                   : (rewarded ? std::string("Reward earned") : std::string());
            if (rewarded && f.secondsLeft > 0) status = "Reward in " + status + " s";
            out.push_back({{20 * u, 16 * u, 420 * u, 70 * u}, {1, 1, 1, 0.85f}, 0, "Ad  " + status, static_cast<int>(26 * u), false, 0});
            if (f.closable) {
                render::UiRect c{w - 84 * u, 16 * u, w - 16 * u, 84 * u};
                render::OverlayItem close{c, {0.9f, 0.9f, 0.9f, 1}, 34 * u, "", 0, false, 1, Close, true};
                close.name = "close";
                out.push_back(close);
                out.push_back({c, {0.1f, 0.1f, 0.1f, 1}, 0, "\xE2\x9C\x95", static_cast<int>(36 * u), true});
            }
        }
        if (s.consentFormUp) {
            out.push_back({{0, 0, w, h}, {0, 0, 0, 0.6f}, 0, "", 0, false, 1, -1, true});
            render::UiRect p{w * 0.25f, h * 0.3f, w * 0.75f, h * 0.7f};
            out.push_back({p, {0.96f, 0.96f, 0.96f, 1}, 18 * u, "", 0, false, 1, -1, true});
            out.push_back({{p.x0 + 30 * u, p.y0 + 20 * u, p.x1 - 30 * u, p.y0 + 160 * u}, {0.1f, 0.1f, 0.1f, 1}, 0,
                           "We use your data to show ads that fit you. You can change this any time in the settings.",
                           static_cast<int>(26 * u)});
            render::UiRect b{(w - 260 * u) * 0.5f, p.y1 - 100 * u, (w + 260 * u) * 0.5f, p.y1 - 30 * u};
            render::OverlayItem consent{b, {0.93f, 0.55f, 0.2f, 1}, 12 * u, "", 0, false, 1, Consent, true};
            consent.name = "consent";
            out.push_back(consent);
            out.push_back({b, {1, 1, 1, 1}, 0, "Consent", static_cast<int>(30 * u), true});
        }
        (void)time;
    }

    void act(int action) override {
        if (action == Close) net_.closeFullScreen();
        else if (action == Consent) net_.answerConsentForm();
    }

    bool key(Key k) override {
        HouseAdNetwork::Screen s = net_.screen();
        if (s.fullScreen && s.fullScreen->closable && (k == Key::Escape || k == Key::Return)) {
            net_.closeFullScreen();
            return true;
        }
        if (s.consentFormUp && k == Key::Return) {
            net_.answerConsentForm();
            return true;
        }
        // Nothing under a full-screen ad hears the keys meant for it.
        return s.fullScreen.has_value() || s.consentFormUp;
    }

private:
    HouseAdNetwork& net_;
};

WindowSettings settingsFor(const Options& o) {
    WindowSettings s;
    s.width = o.windowWidth;
    s.height = o.windowHeight;
    s.fullscreen = o.fullscreen;
    return s;
}

// The player's settings from the last run: the window opens as they left it (unless the command
// line says otherwise) and the controls, vsync and detail apply from the first frame.
WindowSettings storedSettingsFor(const Options& o) {
    StoredSettings stored = GameSettings::ReadStored();
    GameSettings::ApplyStored(stored);
    WindowSettings s = settingsFor(o);
    if (!o.windowSizeGiven) {
        s.fullscreen = stored.fullscreen;
        if (stored.resolution) {
            s.width = stored.resolution->width;
            s.height = stored.resolution->height;
        }
    }
    return s;
}

}  // namespace

int runWindow(GameApp& app, const Options& o) {
    Engine& e = app.engine();
    e.setDevice(std::make_unique<LinuxDevice>());
    if (o.mode != 0) {
        std::string why;
        if (!startLevel(e, o, why)) {
            std::fprintf(stderr, "dustline: %s\n", why.c_str());
            return 2;
        }
    } else {
        bool loaded = o.scene.empty() ? app.loadFirstScene() : e.scenes().loadNow(o.scene);
        if (!loaded && !o.scene.empty()) {
            std::fprintf(stderr, "dustline: there is no scene named '%s'\n", o.scene.c_str());
            return 2;
        }
    }
    HouseAdOverlay ads(app.localServices().ads());
    GameWindowOptions w;
    w.overlay = &ads;
    // Through the recorder, so a ride's resets are in its replay.
    w.resetOperation = "ReplayRecorder.ResetVehicle";
    w.backToTrackOperation = "ReplayRecorder.BackToTrack";
    w.pauseButtons = {"ResumeButton", "PauseButton"};
    w.rideFromInput = !o.autoplay;
    w.window = storedSettingsFor(o);
    // The result panel's "Watch replay": the ride plays in a viewer of its own while the game
    // waits on its panel, so the player's game is untouched and they come back to where they were.
    int watching = -1;
    w.beforeFrame = [&](int) {
        ReplayRecorder* rec = ReplayRecorder::active();
        std::filesystem::path file = rec ? rec->takeWatchRequest() : std::filesystem::path();
        if (replayWindowRunning(watching)) return;
        watching = -1;
        if (file.empty()) return;
        DisplayServices& d = Display::services();
        Resolution size = d.windowSize();
        watching = startReplayWindow(file, size.width, size.height, d.fullscreen());
    };
    w.frames = o.frames;
    w.screenshot = o.screenshot;
    // A screenshot is of a moment of game time, the same on a fast machine and a slow one.
    if (!o.screenshot.empty() || o.frames >= 0) w.fixedStep = 1.0 / o.fps;
    std::string message;
    int status = runGameWindow(e, w, &message);
    if (status != 0) std::fprintf(stderr, "dustline: %s\n", message.c_str());
    return status;
}

int runScriptWindow(const Options& o, const LaunchOptions& launch) {
    WindowView view;
    std::string message;
    if (!view.open(settingsFor(o), &message)) {
        std::fprintf(stderr, "dustline: %s\n", message.c_str());
        return 3;
    }
    script::ScriptSession session;
    std::unique_ptr<HouseAdOverlay> ads;
    session.prepare = [&](GameApp& app) {
        ads = std::make_unique<HouseAdOverlay>(app.localServices().ads());
        view.attach(app.engine(), ads.get());
    };
    int status = session.run(script::SessionOptions{o.script, launch, o.fps, scriptRideHooks()}, std::cout, std::cerr);
    if (!view.screenshot(o.screenshot, &message)) {
        std::fprintf(stderr, "dustline: %s\n", message.c_str());
        return status == 0 ? 3 : status;
    }
    return status;
}

}  // namespace dl
