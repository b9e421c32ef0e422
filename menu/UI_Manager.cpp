#include "menu/UI_Manager.h"

#include "ads/AdPlacements.h"
#include "ads/AdsManager.h"
#include "ads/BannerManager.h"
#include "ads/RewardedManager.h"
#include "core/FirebaseInit.h"
#include "core/PrefKeys.h"
#include "menu/CountdownPanel.h"
#include "menu/WebAddress.h"
#include "platform/Debug.h"
#include "platform/Device.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"

GameModes UI_Manager::Mode = RaceMode;
#ifdef DL_HOMEPAGE
std::string UI_Manager::homepage = DL_HOMEPAGE;
#else
std::string UI_Manager::homepage;
#endif

DL_DESCRIBE(UI_Manager, dl::Component) {
    d.field("All_Panel", &UI_Manager::All_Panel)
        .field("Menu_Panel", &UI_Manager::Menu_Panel)
        .field("Bike_Select", &UI_Manager::Bike_Select)
        .field("Setting_Panel", &UI_Manager::Setting_Panel)
        .field("Exit_Panel", &UI_Manager::Exit_Panel)
        .field("Reward_Canvas", &UI_Manager::Reward_Canvas)
        .field("PlayerName_Panel", &UI_Manager::PlayerName_Panel)
        .field("playerName", &UI_Manager::playerName)
        .field("nameIndicator", &UI_Manager::nameIndicator)
        .field("Coins", &UI_Manager::Coins)
        .field("Coin_Text", &UI_Manager::Coin_Text)
        .staticField("Mode", &UI_Manager::Mode)
        .field("m_ProfileNameText", &UI_Manager::m_ProfileNameText)
        .field("DisplayRewardPanel", &UI_Manager::DisplayRewardPanel)
        .field("m_BestTimeText", &UI_Manager::m_BestTimeText)
        .field("m_MaterialArenaGround", &UI_Manager::m_MaterialArenaGround)
        .field("m_TexArenaGround", &UI_Manager::m_TexArenaGround)
        .field("m_ArenaGroundChosen", &UI_Manager::m_ArenaGroundChosen)
        .field("privacyPolicyUrl", &UI_Manager::privacyPolicyUrl)
        .field("developerPageUrl", &UI_Manager::developerPageUrl)
        .field("storePageUrl", &UI_Manager::storePageUrl)
        .field("moreGamesButton", &UI_Manager::moreGamesButton)
        .field("rateUsButton", &UI_Manager::rateUsButton)
        .op("OnClickLogin", &UI_Manager::OnClickLogin)
        .op("OnClickGuest", &UI_Manager::OnClickGuest)
        .op("OnClickProfile", &UI_Manager::OnClickProfile)
        .op("OnClickProfileClose", &UI_Manager::OnClickProfileClose)
        .op("OnClickSetting", &UI_Manager::OnClickSetting)
        .op("OnClickSave", &UI_Manager::OnClickSave)
        .op("OnClickExit", &UI_Manager::OnClickExit)
        .op("OnClickNo", &UI_Manager::OnClickNo)
        .op("OnClickYes", &UI_Manager::OnClickYes)
        .op("OnClickBack", &UI_Manager::OnClickBack)
        .op("OnClickPlay", &UI_Manager::OnClickPlay)
        .op("OnClickDailyReward", &UI_Manager::OnClickDailyReward)
        .op("OnClickPrivacy", &UI_Manager::OnClickPrivacy)
        .op("OnClickMore", &UI_Manager::OnClickMore)
        .op("OnClickRateUs", &UI_Manager::OnClickRateUs)
        .op("CurrentAmount", &UI_Manager::CurrentAmount)
        .op("SwitchMode", &UI_Manager::SwitchMode)
        .op("ArenaMode", &UI_Manager::ArenaMode)
        .op("Delay", &UI_Manager::Delay)
        .op("WatchAdToDoubleReward", &UI_Manager::WatchAdToDoubleReward)
        .op("DoubleReward", &UI_Manager::DoubleReward)
        .op("DoubleRewardedGranted", &UI_Manager::DoubleRewardedGranted)
        .op("WatchAdToWinCoins", &UI_Manager::WatchAdToWinCoins)
        .op("CoinsGranted", &UI_Manager::CoinsGranted);
}

namespace {
// Panels not assigned in the scene are skipped, so handlers can switch them without checking.
void setActive(const dl::Ref<dl::GameObject>& g, bool on) {
    if (auto* o = g.get()) o->setActive(on);
}
}  // namespace

// ---- engine steps ------------------------------------------------------------------------------

void UI_Manager::awake() {
    // A new install, or a start after quitting through the exit panel, asks for the profile name;
    // so does one whose earlier first start was left before any name was given.
    if (!dl::Prefs::hasKey(Keys::FirstTime) || prefs::getInt(Keys::FirstTime) == 1 || prefs::getString(Keys::PlayerName).empty()) {
        dl::Prefs::setInt(Keys::FirstTime, 0);
        setActive(PlayerName_Panel, true);
        setActive(Menu_Panel, false);
    } else {
        setActive(Menu_Panel, true);
        std::string name = prefs::getString(Keys::PlayerName);
        if (auto* f = playerName.get()) f->setText(name);
        if (auto* t = m_ProfileNameText.get()) t->text = name;
    }
    if (auto* f = playerName.get()) f->characterLimit = kNameLength;
}

