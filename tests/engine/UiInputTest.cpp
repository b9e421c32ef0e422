#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/render/UiInput.h"

namespace dl::render {
namespace {

GameObject* widget(const char* name, GameObject* parent, Vec2 pos, Vec2 size) {
    GameObject* g = createObject(name, parent);
    g->hasRect = true;
    g->rect.anchoredPosition = pos;
    g->rect.sizeDelta = size;
    g->addComponent<Image>();
    return g;
}

struct Clicks {
    int count = 0;
    Button* attach(GameObject* g) {
        auto* b = g->addComponent<Button>();
        b->onClick.addListener([this] { ++count; });
        return b;
    }
};

// Window pixels of a point given in canvas units from the centre (y up), at 1280×720.
float px(float x) { return 640 + x; }
float py(float y) { return 360 - y; }

class UiInputTest : public ::testing::Test {
protected:
    void layout() { l.build(e.world(), makeCanvas(1280, 720)); }
    void click(float x, float y) {
        layout();
        in.pointerDown(l, px(x), py(y));
        in.pointerUp(l, px(x), py(y));
    }
    bool key(Key k, bool arrows = true) {
        layout();
        return in.keyDown(l, k, false, arrows);
    }
    Engine e;
    UiLayout l;
    UiInput in;
};

TEST_F(UiInputTest, AClickIsADownAndUpOverTheSameUsableButton) {
    Clicks play, quit;
    Button* pb = play.attach(widget("Play", nullptr, {0, 0}, {200, 80}));
    quit.attach(widget("Quit", nullptr, {0, -200}, {200, 80}));
    click(0, 0);
    EXPECT_EQ(play.count, 1);

    // Down on one button, up on another: nothing.
    layout();
    in.pointerDown(l, px(0), py(0));
    in.pointerUp(l, px(0), py(-200));
    EXPECT_EQ(play.count + quit.count, 1);

    pb->interactable = false;
    click(0, 0);
    EXPECT_EQ(play.count, 1);
    pb->interactable = true;

    // A panel on top catches the click, as does a locked alpha group on the button's parent.
    GameObject* cover = widget("Cover", nullptr, {0, 0}, {400, 400});
    click(0, 0);
    EXPECT_EQ(play.count, 1);
    cover->setActive(false);
    GameObject* locked = createObject("Locked");
    locked->addComponent<AlphaGroup>()->interactable = false;
    Clicks inner;
    inner.attach(widget("Inner", locked, {300, 0}, {100, 100}));
    click(300, 0);
    EXPECT_EQ(inner.count, 0);

    // A label child over its button still clicks the button.
    GameObject* label = createObject("Label", &pb->gameObject());
    label->hasRect = true;
    label->addComponent<Text>()->text = "PLAY";
    click(0, 0);
    EXPECT_EQ(play.count, 2);
}

TEST_F(UiInputTest, TogglesFlipAndSlidersFollowTheDrag) {
    auto* t = widget("Sound", nullptr, {0, 200}, {100, 50})->addComponent<Toggle>();
    int changes = 0;
    t->onValueChanged.subscribe([&](bool) { ++changes; });
    click(0, 200);
    EXPECT_FALSE(t->isOn());
    click(0, 200);
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(changes, 2);

    GameObject* so = widget("Volume", nullptr, {0, 0}, {400, 40});
    auto* s = so->addComponent<Slider>();
    std::vector<float> heard;
    s->onValueChanged.subscribe([&](float v) { heard.push_back(v); });
    layout();
    in.pointerDown(l, px(-100), py(0));  // a quarter along
    EXPECT_NEAR(s->value(), 0.25f, 1e-4f);
    in.pointerMove(l, px(100), py(30));   // dragging off its bar still drags it
    EXPECT_NEAR(s->value(), 0.75f, 1e-4f);
    in.pointerMove(l, px(900), py(0));
    EXPECT_FLOAT_EQ(s->value(), 1.0f);
    in.pointerMove(l, px(950), py(0));     // no change, no notification
    in.pointerUp(l, px(950), py(0));
    EXPECT_EQ(heard.size(), 3u);
    in.pointerMove(l, px(-200), py(0));   // released: moving no longer drags
    EXPECT_FLOAT_EQ(s->value(), 1.0f);

    s->wholeNumbers = true;
    s->maxValue = 10;
    click(-100 + 8, 0);
    EXPECT_FLOAT_EQ(s->value(), 3.0f);
}

TEST_F(UiInputTest, TypingGoesToTheFocusedFieldOnly) {
    GameObject* fo = widget("Name", nullptr, {0, 0}, {300, 60});
    auto* f = fo->addComponent<InputField>();
    f->characterLimit = 10;
    in.text("ignored");
    EXPECT_EQ(f->text(), "");
    click(0, 0);
    ASSERT_EQ(in.focused(), f);
    EXPECT_TRUE(in.wantsText());
    in.text("Zoë ");
    in.text("Łukasz-Ñandú");
    EXPECT_EQ(f->text(), "Zoë Łukasz");  // ten characters, not ten bytes
    EXPECT_TRUE(key(Key::Backspace));
    EXPECT_EQ(f->text(), "Zoë Łukas");
    EXPECT_TRUE(key(Key::A));  // letters arrive as text; the key itself is the field's
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(in.focused(), nullptr);

    click(0, 0);
    click(0, 300);  // a click elsewhere leaves the field
    EXPECT_EQ(in.focused(), nullptr);

    click(0, 0);
    fo->setActive(false);
    layout();
    in.validate(l);
    EXPECT_EQ(in.focused(), nullptr);
}

TEST_F(UiInputTest, KeysMoveBetweenVisibleButtonsAndReturnPressesTheChosenOne) {
    Clicks left, middle, right, below;
    left.attach(widget("Left", nullptr, {-300, 0}, {100, 60}));
    middle.attach(widget("Middle", nullptr, {0, 0}, {100, 60}));
    right.attach(widget("Right", nullptr, {300, 0}, {100, 60}));
    below.attach(widget("Below", nullptr, {0, -200}, {100, 60}));
    GameObject* hidden = widget("Hidden", nullptr, {300, -200}, {100, 60});
    Clicks hid;
    hid.attach(hidden)->interactable = false;

    EXPECT_FALSE(key(Key::Right, false));  // while riding, arrows do not grab the menu
    EXPECT_EQ(in.selected(), nullptr);
    EXPECT_TRUE(key(Key::Tab));
    EXPECT_EQ(in.selected()->name, "Left");
    EXPECT_TRUE(key(Key::Right));
    EXPECT_EQ(in.selected()->name, "Middle");
    EXPECT_TRUE(key(Key::Down));
    EXPECT_EQ(in.selected()->name, "Below");
    EXPECT_TRUE(key(Key::Right));  // straight right is locked, so the one up and to the right
    EXPECT_EQ(in.selected()->name, "Right");
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(right.count, 1);
    EXPECT_TRUE(key(Key::Tab));
    EXPECT_EQ(in.selected()->name, "Below");
    EXPECT_TRUE(key(Key::Tab));
    EXPECT_EQ(in.selected()->name, "Left");  // past the locked one, and round again
    EXPECT_EQ(left.count + middle.count + below.count + hid.count, 0);

    // A panel on top hides what is under it from the keys too.
    GameObject* modal = widget("Modal", nullptr, {0, 0}, {1280, 720});
    Clicks ok;
    ok.attach(widget("Ok", modal, {0, 100}, {100, 60}));
    EXPECT_TRUE(key(Key::Tab));
    EXPECT_EQ(in.selected()->name, "Ok");
    EXPECT_TRUE(key(Key::Tab));
    EXPECT_EQ(in.selected()->name, "Ok");
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(ok.count, 1);
}

TEST_F(UiInputTest, EnterInAFieldConfirmsItsPanelAndEscapePressesTheBackControl) {
    // A name panel: the field, its OK and a close control, over a screen with its own Back.
    Clicks back, login, close, guest;
    GameObject* bo = widget("Back", nullptr, {-500, 300}, {100, 60});
    back.attach(bo);
    GameObject* panel = widget("NamePanel", nullptr, {0, 0}, {600, 400});
    GameObject* fo = widget("NameField", panel, {0, 100}, {300, 60});
    auto* f = fo->addComponent<InputField>();
    guest.attach(widget("Guest", panel, {-150, -100}, {120, 60}));
    login.attach(widget("Login", panel, {150, -100}, {120, 60}));
    close.attach(widget("Close", panel, {250, 150}, {60, 60}));
    click(0, 100);
    ASSERT_EQ(in.focused(), f);
    in.text("Ana");
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(in.focused(), nullptr);
    EXPECT_EQ(login.count, 1);  // the panel's OK, not the first button in it
    EXPECT_EQ(guest.count, 0);

    // Escape: the back control of the panel in front, then, with it gone, the screen's own.
    EXPECT_TRUE(key(Key::Escape));
    EXPECT_EQ(close.count, 1);
    EXPECT_EQ(back.count, 0);
    panel->setActive(false);
    EXPECT_TRUE(key(Key::Escape));
    EXPECT_EQ(back.count, 1);
    // In a field, Escape only leaves the field.
    panel->setActive(true);
    click(0, 100);
    EXPECT_TRUE(key(Key::Escape));
    EXPECT_EQ(in.focused(), nullptr);
    EXPECT_EQ(close.count, 1);
    // Nothing to go back to: the key is not the UI's.
    panel->setActive(false);
    bo->setActive(false);
    EXPECT_FALSE(key(Key::Escape));
    EXPECT_EQ(back.count + close.count, 2);
    // A back control by another name (the settings' Save) is marked as one.
    Clicks save;
    save.attach(widget("Save", nullptr, {0, -300}, {280, 80}))->keyRole = KeyRole::Back;
    EXPECT_TRUE(key(Key::Escape));
    EXPECT_EQ(save.count, 1);
}

TEST_F(UiInputTest, TheFirstFocusIsTheMainControlAndEnterPressesItWhileNothingIsFocused) {
    // A race's task panel over its HUD: the pause button top left, Continue the panel's main control.
    Clicks pause, cont;
    pause.attach(widget("PauseButton", nullptr, {-560, 300}, {80, 80}));
    GameObject* panel = widget("TaskPanel", nullptr, {0, -60}, {900, 500});
    cont.attach(widget("ContinueButton", panel, {0, -200}, {320, 96}))->keyRole = KeyRole::Main;
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(cont.count, 1);
    EXPECT_EQ(in.selected()->name, "ContinueButton");
    in = UiInput{};
    EXPECT_FALSE(key(Key::Down, false));  // riding: the arrows still steer
    EXPECT_TRUE(key(Key::Tab));
    EXPECT_EQ(in.selected()->name, "ContinueButton");
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(cont.count, 2);
    EXPECT_EQ(pause.count, 0);

    // With no main control, the first focus is the first in reading order (Shift+Tab: the last),
    // and Enter with nothing focused is not the UI's.
    panel->setActive(false);
    Clicks other;
    other.attach(widget("Other", nullptr, {200, -300}, {80, 80}));
    in = UiInput{};
    EXPECT_FALSE(key(Key::Return));
    EXPECT_TRUE(key(Key::Tab));
    EXPECT_EQ(in.selected()->name, "PauseButton");
    in = UiInput{};
    layout();
    EXPECT_TRUE(in.keyDown(l, Key::Tab, true, true));
    EXPECT_EQ(in.selected()->name, "Other");
    EXPECT_EQ(pause.count + other.count, 0);

    // A panel that asks for a name is there for its field: Enter starts typing in it, and Tab
    // leaves it for the next control even when the pointer put the player there.
    GameObject* names = widget("NamePanel", nullptr, {0, 0}, {1280, 720});
    GameObject* fo = widget("NameField", names, {0, 60}, {520, 80});
    auto* field = fo->addComponent<InputField>();
    Clicks login;
    login.attach(widget("Login", names, {-150, -60}, {260, 76}));
    widget("Close", names, {580, 300}, {72, 72})->addComponent<Button>();
    in = UiInput{};
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(in.focused(), field);
    in.text("Ana");
    EXPECT_TRUE(key(Key::Tab));
    EXPECT_EQ(in.focused(), nullptr);
    EXPECT_EQ(in.selected()->name, "Login");
    EXPECT_EQ(field->text(), "Ana");
}

TEST_F(UiInputTest, APanelThatAsksForANameComesUpReadyToTypeOnceEachTimeItShows) {
    GameObject* names = widget("NamePanel", nullptr, {0, 0}, {1280, 720});
    auto* field = widget("NameField", names, {0, 60}, {520, 80})->addComponent<InputField>();
    Clicks login;
    login.attach(widget("Login", names, {-150, -60}, {260, 76}));
    auto frame = [&] {
        layout();
        in.validate(l);
    };
    frame();
    ASSERT_EQ(in.focused(), field);
    EXPECT_TRUE(in.wantsText());
    EXPECT_TRUE(key(Key::Return));  // nothing typed: nothing to confirm, the field keeps the keys
    EXPECT_EQ(in.focused(), field);
    EXPECT_EQ(login.count, 0);
    in.text("Ana");
    EXPECT_EQ(field->text(), "Ana");

    EXPECT_TRUE(key(Key::Escape));  // left on purpose: not taken back on the next frame
    frame();
    EXPECT_EQ(in.focused(), nullptr);

    names->setActive(false);
    frame();
    names->setActive(true);
    frame();
    EXPECT_EQ(in.focused(), field);  // shown again: ready again
    EXPECT_TRUE(key(Key::Return));
    EXPECT_EQ(login.count, 1);
}

TEST_F(UiInputTest, TabAndTheArrowsFollowTheReadingOrderOfTheScreen) {
    // The main menu: the profile top left, free coins under the balance top right, the column of
    // main buttons, and the links along the bottom.
    const std::pair<const char*, Vec2> menu[] = {
        {"Profile", {-440, 310}}, {"FreeCoins", {480, 230}}, {"Play", {0, 60}},     {"Daily", {0, -30}},
        {"Settings", {0, -120}},  {"Exit", {0, -210}},       {"Privacy", {-520, -310}}, {"More", {-300, -310}},
        {"RateUs", {520, -310}}};
    // Made out of order, so that only their places can give the order.
    for (int i : {8, 2, 0, 6, 4, 1, 7, 3, 5}) widget(menu[i].first, nullptr, menu[i].second, {200, 60})->addComponent<Button>();
    std::vector<std::string> tabs;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(key(Key::Tab));
        tabs.push_back(in.selected()->name);
    }
    EXPECT_EQ(tabs, (std::vector<std::string>{"Profile", "FreeCoins", "Play", "Daily", "Settings", "Exit", "Privacy", "More",
                                              "RateUs", "Profile"}));

