// The garage in the real menu scene: ownership, browsing, buying, selecting, stats and rotation.
#include "menu/BikeSelection.h"

#include <cmath>

#include "menu/MenuFixture.h"
#include "platform/Prefs.h"

namespace menutest {
namespace {

using dl::Prefs::getInt;

// q and -q are the same rotation.
bool sameRotation(dl::Quat a, dl::Quat b) { return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 1 - 1e-6f; }

// Opens the garage through the menu's own buttons and gives short access to its controls and
// models. The garage pointer is null until openGarage has run, and the component belongs to the
// scene, not to the fixture.
class GarageTest : public MenuTest {
protected:
    // The coins are stored before the menu opens, so the scene starts with them. A failed press
    // leaves this helper only, not the calling test, and then garage stays null.
    void openGarage(int coins = 0) {
        dl::Prefs::setInt("coin", coins);
        openMenu();
        ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Play"));
        frames(1);  // the garage's start step
        garage = component<BikeSelection>();
    }
    std::string at(const char* child) { return std::string("MenuCanvas/Bike_Select/") + child; }
    bool interactable(const char* child) { return get<dl::Button>(at(child))->interactable; }
    // The index is not checked, so it must lie within bikeData.
    dl::GameObject* model(int i) { return garage->bikeData[static_cast<size_t>(i)].Bike.get(); }

