#include "menu/BikeSelection.h"

#include <algorithm>
#include <string>

#include "core/FirebaseInit.h"
#include "core/PrefKeys.h"
#include "platform/DecimalText.h"
#include "platform/Prefs.h"
#include "platform/Time.h"

DL_DESCRIBE_RECORD(BikeInfor) {
    d.field("Price", &BikeInfor::Price)
        .field("Power", &BikeInfor::Power)
        .field("Handling", &BikeInfor::Handling)
        .field("Break", &BikeInfor::Break)
        .field("Nitro", &BikeInfor::Nitro)
        .field("Bike", &BikeInfor::Bike);
}

DL_DESCRIBE(BikeSelection, dl::Component) {
    d.field("bikeData", &BikeSelection::bikeData)
        .field("current_Bike", &BikeSelection::current_Bike)
        .field("Price", &BikeSelection::Price)
        .field("Power_Img", &BikeSelection::Power_Img)
        .field("Handling_Img", &BikeSelection::Handling_Img)
        .field("Break_Img", &BikeSelection::Break_Img)
        .field("Nitro_Img", &BikeSelection::Nitro_Img)
        .field("nitro_Text", &BikeSelection::nitro_Text)
        .field("power_Text", &BikeSelection::power_Text)
        .field("handling_Text", &BikeSelection::handling_Text)
        .field("break_Text", &BikeSelection::break_Text)
        .field("Coins", &BikeSelection::Coins)
        .field("Coin_Text", &BikeSelection::Coin_Text)
        .field("Select_Button", &BikeSelection::Select_Button)
        .field("Buy_Button", &BikeSelection::Buy_Button)
        .field("LockIcon", &BikeSelection::LockIcon)
        .field("Next", &BikeSelection::Next)
        .field("Prev", &BikeSelection::Prev)
        .field("priceColor", &BikeSelection::priceColor)
        .field("priceOutOfReachColor", &BikeSelection::priceOutOfReachColor)
        .op("OnClickNext", &BikeSelection::OnClickNext)
        .op("OnClickPrevious", &BikeSelection::OnClickPrevious)
        .op("OnClickBuy", &BikeSelection::OnClickBuy)
        .op("OnClickSelect", &BikeSelection::OnClickSelect)
        .op("BikeStatus", &BikeSelection::BikeStatus)
        .op("UpdatePercentageText", &BikeSelection::UpdatePercentageText);
}

namespace {

void setActive(const dl::Ref<dl::GameObject>& g, bool on) {
    if (auto* o = g.get()) o->setActive(on);
}

std::string percent(float v) { return dl::decimalText(v) + "%"; }

// Covers the fraction t of the distance still to go, so the bar slows as it gets near. With a stat
// of 80, a fill of 0.3 and t at 0.1, the fill becomes 0.35.
void approach(const dl::Ref<dl::Image>& bar, float stat, float t) {
    if (auto* img = bar.get()) img->fillAmount += (stat / 100.0f - img->fillAmount) * t;
}

void write(const dl::Ref<dl::Text>& text, float stat) {
    if (auto* t = text.get()) t->text = percent(stat);
}

}  // namespace

// Gives null when current_Bike is outside bikeData, which includes an empty garage, so callers
// have to check. The pointer leads into the vector and must not be kept across a change to
// bikeData.
const BikeInfor* BikeSelection::shown() const {
    if (current_Bike < 0 || static_cast<size_t>(current_Bike) >= bikeData.size()) return nullptr;
    return &bikeData[static_cast<size_t>(current_Bike)];
}

// ---- engine steps ------------------------------------------------------------------------------

void BikeSelection::onEnable() {
    FirebaseInit::FirebaseLogEvent("bike_selection_screen");
    RotateTweenBike();
}

void BikeSelection::start() {
    showCoins();
    // The first bike is always owned.
    dl::Prefs::setInt(prefs::bikeKey(0), 1);
    showBike();
    showPrice();
}

void BikeSelection::update() {
    showCoins();
    int last = static_cast<int>(bikeData.size()) - 1;
    if (Next && Prev) {
        if (current_Bike < last) {
            Next->interactable = true;
            Prev->interactable = true;
        } else if (current_Bike == last) {
            Prev->interactable = true;
            Next->interactable = false;
        }
        if (current_Bike == 0) {
            Prev->interactable = false;
            Next->interactable = true;
        }
    }
    if (const BikeInfor* b = shown()) {
        float t = dl::clamp01(dl::Time::deltaTime() * 5);
        approach(Power_Img, b->Power, t);
        approach(Handling_Img, b->Handling, t);
        approach(Break_Img, b->Break, t);
        approach(Nitro_Img, b->Nitro, t);
    }
    UpdatePercentageText();
    showPriceReach();
}

