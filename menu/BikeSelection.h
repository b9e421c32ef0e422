// The garage panel: browse the bikes one at a time with their price and stats, buy locked bikes
// with coins and select the bike to race (stored under "Selected").
#pragma once
#include <vector>

#include "menu/BikeInfor.h"
#include "platform/Component.h"
#include "platform/Tween.h"
#include "platform/UI.h"

class BikeSelection : public dl::Component {
    DL_COMPONENT(BikeSelection)
public:
    std::vector<BikeInfor> bikeData;
    int32_t current_Bike = 0;
    dl::Ref<dl::Text> Price;  // its parent is the price display
    dl::Ref<dl::Image> Power_Img, Handling_Img, Break_Img, Nitro_Img;
    dl::Ref<dl::Text> nitro_Text, power_Text, handling_Text, break_Text;
    int32_t Coins = 0;
    dl::Ref<dl::Text> Coin_Text;
    dl::Ref<dl::GameObject> Select_Button, Buy_Button, LockIcon;
    dl::Ref<dl::Button> Next, Prev;
    dl::TweenHandle rotationTween;
    // The price tag's look: its own colour while the balance reaches the price, a muted one while
    // it does not, so a player sees a bike is out of reach before pressing BUY (which then does
    // nothing at all).
    dl::Color priceColor{1, 0.85f, 0.3f, 1};
    dl::Color priceOutOfReachColor{0.55f, 0.55f, 0.55f, 1};

    void OnClickNext();
    void OnClickPrevious();
    void OnClickBuy();
    void OnClickSelect();
    void BikeStatus();
    void RotateTweenBike();
    void UpdatePercentageText();
    void DeleteCoin(int Price);

    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;

private:
    const BikeInfor* shown() const;
    void showBike();
    void showPrice();
    void showCoins();
    void showPriceReach();
    void stopRotation();
};