void UI_Manager::start() {
    showCoins();
    switch (dl::Device::qualityLevel()) {
        case 0: dl::Device::setTargetFrameRate(20); break;
        case 1: dl::Device::setTargetFrameRate(30); break;
        case 2: dl::Device::setTargetFrameRate(45); break;
        case 3: dl::Device::setTargetFrameRate(60); break;
        default: break;
    }
    FirebaseInit::FirebaseLogEvent("menu_screen");
    showBestTimes();
    showChosenGround();
    showLinks();
    if (AdsManager* ads = AdsManager::Instance.get())
        if (BannerManager* banners = ads->bannerManager.get()) banners->RequestBannerAd();
}

// The total is read again each frame, so coins credited by a reward or another panel appear
// without anyone telling the menu.
void UI_Manager::update() { showCoins(); }

void UI_Manager::showCoins() {
    Coins = prefs::getInt(Keys::Coin);
    if (auto* t = Coin_Text.get()) t->text = std::to_string(Coins);
}

// Writes one best time per ground, up to three. A stored arena outside 0 to 2 leaves the texts as
// they are, and a shorter text list ends the loop early: with two texts, only grounds 0 and 1 are
// written.
void UI_Manager::showBestTimes() {
    int arena = prefs::getInt(Keys::Arena);
    if (arena < 0 || arena > 2) return;
    for (int env = 0; env < 3; ++env) {
        if (static_cast<size_t>(env) >= m_BestTimeText.size()) break;
        if (auto* t = m_BestTimeText[static_cast<size_t>(env)].get())
            t->text = "Best Time: " + prefs::formatBestTime(prefs::getFloat(prefs::bestTimeKey(env)));
    }
}

void UI_Manager::showChosenGround() {
    // A ground never chosen reads as Green, the course the race scene then rides.
    int arena = prefs::getInt(Keys::Arena);
    for (size_t env = 0; env < m_ArenaGroundChosen.size(); ++env) setActive(m_ArenaGroundChosen[env], static_cast<int>(env) == arena);
}

void UI_Manager::showStoredName() {
    if (auto* t = m_ProfileNameText.get()) t->text = prefs::getString(Keys::PlayerName);
}

// Positions in All_Panel are fixed by the scene, and SwitchMode relies on 4, 6 and 7. An index
// past the end is ignored.
void UI_Manager::showPanel(size_t index, bool on) {
    if (index < All_Panel.size()) setActive(All_Panel[index], on);
}

// ---- profile ---------------------------------------------------------------------------------

void UI_Manager::OnClickLogin() {
    // A missing input field counts as an empty name.
    std::string typed = playerName ? playerName->text() : std::string{};
    if (typed.empty()) {
        // An empty name stores "Player" but keeps the panel open with the indicator lit, so the
        // player can still type one. Closing the panel instead keeps "Player".
        dl::Prefs::setString(Keys::PlayerName, "Player");
        showStoredName();
        setActive(nameIndicator, true);
        invoke(2, [this] { Delay(); });
        return;
    }
    // Whole characters, so an accented name is never cut inside a letter.
    dl::Prefs::setString(Keys::PlayerName, dl::utf8Prefix(typed, kNameLength));
    setActive(PlayerName_Panel, false);
    setActive(Menu_Panel, true);
    showStoredName();
}

// Replaces any name stored before, whatever the input field holds.
void UI_Manager::OnClickGuest() {
    dl::Prefs::setString(Keys::PlayerName, "Guest");
    setActive(PlayerName_Panel, false);
    setActive(Menu_Panel, true);
    showStoredName();
}

void UI_Manager::OnClickProfile() {
    setActive(PlayerName_Panel, true);
    setActive(Menu_Panel, false);
}

// Closing does not store what was typed; the menu shows the last stored name.
void UI_Manager::OnClickProfileClose() {
    setActive(PlayerName_Panel, false);
    setActive(Menu_Panel, true);
    showStoredName();
}

void UI_Manager::Delay() { setActive(nameIndicator, false); }

// ---- panels ----------------------------------------------------------------------------------

void UI_Manager::OnClickSetting() {
    setActive(Setting_Panel, true);
    setActive(Menu_Panel, false);
}

// Only switches panels: the volume, mute and other settings are stored as they change, so there is
// nothing left to write here.
void UI_Manager::OnClickSave() {
    setActive(Setting_Panel, false);
    setActive(Menu_Panel, true);
}

void UI_Manager::OnClickExit() {
    setActive(Menu_Panel, false);
    setActive(Exit_Panel, true);
}

void UI_Manager::OnClickNo() {
    setActive(Menu_Panel, true);
    setActive(Exit_Panel, false);
}

void UI_Manager::OnClickYes() {
    // The next start asks for the profile name again.
    dl::Prefs::setInt(Keys::FirstTime, 1);
    dl::Device::quit();
}

