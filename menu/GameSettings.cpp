#include "menu/GameSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "ads/AdsManager.h"
#include "core/PrefKeys.h"
#include "platform/Debug.h"
#include "platform/Input.h"
#include "platform/Prefs.h"

DL_DESCRIBE(GameSettings, dl::Component) {
    d.field("audioPage", &GameSettings::audioPage)
        .field("pages", &GameSettings::pages)
        .field("tabs", &GameSettings::tabs)
        .field("fullscreenToggle", &GameSettings::fullscreenToggle)
        .field("resolutionText", &GameSettings::resolutionText)
        .field("vsyncToggle", &GameSettings::vsyncToggle)
        .field("qualityButtons", &GameSettings::qualityButtons)
        .field("qualityText", &GameSettings::qualityText)
        .field("bindingTexts", &GameSettings::bindingTexts)
        .field("gamepadToggle", &GameSettings::gamepadToggle)
        .field("sensitivitySlider", &GameSettings::sensitivitySlider)
        .field("sensitivityText", &GameSettings::sensitivityText)
        .field("controlsMessage", &GameSettings::controlsMessage)
        .field("offlineToggle", &GameSettings::offlineToggle)
        .field("ghostToggle", &GameSettings::ghostToggle)
        .field("currentPage", &GameSettings::currentPage)
        .field("waitingFor", &GameSettings::waitingFor)
        .op("ShowPage", &GameSettings::ShowPage)
        .op("OnFullscreenChanged", &GameSettings::OnFullscreenChanged)
        .op("OnClickResolution", &GameSettings::OnClickResolution)
        .op("OnVsyncChanged", &GameSettings::OnVsyncChanged)
        .op("OnClickQuality", &GameSettings::OnClickQuality)
        .op("OnClickRebind", &GameSettings::OnClickRebind)
        .op("OnClickDefaultControls", &GameSettings::OnClickDefaultControls)
        .op("OnGamepadChanged", &GameSettings::OnGamepadChanged)
        .op("OnSensitivityChanged", &GameSettings::OnSensitivityChanged)
        .op("OnOfflinePlayChanged", &GameSettings::OnOfflinePlayChanged)
        .op("OnGhostChanged", &GameSettings::OnGhostChanged);
}

namespace {

constexpr float kMinSensitivity = 0.5f, kMaxSensitivity = 2.0f;
// Indexed by the quality level, 0 to 2, so the order has to follow the values of
// dl::GraphicsQuality.
const char* const kQualityTexts[] = {
    "Shorter view, coarser ground, a quarter of the dust and spray",
    "Middle view distance, half of the dust and spray",
    "Full view distance, finest ground, every particle",
};
const dl::Color kLit{1, 0.72f, 0.2f, 1}, kUnlit{0.35f, 0.3f, 0.26f, 1};

void refuse(const char* key, const std::string& found, const std::string& fallback) {
    dl::Debug::warning(std::string("Setting \"") + key + "\" holds " + found + ", which it cannot be; using " + fallback);
}

// Reads the value by the type it was stored with, so a warning shows what is really there. Text
// appears in quotes, which tells the text "1" from the number 1.
std::string describeStored(const char* key) {
    switch (dl::Prefs::store().typeOf(key)) {
        case dl::PreferenceStore::Type::Int: return std::to_string(dl::Prefs::getInt(key));
        case dl::PreferenceStore::Type::Float: return prefs::formatF2(dl::Prefs::getFloat(key));
        case dl::PreferenceStore::Type::Text: return "\"" + dl::Prefs::getString(key) + "\"";
        default: return "nothing";
    }
}

// An absent key gives its default silently; a value other than the integers 0 and 1 gives the
// default with a warning. The key must be one that prefs::findKey() knows, since its entry is used
// directly.
bool readFlag(const char* key) {
    bool def = prefs::findKey(key)->absentValue != 0;
    if (!dl::Prefs::hasKey(key)) return def;
    if (dl::Prefs::store().typeOf(key) == dl::PreferenceStore::Type::Int) {
        int v = dl::Prefs::getInt(key);
        if (v == 0 || v == 1) return v == 1;
    }
    refuse(key, describeStored(key), std::string("the default ") + (def ? "1" : "0"));
    return def;
}

void setFlag(const char* key, bool on) {
    dl::Prefs::setInt(key, on ? 1 : 0);
    dl::Prefs::save();
}

std::string keyLabel(dl::Key k) { return k == dl::Key::None ? "\xE2\x80\x94" : dl::keyName(k); }

std::string sizeText(dl::Resolution r) { return std::to_string(r.width) + "x" + std::to_string(r.height); }

// Bindings are numbered action by action with two slots each: binding 5 is action 5 / 2 = 2, slot
// 5 % 2 = 1.
dl::RideAction actionOf(int binding) { return static_cast<dl::RideAction>(binding / dl::kKeysPerAction); }

// Keys that already do something of their own in a ride, so they cannot ride too: why, or null.
// C completes the level, so nitro on C would finish and pay it at the first boost.
const char* reservedKey(dl::Key k) {
    if (k == dl::Key::F11) return "F11 switches fullscreen: choose another key";
    if (k == dl::Key::C) return "C completes the level: choose another key";
    return nullptr;
}

}  // namespace

