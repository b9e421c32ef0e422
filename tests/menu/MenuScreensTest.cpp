// What a player sees of the menu's panels, at 1280×720 and 1920×1080 with a banner strip along the
// bottom (and 1280×720 without one): the daily calendar's days, pictures and amounts clear of each
// other and of the status line; the garage's controls, lock and price clear of the turning bike, and
// a price out of reach told apart by its look; and a picture of the settings panel whose slider fill ends at its knob.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/render/Mat4.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/UiLayout.h"
#include "engine/window/WindowView.h"
#include "menu/BikeSelection.h"
#include "menu/MenuFixture.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"
#include "platform/Time.h"
#include "support/TempDir.h"

namespace menutest {
namespace {

using dl::render::UiRect;

struct Screen {
    int w, h;
    float banner;  // the banner strip's height at the bottom
};
const Screen kScreens[] = {{1280, 720, 144}, {1920, 1080, 216}, {1280, 720, 0}};

bool overlaps(const UiRect& a, const UiRect& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }
bool inside(const UiRect& outer, const UiRect& r) {
    return r.x0 >= outer.x0 && r.y0 >= outer.y0 && r.x1 <= outer.x1 && r.y1 <= outer.y1;
}
std::string str(const UiRect& r) {
    return "[" + std::to_string(static_cast<int>(r.x0)) + "," + std::to_string(static_cast<int>(r.y0)) + "," +
           std::to_string(static_cast<int>(r.x1)) + "," + std::to_string(static_cast<int>(r.y1)) + "]";
}
float luminance(dl::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

class MenuScreensTest : public MenuTest {
protected:
    void layOut(const Screen& s) {
        layout.build(engine().world(), dl::render::makeCanvas(static_cast<float>(s.w), static_cast<float>(s.h), 0, s.banner));
    }
    // Where an object is laid out now; fails the test when it is not on screen at all.
    UiRect rect(const std::string& path) {
        int i = layout.indexOf(find(path));
        EXPECT_GE(i, 0) << path << " is not laid out";
        return i < 0 ? UiRect{} : layout.nodes()[static_cast<size_t>(i)].rect;
    }
    // The part of the window the shown showroom bike covers over a whole turn, as the scene pass
    // projects it.
    UiRect bikeArea(const Screen& s) {
        BikeSelection* garage = component<BikeSelection>();
        dl::GameObject* bike = garage->bikeData[static_cast<size_t>(garage->current_Bike)].Bike.get();
        dl::Camera* cam = dl::Camera::main();
        const dl::render::Model* model = bike ? dl::render::findModel(bike->getComponent<dl::Renderer>()->mesh) : nullptr;
        EXPECT_TRUE(cam && model);
        if (!cam || !model) return {};
        using dl::render::Mat4;
        float aspect = static_cast<float>(s.w) / static_cast<float>(s.h);
        Mat4 viewProj = Mat4::perspective(cam->fieldOfView, aspect, std::max(cam->nearClip, 0.01f), cam->farClip) *
                        Mat4::view(cam->gameObject().position(), cam->gameObject().rotation());
        dl::Quat around = bike->parent() ? bike->parent()->rotation() : dl::Quat{};
        UiRect area{1e9f, 1e9f, -1e9f, -1e9f};
        for (int yaw = 0; yaw < 360; yaw += 5) {
            Mat4 world = Mat4::trs(bike->position(), around * dl::Quat::euler(0, static_cast<float>(yaw), 0), bike->lossyScale());
            for (const auto& part : model->parts)
                for (const auto& v : part.mesh.vertices) {
                    float clip[4];
                    (viewProj * world).transform4({v.px, v.py, v.pz}, clip);
                    float x = (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(s.w);
                    float y = (0.5f - clip[1] / clip[3] * 0.5f) * static_cast<float>(s.h);
                    area = {std::min(area.x0, x), std::min(area.y0, y), std::max(area.x1, x), std::max(area.y1, y)};
                }
        }
        return area;
    }

    dl::render::UiLayout layout;
};

TEST_F(MenuScreensTest, TheDailyPanelsDaysReadAboveTheirPicturesAndClearOfEachOther) {
    openMenu();
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/DailyReward"));
    frames(90);  // the panel slides in
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        layOut(s);
        const UiRect screen{0, 0, static_cast<float>(s.w), s.h - s.banner};
        const std::string panel = "MenuCanvas/Reward_Canvas/";
        UiRect status = rect(panel + "Status"), claim = rect(panel + "Claim");
        EXPECT_TRUE(inside(screen, status)) << str(status);
        EXPECT_TRUE(inside(screen, claim)) << str(claim);
        EXPECT_FALSE(overlaps(status, claim));
        std::vector<UiRect> cards;
        for (int d = 1; d <= 7; ++d) {
            const std::string day = panel + "Day" + std::to_string(d);
            SCOPED_TRACE(day);
            UiRect card = rect(day), label = rect(day + "/Day"), picture = rect(day + "/Picture"), amount = rect(day + "/Amount");
            EXPECT_TRUE(inside(screen, card)) << str(card);
            for (const UiRect& r : {label, picture, amount}) EXPECT_TRUE(inside(card, r)) << str(r) << " in " << str(card);
            EXPECT_LE(label.y1, picture.y0) << "the day's label sits above its picture";
            EXPECT_LE(picture.y1, amount.y0) << "the amount sits below the picture";
            EXPECT_FALSE(overlaps(card, status)) << "the status line " << str(status) << " covers " << str(card);
            EXPECT_FALSE(overlaps(card, claim));
            for (const UiRect& other : cards) EXPECT_FALSE(overlaps(card, other)) << str(card) << " on " << str(other);
            cards.push_back(card);
            // The picture is the calendar's, in its own image; the texts stand out from the card.
            auto* pictureImage = get<dl::Image>(day + "/Picture");
            auto* cardImage = get<dl::Image>(day);
            ASSERT_TRUE(pictureImage && cardImage);
            EXPECT_FALSE(pictureImage->sprite.empty());
            EXPECT_TRUE(cardImage->sprite.empty());
            float cardLight = luminance(cardImage->color);
            for (const char* t : {"/Day", "/Amount"}) {
                auto* text = get<dl::Text>(day + t);
                ASSERT_NE(text, nullptr);
                EXPECT_FALSE(text->text.empty());
                EXPECT_GE(std::fabs(luminance(text->color) - cardLight), 0.5f) << text->text << " does not stand out from its card";
            }
        }
    }
}

TEST_F(MenuScreensTest, TheGaragesControlsLockAndPriceStayClearOfTheTurningBike) {
    dl::Prefs::setInt("coin", 10);
    openMenu();
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Play"));
    frames(90);
    ASSERT_TRUE(press("MenuCanvas/Bike_Select/Next"));  // a locked bike: lock and price shown
    const std::string garage = "MenuCanvas/Bike_Select/";
    for (const char* shownPart : {"LockIcon", "PriceDisplay"}) ASSERT_TRUE(shown(garage + shownPart)) << shownPart;
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        layOut(s);
        const UiRect screen{0, 0, static_cast<float>(s.w), s.h - s.banner};
        UiRect bike = bikeArea(s);
        ASSERT_TRUE(overlaps(bike, screen)) << "the bike is in view: " << str(bike);
        std::vector<UiRect> parts;
        for (const char* part : {"LockIcon", "PriceDisplay", "Buy", "Prev", "Next"}) {
            UiRect r = rect(garage + part);
            EXPECT_TRUE(inside(screen, r)) << part << " " << str(r);
            EXPECT_FALSE(overlaps(r, bike)) << part << " " << str(r) << " over the bike " << str(bike);
            for (const UiRect& other : parts) EXPECT_FALSE(overlaps(r, other)) << part << " " << str(r) << " on " << str(other);
            parts.push_back(r);
        }
    }
}

TEST_F(MenuScreensTest, APriceOutOfReachIsMutedBeforeThePressAndBuyingThenDoesNothingAtAll) {
    dl::Prefs::setInt("coin", 999);
    openMenu();
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Play"));
    frames(1);
    const std::string garage = "MenuCanvas/Bike_Select";
    auto* garageComponent = component<BikeSelection>();
    auto* price = get<dl::Text>(garage + "/PriceDisplay/Price");
    ASSERT_TRUE(press(garage + "/Next"));  // 1000 coins, one short
    frames(1);
    const dl::Color muted = price->color;
    EXPECT_EQ(muted, garageComponent->priceOutOfReachColor);
    EXPECT_GE(std::fabs(luminance(muted) - luminance(garageComponent->priceColor)), 0.1f) << "told apart at a glance";
    EXPECT_LT(std::max({muted.r, muted.g, muted.b}) - std::min({muted.r, muted.g, muted.b}), 0.1f) << "no colour of its own";

    // The press is refused silently: no message, no change anywhere in the garage.
    std::function<std::string(const dl::GameObject&)> snapshot = [&](const dl::GameObject& g) {
        std::string s = g.name + (g.activeSelf() ? "+" : "-");
        for (const dl::GameObject* c : g.children()) s += " " + snapshot(*c);
        return s;
    };
    const std::string before = snapshot(*find(garage));
    const uint64_t logLines = engine().log().size();
    ASSERT_TRUE(press(garage + "/Buy"));
    frames(1);
    EXPECT_EQ(snapshot(*find(garage)), before);
    EXPECT_EQ(engine().log().size(), logLines);
    EXPECT_EQ(dl::Prefs::getInt("coin"), 999);
    EXPECT_EQ(dl::Prefs::getInt("bike1", 0), 0);
    EXPECT_EQ(price->color, muted);

    // The tag follows the balance wherever the coins come from, and back again.
    dl::Prefs::setInt("coin", 1000);
    frames(1);
    EXPECT_EQ(price->color, garageComponent->priceColor);
    ASSERT_TRUE(press(garage + "/Next"));  // 2500
    EXPECT_EQ(price->color, garageComponent->priceOutOfReachColor) << "at once on browsing";
    ASSERT_TRUE(press(garage + "/Prev"));
    EXPECT_EQ(price->color, garageComponent->priceColor);
    ASSERT_TRUE(press(garage + "/Buy"));
    EXPECT_EQ(dl::Prefs::getInt("bike1", 0), 1);
    EXPECT_EQ(dl::Prefs::getInt("coin"), 0);
}

TEST_F(MenuScreensTest, TheSettingsKnobsAtTheirEndsStayClearOfTheMuteToggles) {
    openMenu();
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Settings"));
    frames(90);
    const std::string panel = "MenuCanvas/Setting_Panel/";
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        layOut(s);
        for (auto [slider, toggle] : {std::pair{"MusicVolume", "MusicMute"}, {"ButtonSoundVolume", "ButtonSoundMute"}}) {
            // The knob is a circle 1.5 times the track's height across, centred on the value; at
            // the end of the track it keeps a clear gap to the toggle beside it.
            UiRect track = rect(panel + slider), mute = rect(panel + toggle);
            float radius = track.h() * 0.75f, cy = (track.y0 + track.y1) * 0.5f;
            UiRect knobAtEnd{track.x1 - radius, cy - radius, track.x1 + radius, cy + radius};
            EXPECT_LE(knobAtEnd.x1 + track.h() * 0.3f, mute.x0) << slider << "'s knob " << str(knobAtEnd) << " runs into " << str(mute);
        }
    }
}

// Drawn for real (SDL's offscreen driver, software GL): along each settings slider the fill colour
// runs up to the knob and the bare track follows it, wherever the knob is.
TEST_F(MenuScreensTest, EachSettingsSlidersFillEndsAtItsKnob) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    dl::WindowView view;
    std::string message;
    if (!view.open({1280, 720, false, "Dustline"}, &message)) GTEST_SKIP() << "no window here: " << message;
    openMenu();
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Settings"));
    const std::string panel = "MenuCanvas/Setting_Panel/";
    struct Case {
        const char* slider;
        float value;
    };
    const Case cases[] = {{"MusicVolume", 0.3f}, {"ButtonSoundVolume", 0.65f}};
    for (const Case& c : cases) get<dl::Slider>(panel + c.slider)->setValue(c.value);
    view.attach(engine());
    frames(90);  // the panel slides in
    dl::test::TempDir shotDir{"dl-menu-shot"};
    auto shot = shotDir.path() / "settings.png";
    ASSERT_TRUE(view.screenshot(shot, &message)) << message;
    engine().setRenderHook(nullptr);
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr);
    auto isFill = [&](int x, int y) {
        const unsigned char* p = px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
        return p[0] > 200 && p[1] > 140 && p[2] < 120;
    };
    layOut({w, h, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        UiRect r = rect(panel + c.slider);
        float knob = r.x0 + r.w() * c.value, radius = r.h() * 0.75f;
        int y = static_cast<int>((r.y0 + r.y1) * 0.5f);
        int filled = 0, bare = 0, before = 0, after = 0;
        for (int x = static_cast<int>(r.x0 + r.h() * 0.3f); x < static_cast<int>(knob - radius) - 2; ++x, ++before) filled += isFill(x, y);
        for (int x = static_cast<int>(knob + radius) + 2; x < static_cast<int>(r.x1 - r.h() * 0.3f); ++x, ++after) bare += !isFill(x, y);
        EXPECT_EQ(filled, before) << "the fill stops short of the knob at " << knob;
        EXPECT_EQ(bare, after) << "the fill runs on past the knob at " << knob;
        EXPECT_GT(before, 20);
        EXPECT_GT(after, 20);
    }
    stbi_image_free(px);
}

}  // namespace
}  // namespace menutest