void BikeSelection::onDisable() { stopRotation(); }

// ---- display ---------------------------------------------------------------------------------

void BikeSelection::showCoins() {
    // Read again on every call, so coins credited or spent elsewhere show up on the next frame.
    Coins = prefs::getInt(Keys::Coin);
    if (auto* t = Coin_Text.get()) t->text = std::to_string(Coins);
}

void BikeSelection::showBike() {
    // All models go off before one goes on, so no earlier bike stays visible; with an index out of
    // range none is shown.
    for (auto& b : bikeData) setActive(b.Bike, false);
    if (const BikeInfor* b = shown()) setActive(b->Bike, true);
}

void BikeSelection::showPrice() {
    if (const BikeInfor* b = shown())
        if (auto* t = Price.get()) t->text = std::to_string(b->Price);
    showPriceReach();
}

void BikeSelection::showPriceReach() {
    // Follows the balance, which coins granted or spent anywhere change.
    if (const BikeInfor* b = shown())
        if (auto* t = Price.get()) t->color = Coins < b->Price ? priceOutOfReachColor : priceColor;
}

void BikeSelection::UpdatePercentageText() {
    const BikeInfor* b = shown();
    if (!b) return;
    write(power_Text, b->Power);
    write(handling_Text, b->Handling);
    write(break_Text, b->Break);
    write(nitro_Text, b->Nitro);
}

void BikeSelection::BikeStatus() {
    const BikeInfor* b = shown();
    if (!b) return;
    dl::GameObject* priceDisplay = Price ? Price->gameObject().parent() : nullptr;
    int owned = dl::Prefs::getInt(prefs::bikeKey(current_Bike), 0);
    // 1 means owned and 0 means locked. Another stored value leaves the buttons as they were,
    // unless the bike is free.
    if (owned == 1 || owned == 0) {
        setActive(Select_Button, owned == 1);
        setActive(Buy_Button, owned == 0);
        setActive(LockIcon, owned == 0);
        if (priceDisplay) priceDisplay->setActive(owned == 0);
    }
    // A free bike can always be ridden, whatever its key holds.
    if (b->Price == 0) {
        setActive(Select_Button, true);
        setActive(Buy_Button, false);
        setActive(LockIcon, false);
    }
}

// ---- browsing, buying, selecting ---------------------------------------------------------------

void BikeSelection::OnClickNext() {
    if (current_Bike < static_cast<int>(bikeData.size()) - 1) ++current_Bike;
    showBike();
    RotateTweenBike();
    showPrice();
    dl::Prefs::setInt(Keys::Selected, current_Bike);
    BikeStatus();
}

void BikeSelection::OnClickPrevious() {
    if (current_Bike > 0) --current_Bike;
    showBike();
    RotateTweenBike();
    showPrice();
    dl::Prefs::setInt(Keys::Selected, current_Bike);
    BikeStatus();
}

void BikeSelection::OnClickBuy() {
    const BikeInfor* b = shown();
    if (!b) return;
    // Refused without a word: the muted price tag has already said it.
    if (prefs::getInt(Keys::Coin) < b->Price) return;
    dl::Prefs::setInt(prefs::bikeKey(current_Bike), 1);
    BikeStatus();
    DeleteCoin(b->Price);
}

// Widening to 64 bits before negating keeps the minus sign from overflowing, whatever the price.
void BikeSelection::DeleteCoin(int price) { prefs::creditCoins(-static_cast<int64_t>(price)); }

void BikeSelection::OnClickSelect() {
    dl::Prefs::setInt(Keys::Selected, current_Bike);
    FirebaseInit::FirebaseLogEvent("mode_screen");
    stopRotation();
}

void BikeSelection::stopRotation() {
    // Rewinding first puts the model back at the rotation it had when the tween began.
    rotationTween.rewind();
    rotationTween.kill();
}

void BikeSelection::RotateTweenBike() {
    // The running tween belongs to the model shown before, so it is put back and ended even when
    // the new index has no model to turn.
    stopRotation();
    const BikeInfor* b = shown();
    dl::GameObject* model = b ? b->Bike.get() : nullptr;
    if (!model) return;
    // From a y of 0, the first loop reaches 20 in 2.5 s, and the incremental type carries the next
    // one on to 40 instead of jumping back. Linear easing keeps the speed even across the joins.
    rotationTween = dl::Tweens::rotate(*model, {0, 20, 0}, 2.5f).setEase(dl::Ease::Linear).setLoops(-1, dl::LoopType::Incremental);
}
