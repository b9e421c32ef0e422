// The menu scene's controller: the first-run profile name, the coin display, the switching of the
// menu's panels, the chosen game mode and arena ground, the arena best times, the frame-rate target,
// the links, the banner request and the menu's rewarded-ad rewards.
#pragma once
#include <string>
#include <vector>

#include "core/GameModes.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

class CountdownPanel;

class UI_Manager : public dl::Component {
    DL_COMPONENT(UI_Manager)
public:
    // Back hides every entry; the mode switch shows 4 (level list) or 7 (arena) and hides 6 (mode picker).
    std::vector<dl::Ref<dl::GameObject>> All_Panel;
    dl::Ref<dl::GameObject> Menu_Panel;
    dl::Ref<dl::GameObject> Bike_Select;
    dl::Ref<dl::GameObject> Setting_Panel;
    dl::Ref<dl::GameObject> Exit_Panel;
    dl::Ref<dl::GameObject> Reward_Canvas;
    dl::Ref<dl::GameObject> PlayerName_Panel;
    dl::Ref<dl::InputField> playerName;
    dl::Ref<dl::GameObject> nameIndicator;
    int32_t Coins = 0;
    dl::Ref<dl::Text> Coin_Text;
    // The mode chosen in the menu; it lives as long as the app, across scenes.
    static GameModes Mode;
    dl::Ref<dl::Text> m_ProfileNameText;
    dl::Ref<CountdownPanel> DisplayRewardPanel;
    // Green, Snow, Desert.
    std::vector<dl::Ref<dl::Text>> m_BestTimeText;
    // The shared material of the arena ground (by name) and one ground texture per environment.
    std::string m_MaterialArenaGround;
    std::vector<std::string> m_TexArenaGround;
    // One mark per ground on the arena panel, shown on the chosen one only.
    std::vector<dl::Ref<dl::GameObject>> m_ArenaGroundChosen;
    // The link settings. MORE GAMES and RATE US fall back on the project's own address, and a
    // link with no real address to open is not shown at all.
    std::string privacyPolicyUrl;
    std::string developerPageUrl;
    std::string storePageUrl;
    dl::Ref<dl::GameObject> moreGamesButton;
    dl::Ref<dl::GameObject> rateUsButton;
    // The project's web address the build was configured with (-DDL_HOMEPAGE).
    static std::string homepage;

    static constexpr int kNameLength = 10;

    void OnClickLogin();
    void OnClickGuest();
    void OnClickProfile();
    void OnClickProfileClose();
    void OnClickSetting();
    void OnClickSave();
    void OnClickExit();
    void OnClickNo();
    void OnClickYes();
    void OnClickBack();
    void OnClickPlay();
    void OnClickDailyReward();
    void OnClickPrivacy();
    void OnClickMore();
    void OnClickRateUs();
    void CurrentAmount();
    void SwitchMode(int ModeNumber);
    void ArenaMode(int env);
    void Delay();

    void WatchAdToDoubleReward();
    void DoubleReward();
    void DoubleRewardedGranted();
    void WatchAdToWinCoins();
    void CoinsGranted();

    void awake() override;
    void start() override;
    void update() override;

private:
    void showCoins();
    void showBestTimes();
    void showChosenGround();
    void showStoredName();
    void showLinks();
    // The address a link opens: its own when real, else the project's when real, else none.
    std::string linkAddress(const std::string& configured) const;
    void showPanel(size_t index, bool on);
};