// ---- stored values -------------------------------------------------------------------------------

std::optional<dl::Resolution> GameSettings::ParseResolution(const std::string& t) {
    size_t x = t.find('x');
    if (x == std::string::npos) return std::nullopt;
    dl::Resolution r;
    auto a = std::from_chars(t.data(), t.data() + x, r.width);
    auto b = std::from_chars(t.data() + x + 1, t.data() + t.size(), r.height);
    // Each number has to fill its part completely. from_chars() stops at the first character it
    // cannot use, so without the pointer checks "12a0x720" would pass as 12 by 720.
    if (a.ec != std::errc{} || a.ptr != t.data() + x || b.ec != std::errc{} || b.ptr != t.data() + t.size()) return std::nullopt;
    // The lower limits also turn away zero and negative sizes, which parse as valid integers.
    if (r.width < 320 || r.height < 180 || r.width > 16384 || r.height > 16384) return std::nullopt;
    return r;
}

StoredSettings GameSettings::ReadStored() {
    StoredSettings s;
    s.fullscreen = readFlag(Keys::Fullscreen);
    s.vsync = readFlag(Keys::VSync);
    s.controls.gamepad = readFlag(Keys::Gamepad);
    s.offlinePlay = readFlag(Keys::OfflinePlay);
    s.ghost = readFlag(Keys::Ghost);

    if (dl::Prefs::hasKey(Keys::Resolution)) {
        auto r = dl::Prefs::store().typeOf(Keys::Resolution) == dl::PreferenceStore::Type::Text
                     ? ParseResolution(dl::Prefs::getString(Keys::Resolution))
                     : std::nullopt;
        if (r) s.resolution = r;
        else refuse(Keys::Resolution, describeStored(Keys::Resolution), "the window's own size");
    }

    if (dl::Prefs::hasKey(Keys::GraphicsQuality)) {
        int q = dl::Prefs::getInt(Keys::GraphicsQuality, -1);
        if (dl::Prefs::store().typeOf(Keys::GraphicsQuality) == dl::PreferenceStore::Type::Int && q >= 0 && q <= 2)
            s.quality = static_cast<dl::GraphicsQuality>(q);
        else
            refuse(Keys::GraphicsQuality, describeStored(Keys::GraphicsQuality), "the default 2 (High)");
    }

    if (dl::Prefs::hasKey(Keys::SteeringSensitivity)) {
        float v = dl::Prefs::getFloat(Keys::SteeringSensitivity, -1);
        if (dl::Prefs::store().typeOf(Keys::SteeringSensitivity) == dl::PreferenceStore::Type::Float && std::isfinite(v) &&
            v >= kMinSensitivity && v <= kMaxSensitivity)
            s.controls.steeringSensitivity = v;
        else
            refuse(Keys::SteeringSensitivity, describeStored(Keys::SteeringSensitivity), "the default 1.00");
    }

    for (size_t a = 0; a < dl::kRideActions; ++a)
        for (int slot = 0; slot < dl::kKeysPerAction; ++slot) {
            const char* key = Keys::KeyBindings[a][slot];
            if (!dl::Prefs::hasKey(key)) continue;
            std::string name = dl::Prefs::getString(key);
            dl::Key k = name == "None" ? dl::Key::None : dl::keyFromName(name);
            bool text = dl::Prefs::store().typeOf(key) == dl::PreferenceStore::Type::Text;
            if (!text || (k == dl::Key::None && name != "None") || reservedKey(k))
                refuse(key, describeStored(key), std::string("the default ") + keyLabel(s.controls.keys[a][static_cast<size_t>(slot)]));
            else
                s.controls.keys[a][static_cast<size_t>(slot)] = k;
        }
    // Keys that each make sense but ride two actions at once, or an action left with no key,
    // cannot come from the panel: the whole set goes back to the defaults.
    std::vector<dl::Key> seen;
    bool clash = false;
    for (const auto& pair : s.controls.keys) {
        if (pair[0] == dl::Key::None && pair[1] == dl::Key::None) clash = true;
        for (dl::Key k : pair) {
            if (k == dl::Key::None) continue;
            if (std::find(seen.begin(), seen.end(), k) != seen.end()) clash = true;
            seen.push_back(k);
        }
    }
    if (clash) {
        dl::Debug::warning("The stored key bindings give one key two actions or an action none; using the default keys");
        s.controls.keys = dl::RideControls::defaultKeys();
    }
    return s;
}