    BikeSelection* garage = nullptr;
};

TEST_F(GarageTest, TheSceneOffersSixBikesFromAFreeOneUpWithRisingPrices) {
    openGarage();
    ASSERT_GE(garage->bikeData.size(), 6u);
    EXPECT_EQ(garage->bikeData[0].Price, 0);
    EXPECT_EQ(garage->bikeData[1].Price, 1000);
    for (size_t i = 1; i < garage->bikeData.size(); ++i) {
        // Strictly rising from a first price of 0, so each later bike costs something and none
        // shares the free bike's rule.
        EXPECT_GT(garage->bikeData[i].Price, garage->bikeData[i - 1].Price);
        EXPECT_NE(garage->bikeData[i].Bike.get(), nullptr);
    }
}

TEST_F(GarageTest, FirstVisitOwnsTheFirstBikeAndShowsItRotating) {
    // Checked before the garage opens, to show that the 1 read below was written by the garage and
    // not left in the store.
    EXPECT_FALSE(dl::Prefs::hasKey("bike0"));
    openGarage();
    EXPECT_EQ(garage->current_Bike, 0);
    EXPECT_EQ(getInt("bike0"), 1);
    EXPECT_TRUE(model(0)->activeSelf());
    for (size_t i = 1; i < garage->bikeData.size(); ++i) EXPECT_FALSE(model(static_cast<int>(i))->activeSelf());
    EXPECT_EQ(get<dl::Text>(at("PriceDisplay/Price"))->text, "0");
    // The browse buttons are brought up to date by a frame, so one has to pass before they are
    // read.
    frames(1);
    EXPECT_FALSE(interactable("Prev"));
    EXPECT_TRUE(interactable("Next"));
    EXPECT_TRUE(garage->rotationTween.isActive());
    dl::Quat before = model(0)->localRotation;
    frames(30);
    EXPECT_FALSE(sameRotation(model(0)->localRotation, before));
}

TEST_F(GarageTest, BrowsingStopsAtBothEndsAndStillRewritesSelected) {
    openGarage();
    int last = static_cast<int>(garage->bikeData.size()) - 1;
    ASSERT_TRUE(press(at("Next")));
    EXPECT_EQ(garage->current_Bike, 1);
    // Browsing alone stores the bike, even one that is still locked; the Select button is not
    // needed for it.
    EXPECT_EQ(getInt("Selected"), 1);
    EXPECT_FALSE(model(0)->activeSelf());
    EXPECT_TRUE(model(1)->activeSelf());
    EXPECT_EQ(get<dl::Text>(at("PriceDisplay/Price"))->text, "1000");
    // Bike 1 is locked: its price, lock and buy button show.
    EXPECT_TRUE(shown(at("PriceDisplay")));
    EXPECT_TRUE(shown(at("LockIcon")));
    EXPECT_TRUE(shown(at("Buy")));
    EXPECT_FALSE(shown(at("Select")));
    frames(1);
    EXPECT_TRUE(interactable("Prev"));
    EXPECT_TRUE(interactable("Next"));

    // More clicks than there are bikes left. With six bikes last is 5, so 8 clicks start from bike
    // 1, four reach the end and the other four have to change nothing.
    for (int i = 0; i < last + 3; ++i) garage->OnClickNext();
    EXPECT_EQ(garage->current_Bike, last);
    frames(1);
    EXPECT_FALSE(interactable("Next"));
    EXPECT_TRUE(interactable("Prev"));
    // A different value is put in first; otherwise the key would already hold last and the write
    // could not be seen.
    dl::Prefs::setInt("Selected", 0);
    garage->OnClickNext();  // beyond the end: nothing moves, "Selected" is written again
    EXPECT_EQ(garage->current_Bike, last);
    EXPECT_EQ(getInt("Selected"), last);

    for (int i = 0; i < last + 3; ++i) garage->OnClickPrevious();
    EXPECT_EQ(garage->current_Bike, 0);
    EXPECT_EQ(getInt("Selected"), 0);
}

TEST_F(GarageTest, BuyingWithExactlyThePriceLeavesNothingAndTooFewCoinsChangeNothing) {
    // One coin short of the 1000 that bike 1 costs, the nearest amount that has to be refused.
    openGarage(999);
    ASSERT_TRUE(press(at("Next")));
    ASSERT_TRUE(press(at("Buy")));
    EXPECT_EQ(getInt("coin"), 999);
    EXPECT_EQ(getInt("bike1"), 0);
    EXPECT_TRUE(shown(at("Buy")));
    EXPECT_FALSE(shown(at("Select")));

    // The store is changed behind the open garage, so the purchase has to read the coins when Buy
    // is pressed and not when the panel opened.
    dl::Prefs::setInt("coin", 1000);
    ASSERT_TRUE(press(at("Buy")));
    EXPECT_EQ(getInt("coin"), 0);
    EXPECT_EQ(getInt("bike1"), 1);
    EXPECT_TRUE(shown(at("Select")));
    EXPECT_FALSE(shown(at("Buy")));
    EXPECT_FALSE(shown(at("LockIcon")));
    EXPECT_FALSE(shown(at("PriceDisplay")));
    frames(1);
    EXPECT_EQ(get<dl::Text>(at("CoinDisplay/Coins"))->text, "0");
}

TEST_F(GarageTest, AFreeBikeAlwaysShowsSelectWhateverItsKeyHolds) {
    openGarage();
    // 0 would mean locked and 7 is no known state, yet both show Select, because a price of 0
    // decides before the key does.
    for (int stored : {0, 1, 7}) {
        dl::Prefs::setInt("bike0", stored);
        garage->BikeStatus();
        EXPECT_TRUE(shown(at("Select"))) << stored;
        EXPECT_FALSE(shown(at("Buy"))) << stored;
        EXPECT_FALSE(shown(at("LockIcon"))) << stored;
    }
    // An owned bike with a price hides its price; a key holding another value leaves the controls.
    dl::Prefs::setInt("bike1", 1);
    garage->OnClickNext();
    EXPECT_FALSE(shown(at("PriceDisplay")));
    // 7 is neither locked nor owned, so BikeStatus leaves the controls as the owned state set
    // them: Select shown, price hidden.
    dl::Prefs::setInt("bike1", 7);
    garage->BikeStatus();
    EXPECT_TRUE(shown(at("Select")));
    EXPECT_FALSE(shown(at("PriceDisplay")));
}

TEST_F(GarageTest, StatBarsApproachTheirStatsAndTextsShowThem) {
    openGarage();
    garage->OnClickNext();  // Power 62.5, Nitro 52.5
    const BikeInfor& b = garage->bikeData[1];
    auto* power = get<dl::Image>(at("PowerRow/Bar/Fill"));
    float before = power->fillAmount;
    frames(1);
    // Each frame closes a share of 5 × frame time of the gap.
    EXPECT_NEAR(power->fillAmount, before + (b.Power / 100 - before) * (5.0f / 60.0f), 1e-5);
    seconds(3);
    EXPECT_NEAR(power->fillAmount, b.Power / 100, 1e-3);
    EXPECT_NEAR(get<dl::Image>(at("NitroRow/Bar/Fill"))->fillAmount, b.Nitro / 100, 1e-3);
    EXPECT_EQ(get<dl::Text>(at("PowerRow/Percent"))->text, "62.5%");
    EXPECT_EQ(get<dl::Text>(at("HandlingRow/Percent"))->text, "55%");
    EXPECT_EQ(get<dl::Text>(at("NitroRow/Percent"))->text, "52.5%");
    // A stat of 100 fills the bar completely.
    garage->bikeData[1].Break = 100;
    seconds(5);
    EXPECT_NEAR(get<dl::Image>(at("BrakingRow/Bar/Fill"))->fillAmount, 1.0f, 1e-4);
    EXPECT_EQ(get<dl::Text>(at("BrakingRow/Percent"))->text, "100%");
    // However small, a stat reads as a plain decimal.
    garage->bikeData[1].Nitro = 0.0001f;
    frames(1);
    EXPECT_EQ(get<dl::Text>(at("NitroRow/Percent"))->text, "0.0001%");
}

TEST_F(GarageTest, SelectStoresTheBikeLogsAndPutsTheModelBack) {
    openGarage();
    garage->OnClickNext();
    // Taken before a frame turns the model, as this is the pose the rewind has to bring back.
    dl::Quat start = model(1)->localRotation;
    frames(40);
    EXPECT_FALSE(sameRotation(model(1)->localRotation, start));
    // Browsing has already stored 1, so another number goes in to show that Select writes the key
    // itself.
    dl::Prefs::setInt("Selected", 4);
    // The result is dropped on purpose: this takes away the events logged so far, so the next call
    // returns only what Select logs.
    newEvents();
    garage->OnClickSelect();
    EXPECT_EQ(getInt("Selected"), 1);
    EXPECT_EQ(newEvents(), std::vector<std::string>{"mode_screen"});
    EXPECT_FALSE(garage->rotationTween.isActive());
    EXPECT_TRUE(sameRotation(model(1)->localRotation, start)) << "rewound to where the rotation began";
    // A tween still running would turn the model again within these frames.
    frames(10);
    EXPECT_TRUE(sameRotation(model(1)->localRotation, start));
}

TEST_F(GarageTest, TheSelectButtonLeadsOnToTheModeChoice) {
    openGarage();
    ASSERT_TRUE(press(at("Select")));
    EXPECT_FALSE(shown("MenuCanvas/Bike_Select"));
    EXPECT_TRUE(shown("MenuCanvas/ModeSelection"));
    EXPECT_EQ(getInt("Selected"), 0);
}

TEST_F(GameTest, WithASingleBikeBothBrowseButtonsStayAtTheFirst) {
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    load("MainMenu");
    auto* g = component<BikeSelection>();
    g->bikeData.resize(1);
    ui()->OnClickPlay();
    frames(2);
    EXPECT_FALSE(get<dl::Button>("MenuCanvas/Bike_Select/Prev")->interactable);
    EXPECT_TRUE(get<dl::Button>("MenuCanvas/Bike_Select/Next")->interactable);
    g->OnClickNext();
    EXPECT_EQ(g->current_Bike, 0);
}

}  // namespace
}  // namespace menutest
