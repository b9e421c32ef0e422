// The player's hands on the UI: pointer hover, press and release, slider and scrollbar drags,
// wheel and drag scrolling, text input focus, and keyboard or gamepad navigation between the
// widgets. Every action lands on the model's own operations (Button::click, Toggle::setIsOn,
// Slider::setValue, Scrollbar::setValue, InputField::typeText/backspace), so the window reaches the
// game by the same paths a script does. Works on the last layout, the picture the player sees.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/UiLayout.h"
#include "platform/Input.h"

namespace dl::render {

class UiInput {
public:
    void pointerMove(const UiLayout& l, float x, float y);
    void pointerDown(const UiLayout& l, float x, float y);
    void pointerUp(const UiLayout& l, float x, float y);
    // dy > 0 scrolls up (towards the start), dx > 0 to the right.
    void wheel(const UiLayout& l, float x, float y, float dx, float dy);
    // A key went down. Returns true when the UI used it (typing into a field, moving the focus,
    // pressing a control). Tab and the arrows move the focus in reading order (rows from the top,
    // each from the left), starting at the screen's main control; Return presses the focused
    // control, or the main control while nothing is focused (in a text field: the panel's confirm
    // button); Escape presses the screen's back control.
    // `arrowsNavigate`: arrows may start moving the selection (off while riding, when they steer).
    bool keyDown(const UiLayout& l, Key k, bool shift, bool arrowsNavigate);
    // Text typed on the keyboard (UTF-8), for the focused field.
    void text(const std::string& utf8);
    // Drops hover, press, selection or focus on widgets that are gone or cannot be used.
    void validate(const UiLayout& l);

    GameObject* hovered() const { return hovered_.get(); }
    GameObject* pressed() const { return pressed_.get(); }
    GameObject* selected() const { return selected_.get(); }
    InputField* focused() const { return focused_.get(); }
    // True while the focused field wants text events (the window turns text input on).
    bool wantsText() const { return focused() != nullptr; }

    // Whether a player could use the widget now: enabled on an active object, interactable, and
    // no enabled alpha group on it or above it locking input.
    static bool usable(const Component& c, bool interactable);

private:
    // The front-most button on screen that can be pressed, named as one of `names`, below node
    // `within` (anywhere when -1).
    static int findNamed(const UiLayout& l, std::span<const std::string_view> names, int within);
    // The front-most button on screen that can be pressed and plays that part for the keys.
    static int findRole(const UiLayout& l, KeyRole role);
    // Every widget that can be chosen now, row by row from the top, each row from the left.
    static std::vector<std::vector<int>> readingRows(const UiLayout& l);
    // The screen's main control: the front-most button marked so, else the front-most text field.
    static int mainControl(const UiLayout& l);
    // Where the focus goes when nothing has it yet: the main control, else the first (or last).
    static int firstFocus(const UiLayout& l, bool backwards);
    // The node that takes a press at node i: the nearest one at i or above it holding a widget.
    static int widgetAt(const UiLayout& l, int node);
    static bool selectable(const UiLayout& l, int node);
    void activate(const UiLayout& l, int node);
    void dragTo(const UiLayout& l, float x, float y);
    void moveSelection(const UiLayout& l, float dx, float dy);
    void focus(InputField* f);

    Ref<GameObject> hovered_, pressed_, selected_, dragging_;
    Ref<InputField> focused_;
    // The field that last took the keys on its own as its panel came up; see validate.
    Ref<GameObject> readyField_;
    enum class Drag { None, Slider, Scrollbar, Scroll } drag_ = Drag::None;
    float dragStartX_ = 0, dragStartY_ = 0;
    Vec2 dragStartPos_;
    float lastX_ = -1, lastY_ = -1;
};

}  // namespace dl::render