// Covers vsync, quality and the controls only. Resolution and fullscreen are not applied here, and
// start() hands offline play to the ads manager itself.
void GameSettings::ApplyStored(const StoredSettings& s) {
    dl::DisplayServices& d = dl::Display::services();
    d.vsync = s.vsync;
    d.quality = s.quality;
    dl::RideControls& c = dl::Controls::current();
    c.keys = s.controls.keys;
    c.gamepad = s.controls.gamepad;
    c.steeringSensitivity = s.controls.steeringSensitivity;
}

// ---- the panel ------------------------------------------------------------------------------------

void GameSettings::start() {
    StoredSettings s = ReadStored();
    ApplyStored(s);
    if (AdsManager* ads = AdsManager::Instance.get()) ads->SetOfflinePlay(s.offlinePlay);

    dl::Ref<GameSettings> self(this);
    // Sets the toggle silently and subscribes afterwards, so filling the panel neither runs a
    // handler nor writes a preference. The inner lambda copies self and op because it outlives
    // start(), whose locals the outer one refers to.
    auto hook = [&](dl::Ref<dl::Toggle>& t, bool value, void (GameSettings::*op)(bool)) {
        if (!t) return;
        t->setIsOnWithoutNotify(value);
        t->onValueChanged.subscribe([self, op](bool on) { if (self) (self.get()->*op)(on); });
    };
    dl::DisplayServices& d = dl::Display::services();
    // The window's actual state is shown, not the stored flag, and it becomes the reference that
    // update() compares with.
    lastFullscreen_ = d.fullscreen();
    hook(fullscreenToggle, lastFullscreen_, &GameSettings::OnFullscreenChanged);
    hook(vsyncToggle, d.vsync, &GameSettings::OnVsyncChanged);
    hook(gamepadToggle, s.controls.gamepad, &GameSettings::OnGamepadChanged);
    hook(offlineToggle, s.offlinePlay, &GameSettings::OnOfflinePlayChanged);
    hook(ghostToggle, s.ghost, &GameSettings::OnGhostChanged);
    if (auto* sl = sensitivitySlider.get()) {
        // The limits are set before the value, so the slider already has the range against which
        // the sensitivity was checked.
        sl->minValue = kMinSensitivity;
        sl->maxValue = kMaxSensitivity;
        sl->setValueWithoutNotify(s.controls.steeringSensitivity);
        sl->onValueChanged.subscribe([self](float v) { if (self) self->OnSensitivityChanged(v); });
    }
    showDisplay();
    showQuality();
    showControls();
    say("");
    ShowPage(0);
}

