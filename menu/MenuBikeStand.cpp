#include "menu/MenuBikeStand.h"

#include <string>

#include "core/PrefKeys.h"
#include "platform/Debug.h"

DL_DESCRIBE(MenuBikeStand, dl::Component) {
    d.field("bikes", &MenuBikeStand::bikes).field("hiddenWhile", &MenuBikeStand::hiddenWhile);
}

int MenuBikeStand::bikeFor(int selected, size_t count) {
    if (count == 0) return -1;
    return selected >= 0 && static_cast<size_t>(selected) < count ? selected : 0;
}

void MenuBikeStand::onEnable() { refresh(true); }

// Polled rather than told: the garage, a script or a reward may all change the choice, and one
// stored integer a frame costs nothing.
void MenuBikeStand::update() { refresh(false); }

void MenuBikeStand::refresh(bool force) {
    int selected = prefs::getInt(Keys::Selected);
    bool hidden = false;
    for (auto& h : hiddenWhile)
        if (dl::GameObject* g = h.get(); g && g->activeInHierarchy()) hidden = true;
    if (!force && selected == selected_ && hidden == hidden_) return;
    int pick = bikeFor(selected, bikes.size());
    // Said once for each bad value, not every frame it stays stored.
    if (pick != selected && selected != selected_)
        dl::Debug::warning("MenuBikeStand: no bike " + std::to_string(selected) + " among the " + std::to_string(bikes.size()) +
                           " on the stand, showing the first");
    selected_ = selected;
    hidden_ = hidden;
    shown_ = hidden ? -1 : pick;
    for (size_t i = 0; i < bikes.size(); ++i)
        if (dl::GameObject* g = bikes[i].get()) g->setActive(static_cast<int>(i) == shown_);
}
