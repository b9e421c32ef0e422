#include "menu/LevelLockUnlock.h"

#include <algorithm>

#include "core/FirebaseInit.h"
#include "core/PrefKeys.h"
#include "menu/UI_Manager.h"
#include "platform/Debug.h"
#include "platform/Prefs.h"

DL_DESCRIBE(LevelLockUnlock, dl::Component) {
    d.field("Levels_Buttons", &LevelLockUnlock::Levels_Buttons)
        .field("Loading", &LevelLockUnlock::Loading)
        .field("Coins", &LevelLockUnlock::Coins)
        .field("Coin_Text", &LevelLockUnlock::Coin_Text)
        .field("m_LevelsScrollveiw", &LevelLockUnlock::m_LevelsScrollveiw)
        .field("horizontalScrollbar", &LevelLockUnlock::horizontalScrollbar)
        .field("levelsInModeOne", &LevelLockUnlock::levelsInModeOne)
        .field("levelsInModeTwo", &LevelLockUnlock::levelsInModeTwo)
        .field("currentModeLevels", &LevelLockUnlock::currentModeLevels)
        .op("SetScrollMode", &LevelLockUnlock::SetScrollMode)
        .op("OnClickLevelButton", &LevelLockUnlock::OnClickLevelButton)
        .op("OnClickSelect", &LevelLockUnlock::OnClickSelect)
        .op("OnClickArenaStart", &LevelLockUnlock::OnClickArenaStart)
        .op("LoadingObject", &LevelLockUnlock::LoadingObject);
}

namespace {

// How the panel lays out the modes that have a level list: race scrolls, stunt and challenge fit.
struct Layout {
    // The number is matched against the stored game mode; scrolls enables the scroll view, and
    // scrollMode is handed to SetScrollMode.
    int modeNumber;
    bool scrolls;
    int scrollMode;
};
constexpr Layout kLayouts[] = {{1, true, 20}, {2, false, 10}, {4, false, 10}};

// Null means the mode has no level list here; onEnable then leaves its buttons locked.
const Layout* layoutOf(int modeNumber) {
    for (const Layout& l : kLayouts)
        if (l.modeNumber == modeNumber) return &l;
    return nullptr;
}

// Colour and pressability are set together so they cannot disagree; a button lacking either
// component gets only the other.
void paint(dl::GameObject& button, dl::Color c, bool interactable) {
    if (auto* b = button.getComponent<dl::Button>()) b->interactable = interactable;
    if (auto* img = button.getComponent<dl::Image>()) img->color = c;
}

}  // namespace

void LevelLockUnlock::onEnable() {
    Coins = prefs::getInt(Keys::Coin);
    if (auto* t = Coin_Text.get()) t->text = std::to_string(Coins);

    // A new player has exactly the first level of each mode open.
    for (const char* key : {Keys::HighSelected, Keys::HighStuntLevelSelected, Keys::HighChallengeLevelSelected})
        if (!dl::Prefs::hasKey(key)) dl::Prefs::setInt(key, 0);

    for (auto& ref : Levels_Buttons)
        if (auto* g = ref.get()) paint(*g, kLocked, false);
    for (size_t i = 0; i < Levels_Buttons.size(); ++i) {
        dl::GameObject* g = Levels_Buttons[i].get();
        if (!g) continue;
        g->setActive(true);
        if (dl::GameObject* label = g->child(2))
            if (auto* t = label->getComponent<dl::Text>()) t->text = "Level " + prefs::twoDigits(static_cast<int>(i) + 1);
    }

    int modeNumber = prefs::getInt(Keys::GameMode);
    const prefs::ModeInfo* mode = prefs::modeByNumber(modeNumber);
    if (const Layout* layout = layoutOf(modeNumber); layout && mode && mode->highestUnlockedKey) {
        SetScrollMode(layout->scrollMode);
        if (auto* view = m_LevelsScrollveiw.get()) view->setEnabled(layout->scrolls);
        int highest = prefs::getInt(mode->highestUnlockedKey);
        for (size_t i = 0; i < Levels_Buttons.size(); ++i) {
            dl::GameObject* g = Levels_Buttons[i].get();
            if (!g) continue;
            int index = static_cast<int>(i);
            if (index >= mode->levelsOffered) g->setActive(false);
            if (index < highest) paint(*g, kBeaten, true);
            else if (index == highest) paint(*g, kNext, true);
            else paint(*g, kLocked, false);
        }
    }
    fitContent();
    FirebaseInit::FirebaseLogEvent("level_selection_screen");
}

