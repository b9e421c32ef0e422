// The UI model: widgets as components on objects with a layout rectangle. The renderer draws
// this model; hit testing turns a click or a gamepad press into the same Button::click() a
// script's `press` makes.
#pragma once
#include <string>

#include "platform/Event.h"
#include "platform/GameObject.h"

namespace dl {

class Text : public Component {
    DL_COMPONENT(Text)
public:
    std::string text;
    Color color{0.1f, 0.1f, 0.1f, 1};
    int fontSize = 24;
    bool richText = false;
    int alignment = 4;  // 0..8: rows top, middle, bottom × columns left, centre, right
};

class Image : public Component {
    DL_COMPONENT(Image)
public:
    Color color;
    std::string sprite;  // picture name in assets/ (empty: a plain rectangle)
    bool filled = false;
    float fillAmount = 1;
};

class AlphaGroup : public Component {
    DL_COMPONENT(AlphaGroup)
public:
    float alpha = 1;
    bool interactable = true;
};

class Outline : public Component {
    DL_COMPONENT(Outline)
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};
};

// What a button is to the keys: its panel's main control (the first focus, and what Enter presses
// while nothing is focused), its back control (what Escape presses), or neither.
enum class KeyRole { None, Main, Back };
DL_ENUM(KeyRole, None, Main, Back)

class Button : public Component {
    DL_COMPONENT(Button)
public:
    bool interactable = true;
    KeyRole keyRole = KeyRole::None;
    SceneEvent onClick;
    // A press as a player makes it: only when active in the hierarchy and interactable.
    bool click();
    // Told of every accepted press before its listeners run (the ride recording); null: nobody.
    static inline void (*pressObserver)(Button&) = nullptr;
};

class Toggle : public Component {
    DL_COMPONENT(Toggle)
public:
    bool interactable = true;
    Event<bool> onValueChanged;
    SceneEvent onChanged;  // scene-bound listeners, raised after onValueChanged
    bool isOn() const { return isOn_; }
    // Raises the change notification only when the value changes.
    void setIsOn(bool v);
    void setIsOnWithoutNotify(bool v) { isOn_ = v; }

private:
    bool isOn_ = true;
};

class Slider : public Component {
    DL_COMPONENT(Slider)
public:
    bool interactable = true;
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    Event<float> onValueChanged;
    float value() const { return value_; }
    // Clamped to the range; raises the change notification only when the value changes.
    void setValue(float v);
    void setValueWithoutNotify(float v);
    float normalizedValue() const;

private:
    float value_ = 0;
};

class Scrollbar : public Component {
    DL_COMPONENT(Scrollbar)
public:
    bool interactable = true;
    float size = 0.2f;  // handle size, 0..1
    int numberOfSteps = 0;
    Event<float> onValueChanged;
    float value() const { return value_; }
    void setValue(float v);

private:
    float value_ = 0;
};

class ScrollView : public Component {
    DL_COMPONENT(ScrollView)
public:
    Ref<GameObject> content;
    Ref<GameObject> viewport;
    bool horizontal = false;
    bool vertical = true;
    Ref<Scrollbar> verticalScrollbar;
    Ref<Scrollbar> horizontalScrollbar;
    Vec2 normalizedPosition{0, 1};
};

class InputField : public Component {
    DL_COMPONENT(InputField)
public:
    bool interactable = true;
    int characterLimit = 0;  // 0: no limit; counted in characters, not bytes
    std::string placeholder;
    Event<const std::string&> onValueChanged;
    const std::string& text() const { return text_; }
    // Keeps at most characterLimit characters (whole UTF-8 sequences).
    void setText(const std::string& t);
    // Typed input: appended at the end, the limit applied.
    void typeText(const std::string& t);
    void backspace();

private:
    std::string text_;
};

// UTF-8 helpers for texts that count characters.
size_t utf8Length(const std::string& s);
std::string utf8Prefix(const std::string& s, size_t characters);

}  // namespace dl
