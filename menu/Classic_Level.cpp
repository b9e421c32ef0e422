/*
 * Keeps a list of level buttons open up to a stored limit and remembers which one was pressed.
 * Each frame locks them all and reopens those within the limit, so a changed limit shows without a
 * call. A press stores the level and enlarges its button.
 */
#include "menu/Classic_Level.h"

#include "core/PrefKeys.h"
#include "platform/Prefs.h"
#include "platform/SceneManager.h"
#include "platform/UI.h"

DL_DESCRIBE(Classic_Level, dl::Component) {
    d.field("Levels_Buttons", &Classic_Level::Levels_Buttons)
        .field("Temp", &Classic_Level::Temp)
        .op("OnClickLevelButton", &Classic_Level::OnClickLevelButton)
        .op("OnClickPlay", &Classic_Level::OnClickPlay);
}

namespace {
void setOpen(dl::GameObject& button, bool open) {
    if (auto* b = button.getComponent<dl::Button>()) b->interactable = open;
    if (dl::GameObject* lock = button.child(0)) lock->setActive(!open);
}
}  // namespace

void Classic_Level::lockAll() {
    for (auto& ref : Levels_Buttons)
        if (dl::GameObject* g = ref.get()) setOpen(*g, false);
}

void Classic_Level::open(size_t index) {
    if (index < Levels_Buttons.size())
        if (dl::GameObject* g = Levels_Buttons[index].get()) setOpen(*g, true);
}

void Classic_Level::start() {
    lockAll();
    open(0);
    dl::Prefs::setInt(Keys::ClassicValue, 3);
}

void Classic_Level::update() {
    lockAll();
    int last = prefs::getInt(Keys::ClassicValue);
    // The limit itself counts as open: a stored 3 opens buttons 0 to 3, and a negative value opens
    // none.
    for (size_t i = 0; i < Levels_Buttons.size() && static_cast<int64_t>(i) <= last; ++i) open(i);
}

void Classic_Level::OnClickLevelButton(int i) {
    Temp = i;
    dl::Prefs::setInt(Keys::ClassicMode, i);
    for (size_t k = 0; k < Levels_Buttons.size(); ++k)
        if (dl::GameObject* g = Levels_Buttons[k].get()) g->localScale = static_cast<int>(k) == i ? dl::Vec3{1.2f, 1.2f, 1.2f} : dl::Vec3::one();
}

void Classic_Level::OnClickPlay() {
    // Stored again here so that Play without a press still sets a level, namely the one Temp
    // started with.
    dl::Prefs::setInt(Keys::ClassicMode, Temp);
    dl::SceneManager::loadScene("GamePlayOffRoad");
}