    struct Move {
        Key key;
        const char* to;
    };
    // From the profile: down the reading order, not straight down the screen's edge to PRIVACY.
    const Move moves[] = {{Key::Down, "FreeCoins"}, {Key::Down, "Play"},    {Key::Down, "Daily"},   {Key::Up, "Play"},
                          {Key::Down, "Daily"},     {Key::Down, "Settings"}, {Key::Down, "Exit"},   {Key::Down, "More"},
                          {Key::Right, "RateUs"},   {Key::Right, "RateUs"},  {Key::Left, "More"},   {Key::Left, "Privacy"},
                          {Key::Up, "Exit"},        {Key::Up, "Settings"}};
    for (const Move& m : moves) {
        std::string from = in.selected()->name;
        ASSERT_TRUE(key(m.key));
        EXPECT_EQ(in.selected()->name, m.to) << "from " << from;
    }
}

TEST_F(UiInputTest, WheelAndDragScrollThroughTheScrollbar) {
    GameObject* view = widget("Levels", nullptr, {0, 0}, {400, 100});
    auto* sv = view->addComponent<ScrollView>();
    sv->horizontal = true;
    sv->vertical = false;
    GameObject* content = createObject("Content", view);
    content->hasRect = true;
    content->rect = {{0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {1000, 0}};
    sv->content = content;
    Clicks first;
    GameObject* b0 = widget("Level1", content, {0, 0}, {100, 100});
    b0->rect.anchorMin = b0->rect.anchorMax = {0, 0.5f};
    b0->rect.anchoredPosition = {50, 0};
    first.attach(b0);
    auto* bar = widget("Bar", nullptr, {0, -100}, {400, 20})->addComponent<Scrollbar>();
    sv->horizontalScrollbar = bar;

    layout();
    in.wheel(l, px(0), py(0), 0, -1);  // one notch down on a sideways row scrolls it right
    EXPECT_NEAR(bar->value(), 60.0f / 600.0f, 1e-4f);

    // Pressing a button and dragging turns into scrolling, without a click.
    layout();
    in.pointerDown(l, px(-200), py(0));
    in.pointerMove(l, px(-200 - 30), py(0));
    in.pointerMove(l, px(-200 - 60), py(0));
    in.pointerUp(l, px(-200 - 60), py(0));
    EXPECT_EQ(first.count, 0);
    EXPECT_NEAR(bar->value(), 120.0f / 600.0f, 1e-3f);

    // Dragging the scrollbar's handle to the far end.
    layout();
    in.pointerDown(l, px(0), py(-100));
    in.pointerMove(l, px(400), py(-100));
    in.pointerUp(l, px(400), py(-100));
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
}

}  // namespace
}  // namespace dl::render