// The menu is activated last, so it ends up visible even if All_Panel contains it.
void UI_Manager::OnClickBack() {
    for (auto& p : All_Panel) setActive(p, false);
    setActive(Menu_Panel, true);
}

void UI_Manager::OnClickPlay() {
    setActive(Menu_Panel, false);
    setActive(Bike_Select, true);
    FirebaseInit::FirebaseLogEvent("play_btn_click");
}

void UI_Manager::OnClickDailyReward() {
    setActive(Reward_Canvas, true);
    setActive(Menu_Panel, false);
}

void UI_Manager::OnClickPrivacy() { dl::Device::openUrl(privacyPolicyUrl); }

std::string UI_Manager::linkAddress(const std::string& configured) const {
    if (isRealWebAddress(configured)) return configured;
    return isRealWebAddress(homepage) ? homepage : std::string{};
}

void UI_Manager::showLinks() {
    setActive(moreGamesButton, !linkAddress(developerPageUrl).empty());
    setActive(rateUsButton, !linkAddress(storePageUrl).empty());
}

void UI_Manager::OnClickMore() {
    std::string url = linkAddress(developerPageUrl);
    if (url.empty()) dl::Debug::log("More games: no web address configured");
    else dl::Device::openUrl(url);
}

void UI_Manager::OnClickRateUs() {
    std::string url = linkAddress(storePageUrl);
    if (url.empty()) dl::Debug::log("Rate us: no web address configured");
    else dl::Device::openUrl(url);
}

// Refreshes the text straight from the store and leaves the Coins field to showCoins.
void UI_Manager::CurrentAmount() {
    if (auto* t = Coin_Text.get()) t->text = std::to_string(prefs::getInt(Keys::Coin));
}

// ---- mode and arena --------------------------------------------------------------------------

void UI_Manager::SwitchMode(int ModeNumber) {
    dl::Prefs::setInt(Keys::GameMode, ModeNumber);
    if (const prefs::ModeInfo* m = prefs::modeByNumber(ModeNumber)) {
        Mode = m->mode;
        FirebaseInit::FirebaseLogEvent(std::string(m->word) + "_mode");
        // Arena mode has its own panel of grounds; the others share the level list.
        showPanel(Mode == ::ArenaMode ? 7 : 4, true);
        showPanel(6, false);
    }
    // enumName may return null, and adding a null pointer to a string is undefined, so an empty
    // text stands in. For an unknown number this logs the mode still in force.
    const char* name = dl::typeOf<GameModes>()->enumName(Mode);
    Logger::Log(std::string("game mode") + (name ? name : ""));
}

void UI_Manager::ArenaMode(int env) {
    if (env < 0 || static_cast<size_t>(env) >= m_TexArenaGround.size()) {
        dl::Debug::warning("UI_Manager.ArenaMode: no ground texture for environment " + std::to_string(env));
        return;
    }
    // The material is shared with the race scene's arena, so the choice shows there too.
    if (!m_MaterialArenaGround.empty())
        if (auto material = dl::Materials::shared(m_MaterialArenaGround)) material->mainTexture = m_TexArenaGround[static_cast<size_t>(env)];
    dl::Prefs::setInt(Keys::Arena, env);
    showChosenGround();
}

// ---- rewards ---------------------------------------------------------------------------------

void UI_Manager::WatchAdToDoubleReward() {
    // Without an ads manager or its rewarded part, the press does nothing and no coins are given.
    AdsManager* ads = AdsManager::Instance.get();
    RewardedManager* rewarded = ads ? ads->rewardedManager.get() : nullptr;
    if (!rewarded) return;
    // The callback can run after the menu is gone, so it holds a Ref and tests it before paying.
    dl::Ref<UI_Manager> self(this);
    rewarded->RequestRewarded([self] { if (self) self->DoubleReward(); }, RewardedPlacements::Rewarded_Daily_Reward_Double);
}

void UI_Manager::DoubleReward() { DoubleRewardedGranted(); }

// Credits the amount stored under CurrentReward and saves before touching the panel, so the
// payment does not depend on a panel being assigned. The panel is then hidden along with its
// button, ending the offer.
void UI_Manager::DoubleRewardedGranted() {
    prefs::creditCoins(prefs::getInt(Keys::CurrentReward));
    dl::Prefs::save();
    if (CountdownPanel* c = DisplayRewardPanel.get()) {
        c->setEnabled(false);
        c->gameObject().setActive(false);
    }
}

// Works like WatchAdToDoubleReward but asks for another placement and pays a fixed sum through
// CoinsGranted.
void UI_Manager::WatchAdToWinCoins() {
    AdsManager* ads = AdsManager::Instance.get();
    RewardedManager* rewarded = ads ? ads->rewardedManager.get() : nullptr;
    if (!rewarded) return;
    dl::Ref<UI_Manager> self(this);
    rewarded->RequestRewarded([self] { if (self) self->CoinsGranted(); }, RewardedPlacements::Rewarded_Free_Money_Garage);
}

// The amount is fixed here and does not depend on the ad; saving at once keeps it if the game
// closes next.
void UI_Manager::CoinsGranted() {
    prefs::creditCoins(250);
    dl::Prefs::save();
}
