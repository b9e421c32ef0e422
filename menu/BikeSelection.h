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
    // Shown for a moment when BUY is pressed with too few coins, so the press is never met with
    // nothing; counted in real time, so it also goes while a rewarded ad holds the clock.
    dl::Ref<dl::GameObject> notEnoughCoins;
    float notEnoughCoinsSeconds = 2;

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
    void stopRotation();
    void hideNotEnoughCoins();
    float notEnoughCoinsLeft_ = 0;
};
