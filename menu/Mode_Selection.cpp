/*
 * Publishes itself through a static reference on waking and reads the coin total once, at start.
 */
#include "menu/Mode_Selection.h"

#include "core/PrefKeys.h"
#include "platform/Prefs.h"

dl::Ref<Mode_Selection> Mode_Selection::ins;

DL_DESCRIBE(Mode_Selection, dl::Component) {
    d.staticField("ins", &Mode_Selection::ins)
        .field("Coins", &Mode_Selection::Coins)
        .field("Coin_Text", &Mode_Selection::Coin_Text)
        .op("OnClickMode", &Mode_Selection::OnClickMode);
}

// The last instance to wake is the one others reach through ins.
void Mode_Selection::awake() { ins = this; }

void Mode_Selection::start() {
    Coins = prefs::getInt(Keys::Coin);
    if (auto* t = Coin_Text.get()) t->text = std::to_string(Coins);
}

void Mode_Selection::OnClickMode(int i) { dl::Prefs::setInt(Keys::GameModeIndex, i); }