void LevelLockUnlock::fitContent() {
    // The row's content spans the buttons shown, with the first one's margin at either end: a row
    // that fits its view sits centred in it, and one that scrolls brings its last button wholly
    // into view, clear of the edge.
    dl::ScrollView* view = m_LevelsScrollveiw.get();
    dl::GameObject* content = view ? view->content.get() : nullptr;
    if (!content) return;
    float left = 0, right = 0;
    bool any = false;
    for (auto& ref : Levels_Buttons) {
        dl::GameObject* g = ref.get();
        if (!g || !g->activeSelf() || g->parent() != content) continue;
        const dl::RectData& r = g->rect;
        if (r.anchorMin.x != 0 || r.anchorMax.x != 0) return;  // placed some other way: left as it is
        float x0 = r.anchoredPosition.x - r.pivot.x * r.sizeDelta.x;
        left = any ? std::min(left, x0) : x0;
        right = any ? std::max(right, x0 + r.sizeDelta.x) : x0 + r.sizeDelta.x;
        any = true;
    }
    if (any && content->rect.anchorMin.x == content->rect.anchorMax.x) content->rect.sizeDelta.x = right + left;
}

void LevelLockUnlock::update() {
    if (currentModeLevels != levelsInModeOne) return;
    if (auto* bar = horizontalScrollbar.get()) {
        float v = bar->value();
        if (v < 0.25f) bar->setValue(0.25f);
        else if (v > 0.75f) bar->setValue(0.75f);
    }
}

// Only 1 selects levelsInModeOne; other values, the 20 and 10 of kLayouts included, select
// levelsInModeTwo. The first choice starts the bar at 0.25, the lower bound that update keeps, and
// the second starts it at 0.
void LevelLockUnlock::SetScrollMode(int mode) {
    currentModeLevels = mode == 1 ? levelsInModeOne : levelsInModeTwo;
    auto* bar = horizontalScrollbar.get();
    if (!bar) return;
    if (currentModeLevels == levelsInModeOne) {
        bar->size = 0.5f;
        bar->setValue(0.25f);
    } else {
        bar->size = 0.1f;
        bar->setValue(0);
    }
}

// Stores the index under the key of the current mode, so each mode remembers its own level.
// Pressing the fifth button in race mode stores 4 and logs "select_race_levelno_5".
void LevelLockUnlock::OnClickLevelButton(int i) {
    for (auto& ref : Levels_Buttons)
        if (dl::GameObject* g = ref.get())
            if (auto* outline = g->getComponent<dl::Outline>()) dl::destroy(outline);
    std::string number = std::to_string(i + 1);
    switch (UI_Manager::Mode) {
        case RaceMode:
            dl::Prefs::setInt(Keys::CurrentLvlIndex, i);
            FirebaseInit::FirebaseLogEvent("select_race_levelno_" + number);
            break;
        case StuntMode:
            dl::Prefs::setInt(Keys::CurrentStuntLvlIndex, i);
            FirebaseInit::FirebaseLogEvent("select_stunt_levelno_" + number);
            break;
        case ArenaMode:
            dl::Prefs::setInt(Keys::CurrentArenaLvlIndex, i);
            FirebaseInit::FirebaseLogEvent("select_arena_levelno_" + number);
            break;
        case ChallengeMode:
            dl::Debug::log("here / challenge mode");
            dl::Prefs::setInt(Keys::CurrentChallengeLvlIndex, i);
            FirebaseInit::FirebaseLogEvent("select_challenge_levelno_" + number);
            break;
        default: break;
    }
    LoadingObject();
}

void LevelLockUnlock::OnClickArenaStart() {
    int ground = prefs::getInt(Keys::Arena);
    if (ground < 0 || ground > 2) {
        dl::Debug::warning("Arena start: no ground " + std::to_string(ground) + ", riding the Green course");
        ground = 0;
    }
    OnClickLevelButton(ground);
}

void LevelLockUnlock::OnClickSelect() { LoadingObject(); }

void LevelLockUnlock::LoadingObject() {
    if (auto* g = Loading.get()) g->setActive(true);
}