void GameSettings::update() {
    // F11 switches the window itself: the setting follows it.
    bool full = dl::Display::services().fullscreen();
    if (full != lastFullscreen_) {
        lastFullscreen_ = full;
        if (fullscreenToggle) fullscreenToggle->setIsOnWithoutNotify(full);
        setFlag(Keys::Fullscreen, full);
        showDisplay();
    }
    // Offline play can be turned on from the no-internet panel too: the toggle follows it.
    if (AdsManager* ads = AdsManager::Instance.get())
        if (offlineToggle && offlineToggle->isOn() != ads->offlinePlay) offlineToggle->setIsOnWithoutNotify(ads->offlinePlay);
    if (waitingFor < 0) return;
    dl::RideControls& c = dl::Controls::current();
    dl::Key k = dl::Key::None;
    if (c.windowFeedsCapture) {
        k = c.capturedKey;
        c.capturedKey = dl::Key::None;
    } else {
        for (int i = 1; i < static_cast<int>(dl::Key::Count) && k == dl::Key::None; ++i)
            if (dl::Input::getKeyDown(static_cast<dl::Key>(i))) k = static_cast<dl::Key>(i);
    }
    if (k == dl::Key::None) return;
    int binding = waitingFor;
    if (const char* why = reservedKey(k)) {
        say(why);
        return;
    }
    waitingFor = -1;
    c.capturingKey = false;
    if (k == dl::Key::Escape) say("");
    else bind(binding, k);
    showControls();
}

void GameSettings::ShowPage(int page) {
    // A page equal to pages.size() is valid, because page 0 is the audio page and is not part of
    // that list.
    if (page < 0 || page > static_cast<int>(pages.size())) return;
    currentPage = page;
    for (auto& g : audioPage)
        if (g) g->setActive(page == 0);
    // The list is shifted by one against the page numbers: page 3 shows pages[2]. The tabs below
    // include the audio page and match the number directly.
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]) pages[i]->setActive(static_cast<int>(i) + 1 == page);
    for (size_t i = 0; i < tabs.size(); ++i)
        if (tabs[i]) tabs[i]->color = static_cast<int>(i) == page ? kLit : kUnlit;
    // Leaving the controls page gives up a rebind still waiting for its key.
    if (waitingFor >= 0 && page != 3) {
        waitingFor = -1;
        dl::Controls::current().capturingKey = false;
        showControls();
    }
}

// ---- display and graphics --------------------------------------------------------------------------

void GameSettings::showDisplay() {
    dl::DisplayServices& d = dl::Display::services();
    if (auto* t = resolutionText.get()) t->text = sizeText(d.windowSize());
}

void GameSettings::OnFullscreenChanged(bool on) {
    dl::Display::services().setFullscreen(on);
    // Read back from the window so that update() does not take this switch for one made with F11
    // and handle it again.
    lastFullscreen_ = dl::Display::services().fullscreen();
    setFlag(Keys::Fullscreen, on);
    showDisplay();
}

