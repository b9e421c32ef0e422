// The one ads coordinator of the running game. It lives on an object that survives every scene
// load, holds the three ad services, the remote documents and the panels they share, starts the
// ads SDK when the documents arrive, runs the consent step, watches connectivity and handles the
// player leaving and returning to the app.
#pragma once
#include <string>

#include "ads/RootConfig.h"
#include "ads/RootReview.h"
#include "platform/Component.h"
#include "platform/GameObject.h"

class FirebaseInitialize;
class ConsentController;
class BannerManager;
class InterstitialManager;
class RewardedManager;

class AdsManager : public dl::Component {
    DL_COMPONENT(AdsManager)
public:
    dl::Ref<FirebaseInitialize> firebaseInitialize;
    dl::Ref<ConsentController> _consentController;
    RootConfig configData;
    RootReview reviewData;
    std::string PlayerPref_Level_Complete = "Level";
    bool appShowingAd = false;
    bool consent = false;
    bool stopInter = false;
    bool noInternet = false;
    float currentTimescale = 0;
    dl::Ref<dl::GameObject> rewardedRequestPanel;
    dl::Ref<dl::GameObject> rewardedRequestTimeoutPanel;
    dl::Ref<dl::GameObject> interstitialScreen;
    dl::Ref<dl::GameObject> welcomePanel;
    dl::Ref<dl::GameObject> welcomeBackAd;
    bool configDataFetched = false;
    dl::Ref<BannerManager> bannerManager;
    dl::Ref<InterstitialManager> interstitialManager;
    dl::Ref<RewardedManager> rewardedManager;
    static dl::Ref<AdsManager> Instance;
    dl::Ref<dl::GameObject> ResoponseWaitPopUp;
    dl::Ref<dl::GameObject> RetryPanel;

    void UpdateRemote(RootConfig configData, RootReview reviewData);
    void WelcomeBack();
    void CheckInternetAgain();
    // Offline play, from the settings: on, the connectivity watch stops (and does not start);
    // off, it runs again unless the game was started without one (--offline).
    void SetOfflinePlay(bool on);
    bool offlinePlay = false;
    // The no-internet panel's way on without a connection: offline play turned on and stored, as
    // in the settings, and the panel closed with the game running again as a successful retry leaves it.
    void PlayOffline();

    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;

private:
    dl::Routine connectivityWatch();
    dl::Routine retryConnection();
    dl::Routine holdInterstitialsAfterReturn();
    dl::Routine welcomeBackAgain();
    void onAdsStarted();
    void startWatch();
    dl::RoutineId watch_ = 0;
    dl::RoutineId retry_ = 0;
    bool watching_ = false;
};
