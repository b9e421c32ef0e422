// The player's bike parked in the main menu's backdrop. Of its bikes (one assembled model each,
// in the garage's order) it shows the one the race gives the player, follows that choice while
// the menu is open, and steps aside while a panel that shows a bike of its own (the garage) is up.
#pragma once
#include <climits>
#include <cstddef>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"

class MenuBikeStand : public dl::Component {
    DL_COMPONENT(MenuBikeStand)
public:
    std::vector<dl::Ref<dl::GameObject>> bikes;
    std::vector<dl::Ref<dl::GameObject>> hiddenWhile;

    // The bike shown for a stored selection: that one when the stand has it, else the first
    // (-1 with no bikes at all).
    static int bikeFor(int selected, size_t count);
    // The bike on the stand now (-1 while hidden or empty).
    int shownBike() const { return shown_; }

    void onEnable() override;
    void update() override;

private:
    void refresh(bool force);
    int selected_ = INT_MIN;
    bool hidden_ = false;
    int shown_ = -1;
};
