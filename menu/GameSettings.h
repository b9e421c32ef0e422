// The settings panel beyond its audio controls: display (window or fullscreen, the window's size
// from the screen's list, vsync), graphics (quality, the arena's ghost), the riding controls (two
// keys for each action, gamepad on or off, steering sensitivity) and offline play, each on a page
// of its own with tabs.
// Every setting is applied the moment it changes and stored under its own preference key; a
// stored value that is not a setting is refused with a log line and the default is used.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Controls.h"
#include "platform/Display.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

// What the preference store holds, checked.
struct StoredSettings {
    bool fullscreen = false;
    std::optional<dl::Resolution> resolution;  // none stored: the window's own size
    bool vsync = true;
    dl::GraphicsQuality quality = dl::GraphicsQuality::High;
    dl::RideControls controls;
    bool offlinePlay = false;
    bool ghost = true;  // the arena shows the ghost of the ground's best run
};

class GameSettings : public dl::Component {
    DL_COMPONENT(GameSettings)
public:
    // Pages in tab order: audio, display, graphics, controls, online. The audio page is the audio
    // controls themselves; each other page is one object.
    std::vector<dl::Ref<dl::GameObject>> audioPage;
    std::vector<dl::Ref<dl::GameObject>> pages;  // display, graphics, controls, online
    std::vector<dl::Ref<dl::Image>> tabs;        // the open page's tab is lit
    dl::Ref<dl::Toggle> fullscreenToggle;
    dl::Ref<dl::Text> resolutionText;
    dl::Ref<dl::Toggle> vsyncToggle;
    std::vector<dl::Ref<dl::Image>> qualityButtons;  // low, medium, high
    dl::Ref<dl::Text> qualityText;
    std::vector<dl::Ref<dl::Text>> bindingTexts;  // action × 2 + slot
    dl::Ref<dl::Toggle> gamepadToggle;
    dl::Ref<dl::Slider> sensitivitySlider;
    dl::Ref<dl::Text> sensitivityText;
    dl::Ref<dl::Text> controlsMessage;
    dl::Ref<dl::Toggle> offlineToggle;
    dl::Ref<dl::Toggle> ghostToggle;
    int currentPage = 0;
    int waitingFor = -1;  // the binding (action × 2 + slot) waiting for its key; -1: none

    void ShowPage(int page);
    void OnFullscreenChanged(bool on);
    void OnClickResolution(int step);  // -1 a smaller size from the list, +1 a larger one
    void OnVsyncChanged(bool on);
    void OnClickQuality(int level);
    void OnClickRebind(int binding);
    void OnClickDefaultControls();
    void OnGamepadChanged(bool on);
    void OnSensitivityChanged(float value);
    void OnOfflinePlayChanged(bool on);
    void OnGhostChanged(bool on);

    void start() override;
    void update() override;

    // Reads every setting from the store, logging each refused value.
    static StoredSettings ReadStored();
    // Applies what needs no window of its own: vsync, graphics quality and the riding controls
    // (the window's size and mode are given to the window when it opens).
    static void ApplyStored(const StoredSettings& s);
    // "1920x1080"; nullopt for anything else.
    static std::optional<dl::Resolution> ParseResolution(const std::string& text);

private:
    void bind(int binding, dl::Key k);
    void showDisplay();
    void showQuality();
    void showControls();
    void say(const std::string& message);
    bool lastFullscreen_ = false;
};
