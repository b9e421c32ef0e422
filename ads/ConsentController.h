// Gathers the player's consent for personalised ads once the ads SDK has started, holds the game
// still while consent is required, then hands the splash over: the loading bar restarts with the
// ads document's duration and the splash interstitial is asked for 1.5 seconds of real time later.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/Component.h"

class LoadingSplash;

class ConsentController : public dl::Component {
    DL_COMPONENT(ConsentController)
public:
    // Receives an error text, or nothing on success.
    using Completion = std::function<void(std::optional<std::string> error)>;

    dl::Ref<LoadingSplash> splashLoader;
    bool shown = false;
    bool gathered = false;
    bool isInitializing = false;

    void GatherConsent(Completion onComplete);
    void ShowPrivacyOptionsForm(Completion onComplete);
    void RestartLoad();
    // Scene-bindable form of ShowPrivacyOptionsForm for a privacy control.
    void OnClickPrivacyOptions();

    // The watch runs after every frame tick.
    void lateUpdate() override;

private:
    dl::Routine requestSplashLater();
};