void GameSettings::OnClickResolution(int step) {
    dl::DisplayServices& d = dl::Display::services();
    std::vector<dl::Resolution> list = d.resolutions();  // largest first
    if (list.empty() || step == 0) return;
    dl::Resolution now = d.windowSize();
    auto area = [](dl::Resolution r) { return static_cast<long>(r.width) * r.height; };
    // The next size of the list up or down from the window's, which need not be on the list.
    std::optional<dl::Resolution> pick;
    // Only the sign of step matters. The list runs from large to small, so going up walks it
    // backwards and takes the first size with more area. With 1920x1080 and 1280x720 listed and a
    // window of 1600x900, up picks the former and down the latter.
    if (step > 0) {
        for (auto it = list.rbegin(); it != list.rend() && !pick; ++it)
            if (area(*it) > area(now)) pick = *it;
    } else {
        for (auto it = list.begin(); it != list.end() && !pick; ++it)
            if (area(*it) < area(now)) pick = *it;
    }
    // At the end of the list there is nothing further to pick, so the window and the stored size
    // stay as they are.
    if (!pick) return;
    d.setWindowSize(*pick);
    dl::Prefs::setString(Keys::Resolution, sizeText(*pick));
    dl::Prefs::save();
    showDisplay();
}

void GameSettings::OnVsyncChanged(bool on) {
    dl::Display::services().vsync = on;
    setFlag(Keys::VSync, on);
}

void GameSettings::showQuality() {
    int q = static_cast<int>(dl::Display::services().quality);
    for (size_t i = 0; i < qualityButtons.size(); ++i)
        if (qualityButtons[i]) qualityButtons[i]->color = static_cast<int>(i) == q ? kLit : kUnlit;
    if (auto* t = qualityText.get()) t->text = kQualityTexts[q];
}

void GameSettings::OnClickQuality(int level) {
    // Beyond refusing bad input, this keeps showQuality() within the three entries of
    // kQualityTexts.
    if (level < 0 || level > 2) return;
    dl::Display::services().quality = static_cast<dl::GraphicsQuality>(level);
    dl::Prefs::setInt(Keys::GraphicsQuality, level);
    dl::Prefs::save();
    showQuality();
}

// ---- controls -------------------------------------------------------------------------------------

void GameSettings::showControls() {
    const dl::RideControls& c = dl::Controls::current();
    // Bounded by both the widgets and the bindings, so a shorter or longer list of texts does no
    // harm.
    for (size_t i = 0; i < bindingTexts.size() && i < dl::kRideActions * dl::kKeysPerAction; ++i) {
        dl::Text* t = bindingTexts[i].get();
        if (!t) continue;
        int b = static_cast<int>(i);
        t->text = b == waitingFor ? "Press" : keyLabel(c.key(actionOf(b), b % dl::kKeysPerAction));
    }
    if (auto* t = sensitivityText.get()) t->text = prefs::formatF2(c.steeringSensitivity);
}

void GameSettings::say(const std::string& message) {
    if (auto* t = controlsMessage.get()) t->text = message;
}

void GameSettings::OnClickRebind(int binding) {
    // A click on the slot already waiting changes nothing; a click on another slot moves the wait
    // there.
    if (binding < 0 || binding >= static_cast<int>(dl::kRideActions) * dl::kKeysPerAction || binding == waitingFor) return;
    waitingFor = binding;
    dl::RideControls& c = dl::Controls::current();
    c.capturingKey = true;
    // Drops a key captured earlier, which would otherwise be taken as the answer to this request.
    c.capturedKey = dl::Key::None;
    say(std::string("Press a key for ") + dl::rideActionLabel(actionOf(binding)) + " (Esc keeps the old one)");
    showControls();
}

