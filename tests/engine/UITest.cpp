/*
 * Checks the UI widgets through their public calls: when a button can be clicked, how toggles,
 * sliders and scrollbars normalise a new value, and how input fields count and trim UTF-8 text. A
 * common thread is that a setter first clamps, rounds or trims, then compares with the stored
 * value and notifies only on a real change. The WithoutNotify variants store the value silently.
 * The final tests reach the same widgets by name through the registry, as scene data and scripts
 * do. Widgets are created while an Engine is alive, and tests make their own so no state carries
 * over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "platform/UI.h"

namespace dl {
namespace {

// ---- Button ---------------------------------------------------------------------------------

struct ClickCase {
    const char* name;
    // Changes one thing about a fresh panel and button, so a failing case points at a single
    // condition.
    std::function<void(GameObject& panel, GameObject& obj, Button& b)> setUp;
    bool clicks;
};

TEST(UIButton, ClickOnlyWhenAPlayerCouldPressIt) {
    const std::vector<ClickCase> cases = {
        {"plain", [](GameObject&, GameObject&, Button&) {}, true},
        {"object inactive", [](GameObject&, GameObject& o, Button&) { o.setActive(false); }, false},
        {"parent inactive", [](GameObject& p, GameObject&, Button&) { p.setActive(false); }, false},
        {"not interactable", [](GameObject&, GameObject&, Button& b) { b.interactable = false; }, false},
        {"component disabled", [](GameObject&, GameObject&, Button& b) { b.setEnabled(false); }, false},
        {"locked panel group", [](GameObject& p, GameObject&, Button&) { p.addComponent<AlphaGroup>()->interactable = false; }, false},
        {"locked group on itself", [](GameObject&, GameObject& o, Button&) { o.addComponent<AlphaGroup>()->interactable = false; }, false},
        {"disabled locked group", [](GameObject& p, GameObject&, Button&) {
             // A group blocks clicks only while it is enabled itself, so this locked one has no
             // effect.
             auto* g = p.addComponent<AlphaGroup>();
             g->interactable = false;
             g->setEnabled(false);
         }, true},
        {"faded but interactable group", [](GameObject& p, GameObject&, Button&) { p.addComponent<AlphaGroup>()->alpha = 0; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, because the setups deactivate objects and add groups that
        // would affect later ones.
        Engine e;
        GameObject* panel = createObject("Panel");
        GameObject* obj = createObject("Play", panel);
        auto* b = obj->addComponent<Button>();
        int heard = 0;
        // Added before the setup runs, so a silent click is due to the state under test and not to
        // a missing listener.
        b->onClick.addListener([&] { ++heard; });
        c.setUp(*panel, *obj, *b);
        // The return value and the event must agree: a caller told the click went through can
        // count on the listeners having been called.
        EXPECT_EQ(b->click(), c.clicks);
        EXPECT_EQ(heard, c.clicks ? 1 : 0);
    }
}

TEST(UIButton, ClickWorksAgainOnceReactivated) {
    Engine e;
    GameObject* panel = createObject("Panel");
    auto* b = createObject("Play", panel)->addComponent<Button>();
    int heard = 0;
    b->onClick.addListener([&] { ++heard; });
    // Only the parent is switched off; the button's own state is untouched, so reactivating the
    // parent is enough to bring it back.
    panel->setActive(false);
    EXPECT_FALSE(b->click());
    panel->setActive(true);
    EXPECT_TRUE(b->click());
    EXPECT_EQ(heard, 1);
}

// ---- Toggle ---------------------------------------------------------------------------------

TEST(UIToggle, NotifiesOnlyOnChangeValueFirstThenSceneListeners) {
    Engine e;
    auto* t = createObject("Sound")->addComponent<Toggle>();
    // The rest depends on a toggle starting out on: the first call below is a no-op only because
    // of that.
    ASSERT_TRUE(t->isOn());
    std::vector<std::string> heard;
    t->onValueChanged.subscribe([&](bool v) { heard.push_back(v ? "value:on" : "value:off"); });
    t->onChanged.addListener([&] { heard.push_back("changed"); });

    t->setIsOn(true);  // already on
    EXPECT_TRUE(heard.empty());
    t->setIsOn(false);
    // The order matters: listeners of the scene event may read state that the value listeners have
    // just updated.
    EXPECT_EQ(heard, (std::vector<std::string>{"value:off", "changed"}));
    t->setIsOn(false);
    EXPECT_EQ(heard.size(), 2u);

    t->setIsOnWithoutNotify(true);
    // The state does change here; only the notification is left out.
    EXPECT_TRUE(t->isOn());
    EXPECT_EQ(heard.size(), 2u);
}

// ---- Slider ---------------------------------------------------------------------------------

TEST(UISlider, ClampsAndRounds) {
    struct Case { float min, max; bool whole; float in, out; };
    const std::vector<Case> cases = {
        {0, 1, false, 0.25f, 0.25f},
        {0, 1, false, 1.5f, 1},
        {0, 1, false, -3, 0},
        {2, 10, true, 4.4f, 4},
        {2, 10, true, 4.6f, 5},
        {2, 10, true, 11.2f, 10},
        {2, 10, true, -1, 2},
        {1, 0, false, 5, 1},  // range given backwards still bounds the value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "[" << c.min << "," << c.max << "] whole=" << c.whole << " in=" << c.in);
        Engine e;
        auto* s = createObject("Volume")->addComponent<Slider>();
        // The limits and the rounding flag go in first, because setValue works with whatever they
        // are at the time of the call.
        s->minValue = c.min;
        s->maxValue = c.max;
        s->wholeNumbers = c.whole;
        s->setValue(c.in);
        EXPECT_FLOAT_EQ(s->value(), c.out);
        // The silent setter has to apply the same clamping and rounding, or code restoring a saved
        // value could store one out of range.
        s->setValueWithoutNotify(c.in);
        EXPECT_FLOAT_EQ(s->value(), c.out);
    }
}

TEST(UISlider, NotifiesOnlyWhenTheStoredValueChanges) {
    Engine e;
    auto* s = createObject("Volume")->addComponent<Slider>();
    std::vector<float> heard;
    // Keeps the values and not just a count, so the test also shows that listeners get the clamped
    // value and not the one passed in.
    s->onValueChanged.subscribe([&](float v) { heard.push_back(v); });

    s->setValue(0);    // unchanged
    s->setValue(2);    // clamps to 1
    s->setValue(1);    // same stored value
    s->setValue(5);    // clamps to 1 again
    s->setValue(0.5f);
    // Leaves no entry in the list, and the loud call after it adds none either, because the
    // comparison is with the stored value and not with the last one announced.
    s->setValueWithoutNotify(0.75f);
    s->setValue(0.75f);  // already there
    EXPECT_EQ(heard, (std::vector<float>{1, 0.5f}));

    s->wholeNumbers = true;
    s->maxValue = 10;
    // 3.2 rounds to 3 and is heard; 2.9 then rounds to the same 3 and is not. Rounding therefore
    // has to come before the comparison.
    s->setValue(3.2f);
    s->setValue(2.9f);  // rounds to the same 3
    EXPECT_EQ(heard, (std::vector<float>{1, 0.5f, 3}));
}

TEST(UISlider, RefusesNonNumbersKeepingTheValue) {
    Engine e;
    auto* s = createObject("Volume")->addComponent<Slider>();
    s->setValue(0.4f);
    int heard = 0;
    s->onValueChanged.subscribe([&](float) { ++heard; });
    // NaN fails every comparison, so a plain clamp could let it through, and since NaN differs
    // from itself each later call would look like a change.
    s->setValue(std::numeric_limits<float>::quiet_NaN());
    // Infinity could be clamped to the maximum, but it is refused too, so the old value stays
    // instead of jumping to the end.
    s->setValueWithoutNotify(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(s->value(), 0.4f);
    EXPECT_EQ(heard, 0);
}

TEST(UISlider, NormalizedValue) {
    Engine e;
    auto* s = createObject("Volume")->addComponent<Slider>();
    s->minValue = 10;
    s->maxValue = 20;
    s->setValue(12.5f);
    // (12.5 - 10) / (20 - 10) = 0.25.
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.25f);
    s->maxValue = 10;  // empty range: no division by zero
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0);
}

// ---- Scrollbar ------------------------------------------------------------------------------

TEST(UIScrollbar, ClampsAndSnapsToSteps) {
    // n steps leave n - 1 gaps between 0 and 1. With 5 the stops are 0.25 apart: 0.37 * 4 = 1.48
    // rounds to 1, giving 0.25, while 0.38 * 4 = 1.52 rounds to 2, giving 0.5.
    struct Case { int steps; float in, out; };
    const std::vector<Case> cases = {
        {0, 0.37f, 0.37f}, {1, 0.37f, 0.37f},  // fewer than two steps: continuous
        {0, 1.4f, 1},      {0, -0.2f, 0},
        {2, 0.49f, 0},     {2, 0.51f, 1},
        {5, 0.37f, 0.25f}, {5, 0.38f, 0.5f}, {5, 2, 1},
        {11, 0.33f, 0.3f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "steps=" << c.steps << " in=" << c.in);
        Engine e;
        auto* b = createObject("Bar")->addComponent<Scrollbar>();
        // Set before the value, which is snapped as it is stored.
        b->numberOfSteps = c.steps;
        b->setValue(c.in);
        EXPECT_NEAR(b->value(), c.out, 1e-6);
    }
}

TEST(UIScrollbar, NotifiesOnlyWhenTheSnappedValueChanges) {
    Engine e;
    auto* b = createObject("Bar")->addComponent<Scrollbar>();
    // Three steps allow 0, 0.5 and 1. Doubled, 0.6 becomes 1.2 and 0.4 becomes 0.8; both round to
    // 1, which is the middle stop.
    b->numberOfSteps = 3;
    std::vector<float> heard;
    b->onValueChanged.subscribe([&](float v) { heard.push_back(v); });
    b->setValue(0.1f);  // snaps to 0, unchanged
    b->setValue(0.6f);  // 0.5
    b->setValue(0.4f);  // still 0.5
    b->setValue(9);     // 1
    EXPECT_EQ(heard, (std::vector<float>{0.5f, 1}));
}

// ---- UTF-8 and InputField -------------------------------------------------------------------

TEST(UIText, Utf8LengthAndPrefix) {
    // Length and take are in characters, not bytes. A byte that is not part of a well-formed
    // sequence counts as one character by itself, so broken text still has a definite length and
    // can be cut anywhere.
    struct Case { const char* name; std::string s; size_t length; size_t take; std::string prefix; };
    // Some literals are split in two because a hex escape takes in any hex digits that follow:
    // "\xC3A" would be read as one escape, not as a byte and the letter A.
    const std::vector<Case> cases = {
        {"ascii", "Rider", 5, 3, "Rid"},
        {"empty", "", 0, 4, ""},
        {"two-byte", "Ånnä", 4, 2, "Ån"},
        {"three-byte", "€€x", 3, 1, "€"},
        {"four-byte", "\xF0\x9F\x8F\x8D" "a\xF0\x9F\x8F\x81", 3, 2, "\xF0\x9F\x8F\x8D" "a"},
        {"take more than there is", "é", 1, 9, "é"},
        {"stray continuation bytes", "a\x80\x80" "b", 4, 2, "a\x80"},
        {"truncated sequence at the end", "ab\xE2\x82", 4, 3, "ab\xE2"},
        {"lead byte then ascii", "\xC3" "A", 2, 1, "\xC3"},
        {"overlong form", "\xC0\xAF", 2, 1, "\xC0"},
        {"surrogate half", "\xED\xA0\x80", 3, 1, "\xED"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 4, 1, "\xF4"},
        {"invalid lead", "\xFF" "z", 2, 1, "\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both functions run on the same input because they have to count alike. If they
        // disagreed, a prefix cut to a limit could come out longer than that limit.
        EXPECT_EQ(utf8Length(c.s), c.length);
        EXPECT_EQ(utf8Prefix(c.s, c.take), c.prefix);
    }
}

struct UIInputField : testing::Test {
    // Declared before the field on purpose: members are initialised in order, and the object has
    // to be created with an engine in place.
    Engine e;
    InputField* field = createObject("Name")->addComponent<InputField>();
    std::vector<std::string> heard;
    void SetUp() override {
        // Records the full text on every notification, so tests can check both how often listeners
        // were called and what they were given.
        field->onValueChanged.subscribe([this](const std::string& t) { heard.push_back(t); });
    }
};

TEST_F(UIInputField, SetTextKeepsWholeCharactersUpToTheLimit) {
    field->characterLimit = 10;
    field->setText("Ånnä-Łucía12");  // 12 characters, 16 bytes
    EXPECT_EQ(field->text(), "Ånnä-Łucía");
    EXPECT_EQ(utf8Length(field->text()), 10u);

    // Three characters of four bytes each keep 12 bytes. A limit counted in bytes would cut the
    // first one apart.
    field->characterLimit = 3;
    field->setText("\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x8D");  // four 4-byte characters
    EXPECT_EQ(field->text(), "\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x8D");

    field->characterLimit = 0;  // no limit
    field->setText("Ånnä-Łucía12");
    EXPECT_EQ(field->text(), "Ånnä-Łucía12");

    EXPECT_EQ(heard.size(), 3u);
    field->setText("Ånnä-Łucía12");  // unchanged: no notification
    // Lowering the limit changes neither the text nor the list of notifications; it takes effect
    // with the next setText.
    field->characterLimit = 4;
    field->setText("Ånnä-X");  // trimmed to "Ånnä": a change
    field->setText("Ånnä-Y");  // trimmed to the same "Ånnä": none
    // Four entries for seven calls to setText would be wrong only if trimming came after the
    // comparison: "Ånnä-Y" differs from the stored text until it is cut.
    EXPECT_EQ(heard, (std::vector<std::string>{"Ånnä-Łucía",
                                               "\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x8D\xF0\x9F\x8F\x8D",
                                               "Ånnä-Łucía12", "Ånnä"}));
}

TEST_F(UIInputField, TypingStopsAtTheLimitAndBackspaceTakesWholeCharacters) {
    field->characterLimit = 5;
    field->typeText("Łu");
    // Three characters in seven bytes, which fill the field to exactly 5.
    field->typeText("c\xF0\x9F\x8F\x8Dí");
    field->typeText("a");  // full
    EXPECT_EQ(field->text(), "Łuc\xF0\x9F\x8F\x8Dí");
    // The refused letter leaves the text as it was, so it isn't announced.
    EXPECT_EQ(heard.size(), 2u);

    field->backspace();
    EXPECT_EQ(field->text(), "Łuc\xF0\x9F\x8F\x8D");
    field->backspace();
    EXPECT_EQ(field->text(), "Łuc");
    field->backspace();
    field->backspace();
    field->backspace();
    EXPECT_EQ(field->text(), "");
    field->backspace();  // nothing left: no notification
    // Two from typing and five from the backspaces that removed something.
    EXPECT_EQ(heard.size(), 7u);
    // Entries 0 and 1 come from typing and 2 from the first backspace, so 3 is the text after the
    // four-byte character went in one piece.
    EXPECT_EQ(heard[3], "Łuc");
}

// Backspace divides text as utf8Length does. Taking a whole broken run at once would remove more
// characters than the counter says.
TEST_F(UIInputField, BackspaceTakesOneBrokenByteAtATime) {
    field->setText("a\xE2\x82");  // a truncated three-byte sequence counts as two characters
    field->backspace();
    EXPECT_EQ(field->text(), "a\xE2");
    field->backspace();
    EXPECT_EQ(field->text(), "a");
}

TEST_F(UIInputField, TypingNeedsAFieldThePlayerCanReach) {
    field->typeText("ok");
    // Blocks the player's input in both directions, typing and deleting.
    field->interactable = false;
    field->typeText("x");
    field->backspace();
    field->interactable = true;
    field->gameObject().setActive(false);
    field->typeText("x");
    field->backspace();
    // One check covers four refused actions: an accepted "x" would lengthen the text and an
    // accepted backspace would shorten it.
    EXPECT_EQ(field->text(), "ok");
    field->setText("set by code");  // code may still fill it in
    EXPECT_EQ(field->text(), "set by code");
}

// ---- described fields --------------------------------------------------------------------------

TEST(UIRegistry, EveryWidgetDescribesTheFieldsScriptsRead) {
    // Scripts and scenes look these names up as strings, so a renamed field would still compile
    // and fail only at run time. Here it fails with the widget and field named.
    const std::vector<std::pair<const char*, std::vector<const char*>>> described = {
        {"Text", {"text", "color", "fontSize", "richText", "alignment"}},
        {"Image", {"color", "sprite", "filled", "fillAmount"}},
        {"AlphaGroup", {"alpha", "interactable"}},
        {"Outline", {"effectColor", "effectDistance"}},
        {"Button", {"interactable", "onClick"}},
        {"Toggle", {"interactable", "isOn"}},
        {"Slider", {"interactable", "minValue", "maxValue", "wholeNumbers", "value"}},
        {"Scrollbar", {"interactable", "size", "numberOfSteps", "value"}},
        {"ScrollView", {"content", "viewport", "horizontal", "vertical", "verticalScrollbar", "horizontalScrollbar", "normalizedPosition"}},
        {"InputField", {"interactable", "characterLimit", "placeholder", "text"}},
    };
    for (const auto& [type, fields] : described) {
        const TypeDesc* t = Registry::get().find(type);
        // Must stop on a missing type, because the lines below use the pointer. A missing field is
        // merely reported, so one run lists them all.
        ASSERT_NE(t, nullptr) << type;
        EXPECT_TRUE(t->isComponent) << type;
        for (const char* f : fields) EXPECT_NE(t->findField(f), nullptr) << type << "." << f;
    }
}

TEST(UIRegistry, PrivateStateReadsAndWritesByName) {
    Engine e;
    GameObject* obj = createObject("Settings");
    auto* slider = obj->addComponent<Slider>();
    auto* toggle = obj->addComponent<Toggle>();
    auto* input = obj->addComponent<InputField>();
    slider->setValue(0.75f);
    toggle->setIsOn(false);
    input->setText("Ånnä");

    // Finds a field through the component's own type. It uses EXPECT because ASSERT returns
    // without a value and can't be used in a lambda that returns one; a missing field gives an
    // empty reference instead.
    auto fieldView = [](Component* c, const char* name) {
        const FieldDesc* f = c->type().findField(name);
        EXPECT_NE(f, nullptr) << name;
        return f ? fieldOf(viewOf(c), *f) : ValueRef{};
    };

    // Looks the type up by name this time, so both ways of reaching a description are covered.
    const FieldDesc* value = Registry::get().find("Slider")->findField("value");
    ASSERT_NE(value, nullptr);
    // 0.75 and 0.25 are exact in binary, so the float held by the slider equals the double in the
    // Scalar with no tolerance.
    EXPECT_EQ(readScalar(fieldOf(viewOf(slider), *value)), Scalar(0.75));
    EXPECT_EQ(readScalar(fieldView(toggle, "isOn")), Scalar(false));
    EXPECT_EQ(readScalar(fieldView(input, "text")), Scalar(std::string("Ånnä")));

    EXPECT_TRUE(writeScalar(fieldView(slider, "value"), Scalar(0.25)));
    // Read back through the widget's own getter, which shows that the write reached the real
    // member and not a copy.
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    EXPECT_TRUE(writeScalar(fieldView(toggle, "isOn"), Scalar(true)));
    EXPECT_TRUE(toggle->isOn());
}

TEST(UIRegistry, SceneBindableOperationsNotify) {
    Engine e;
    GameObject* obj = createObject("Settings");
    auto* slider = obj->addComponent<Slider>();
    auto* toggle = obj->addComponent<Toggle>();
    int sliderHeard = 0, toggleHeard = 0;
    slider->onValueChanged.subscribe([&](float) { ++sliderHeard; });
    toggle->onValueChanged.subscribe([&](bool) { ++toggleHeard; });

    // Calling by name must go through the ordinary setter: the 3 arrives clamped to 1 and the
    // listener hears it once. Writing the field directly would skip both.
    EXPECT_TRUE(callOperation(*obj, "Slider", "setValue", {Scalar(3.0)}));  // clamped to 1
    EXPECT_TRUE(callOperation(*obj, "Toggle", "setIsOn", {Scalar(false)}));
    EXPECT_FLOAT_EQ(slider->value(), 1);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(sliderHeard, 1);
    EXPECT_EQ(toggleHeard, 1);
}

}  // namespace
}  // namespace dl
