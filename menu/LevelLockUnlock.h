// The level-selection panel: the level buttons of the chosen mode, beaten (green), next
// (yellow-green) or locked (white); a press stores the level and starts the loading screen.
#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

class LevelLockUnlock : public dl::Component {
    DL_COMPONENT(LevelLockUnlock)
public:
    // Each carries a button and an image, and the label text on its third child.
    std::vector<dl::Ref<dl::GameObject>> Levels_Buttons;
    dl::Ref<dl::GameObject> Loading;
    int32_t Coins = 0;
    dl::Ref<dl::Text> Coin_Text;
    dl::Ref<dl::ScrollView> m_LevelsScrollveiw;
    dl::Ref<dl::Scrollbar> horizontalScrollbar;
    int32_t levelsInModeOne = 10;
    int32_t levelsInModeTwo = 20;
    int32_t currentModeLevels = 0;

    static constexpr dl::Color kBeaten{0, 1, 0, 1};
    static constexpr dl::Color kNext{0.9240903f, 1, 0, 1};
    static constexpr dl::Color kLocked{1, 1, 1, 1};

    void SetScrollMode(int mode);
    void OnClickLevelButton(int i);
    void OnClickSelect();
    // The arena panel's Start: each ground has a course of its own, the arena level of the same
    // index (Green 1, Snow 2, Desert 3), so the best time kept for a ground is always that course's.
    void OnClickArenaStart();
    void LoadingObject();

    void onEnable() override;
    void update() override;

private:
    void fitContent();
};