// A key that another action has swaps over to it; a swap that would leave that action with no key
// at all is refused.
void GameSettings::bind(int binding, dl::Key k) {
    dl::RideControls& c = dl::Controls::current();
    dl::RideAction a = actionOf(binding);
    int slot = binding % dl::kKeysPerAction;
    dl::Key old = c.key(a, slot);
    // Pressing the key that the slot already has is no change, so nothing is written.
    if (old == k) {
        say("");
        return;
    }
    for (size_t oa = 0; oa < dl::kRideActions; ++oa)
        for (int os = 0; os < dl::kKeysPerAction; ++os) {
            auto other = static_cast<dl::RideAction>(oa);
            // The search ends at the first other slot holding the key. It relies on a key being
            // bound only once, which ReadStored() checks and the swap below preserves.
            if (c.key(other, os) != k || (other == a && os == slot)) continue;
            dl::Key otherKey = c.key(other, 1 - os);
            // The index 1 - os is the second slot of the pair. The swap is refused when it would
            // hand over an empty slot to an action whose second slot is empty too. Within one
            // action the key merely changes slots, so that case is allowed.
            if (old == dl::Key::None && otherKey == dl::Key::None && other != a) {
                say(std::string(dl::keyName(k)) + " is the only key for " + dl::rideActionLabel(other) + ": not changed");
                return;
            }
            // If this slot had A and the new key B belongs to another action, that action now gets
            // A. Both sides are written before the single save(), so the saved set does not hold B
            // twice, which ReadStored() would answer by resetting all keys.
            c.key(other, os) = old;
            dl::Prefs::setString(Keys::KeyBindings[oa][os], old == dl::Key::None ? "None" : dl::keyName(old));
            if (other == a) say("");
            else say(std::string(dl::keyName(k)) + " was on " + dl::rideActionLabel(other) + ", which now has " + keyLabel(old));
            c.key(a, slot) = k;
            dl::Prefs::setString(Keys::KeyBindings[static_cast<size_t>(a)][slot], dl::keyName(k));
            dl::Prefs::save();
            return;
        }
    c.key(a, slot) = k;
    dl::Prefs::setString(Keys::KeyBindings[static_cast<size_t>(a)][slot], dl::keyName(k));
    dl::Prefs::save();
    say("");
}

void GameSettings::OnClickDefaultControls() {
    dl::RideControls& c = dl::Controls::current();
    c.keys = dl::RideControls::defaultKeys();
    for (size_t a = 0; a < dl::kRideActions; ++a)
        for (int slot = 0; slot < dl::kKeysPerAction; ++slot) {
            dl::Key k = c.keys[a][static_cast<size_t>(slot)];
            // An empty slot is written as "None", the name that ReadStored() accepts for a slot
            // without a key.
            dl::Prefs::setString(Keys::KeyBindings[a][slot], k == dl::Key::None ? "None" : dl::keyName(k));
        }
    dl::Prefs::save();
    // Ends a rebind in progress, so the next key press does not overwrite one of the restored
    // keys.
    waitingFor = -1;
    c.capturingKey = false;
    say("The default keys are back");
    showControls();
}

void GameSettings::OnGamepadChanged(bool on) {
    dl::Controls::current().gamepad = on;
    setFlag(Keys::Gamepad, on);
}

void GameSettings::OnSensitivityChanged(float value) {
    // Clamped to the same range that ReadStored() accepts, so a saved value is not refused when it
    // is read again.
    float v = std::clamp(value, kMinSensitivity, kMaxSensitivity);
    dl::Controls::current().steeringSensitivity = v;
    dl::Prefs::setFloat(Keys::SteeringSensitivity, v);
    dl::Prefs::save();
    showControls();
}

void GameSettings::OnOfflinePlayChanged(bool on) {
    // Sets the toggle as well, so it is right even when the call did not come from it; doing so
    // without notifying keeps the handler from calling itself.
    if (auto* t = offlineToggle.get()) t->setIsOnWithoutNotify(on);
    setFlag(Keys::OfflinePlay, on);
    if (AdsManager* ads = AdsManager::Instance.get()) ads->SetOfflinePlay(on);
}

void GameSettings::OnGhostChanged(bool on) {
    // Follows the same pattern as offline play, but only the preference is written here and no
    // live service is told.
    if (auto* t = ghostToggle.get()) t->setIsOnWithoutNotify(on);
    setFlag(Keys::Ghost, on);
}
