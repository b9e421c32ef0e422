// The UI model's widget logic: what a click, a toggle, a slider drag or typed text does to the
// widget's state, and which change notifications it raises. Drawing and hit testing live in the
// renderer; they end up calling these same functions.
#include "platform/UI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Debug.h"

namespace dl {

DL_DESCRIBE(Text, dl::Component) {
    d.field("text", &Text::text);
    d.field("color", &Text::color);
    d.field("fontSize", &Text::fontSize);
    d.field("richText", &Text::richText);
    d.field("alignment", &Text::alignment);
}

DL_DESCRIBE(Image, dl::Component) {
    d.field("color", &Image::color);
    d.field("sprite", &Image::sprite);
    d.field("filled", &Image::filled);
    d.field("fillAmount", &Image::fillAmount);
}

DL_DESCRIBE(AlphaGroup, dl::Component) {
    d.field("alpha", &AlphaGroup::alpha);
    d.field("interactable", &AlphaGroup::interactable);
}

DL_DESCRIBE(Outline, dl::Component) {
    d.field("effectColor", &Outline::effectColor);
    d.field("effectDistance", &Outline::effectDistance);
}

DL_DESCRIBE(Button, dl::Component) {
    d.field("interactable", &Button::interactable);
    d.field("keyRole", &Button::keyRole);
    d.field("onClick", &Button::onClick);
}

DL_DESCRIBE(Toggle, dl::Component) {
    d.field("interactable", &Toggle::interactable);
    d.field("isOn", &Toggle::isOn_);
    d.op("setIsOn", &Toggle::setIsOn);
}

DL_DESCRIBE(Slider, dl::Component) {
    d.field("interactable", &Slider::interactable);
    d.field("minValue", &Slider::minValue);
    d.field("maxValue", &Slider::maxValue);
    d.field("wholeNumbers", &Slider::wholeNumbers);
    d.field("value", &Slider::value_);
    d.op("setValue", &Slider::setValue);
}

DL_DESCRIBE(Scrollbar, dl::Component) {
    d.field("interactable", &Scrollbar::interactable);
    d.field("size", &Scrollbar::size);
    d.field("numberOfSteps", &Scrollbar::numberOfSteps);
    d.field("value", &Scrollbar::value_);
}

DL_DESCRIBE(ScrollView, dl::Component) {
    d.field("content", &ScrollView::content);
    d.field("viewport", &ScrollView::viewport);
    d.field("horizontal", &ScrollView::horizontal);
    d.field("vertical", &ScrollView::vertical);
    d.field("verticalScrollbar", &ScrollView::verticalScrollbar);
    d.field("horizontalScrollbar", &ScrollView::horizontalScrollbar);
    d.field("normalizedPosition", &ScrollView::normalizedPosition);
}

DL_DESCRIBE(InputField, dl::Component) {
    d.field("interactable", &InputField::interactable);
    d.field("characterLimit", &InputField::characterLimit);
    d.field("placeholder", &InputField::placeholder);
    d.field("text", &InputField::text_);
}

namespace {

// A player can reach a widget only while it is enabled on an object active in the hierarchy, the
// widget itself is interactable, and no enabled alpha group on it or above it switches input off
// (that is how a whole dimmed panel is locked at once).
bool acceptsPlayerInput(const Component& c, bool interactable) {
    if (!interactable || !c.isActiveAndEnabled()) return false;
    for (const GameObject* g = &c.gameObject(); g; g = g->parent())
        for (const auto& comp : g->components()) {
            auto* group = dynamic_cast<const AlphaGroup*>(comp.get());
            if (group && group->enabled() && !group->interactable) return false;
        }
    return true;
}

// Refuses values no widget can hold, so a bad script argument leaves the old value in place.
bool isUsable(float v, const Component& c, const char* what) {
    if (std::isfinite(v)) return true;
    Debug::warning(std::string(what) + " on '" + c.gameObject().name + "': ignored a value that is not a number");
    return false;
}

float sliderClamp(const Slider& s, float v) {
    // A range entered backwards still bounds the value rather than pinning it to one end.
    float lo = std::min(s.minValue, s.maxValue), hi = std::max(s.minValue, s.maxValue);
    v = std::clamp(v, lo, hi);
    if (s.wholeNumbers) v = std::round(v);
    return v;
}

}  // namespace

bool Button::click() {
    if (!acceptsPlayerInput(*this, interactable)) return false;
    if (pressObserver) pressObserver(*this);
    onClick.invoke();
    return true;
}

void Toggle::setIsOn(bool v) {
    if (v == isOn_) return;
    isOn_ = v;
    onValueChanged.raise(v);
    onChanged.invoke();
}

void Slider::setValue(float v) {
    if (!isUsable(v, *this, "Slider")) return;
    v = sliderClamp(*this, v);
    if (v == value_) return;
    value_ = v;
    onValueChanged.raise(v);
}

void Slider::setValueWithoutNotify(float v) {
    if (!isUsable(v, *this, "Slider")) return;
    value_ = sliderClamp(*this, v);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Scrollbar::setValue(float v) {
    if (!isUsable(v, *this, "Scrollbar")) return;
    v = std::clamp(v, 0.0f, 1.0f);
    if (numberOfSteps > 1) {
        float last = static_cast<float>(numberOfSteps - 1);
        v = std::round(v * last) / last;
    }
    if (v == value_) return;
    value_ = v;
    onValueChanged.raise(v);
}

// ---- text input -------------------------------------------------------------------------------

namespace {

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Bytes in the character that starts at i. A well-formed sequence (no overlong forms, no
// surrogates, nothing past U+10FFFF) is one character; any other byte is a character on its own,
// so a broken name can still be counted and trimmed without reading past its end.
size_t charBytes(const std::string& s, size_t i) {
    auto b0 = static_cast<unsigned char>(s[i]);
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 < 0x80) return 1;
    else if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else return 1;
    if (s.size() - i < n) return 1;
    auto b1 = static_cast<unsigned char>(s[i + 1]);
    if (b1 < lo || b1 > hi) return 1;
    for (size_t k = 2; k < n; ++k)
        if (!isContinuation(static_cast<unsigned char>(s[i + k]))) return 1;
    return n;
}

// Byte length of the first `characters` characters (all of s if it has fewer).
size_t prefixBytes(const std::string& s, size_t characters) {
    size_t i = 0;
    for (size_t c = 0; c < characters && i < s.size(); ++c) i += charBytes(s, i);
    return i;
}

}  // namespace

size_t utf8Length(const std::string& s) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); i += charBytes(s, i)) ++count;
    return count;
}

std::string utf8Prefix(const std::string& s, size_t characters) {
    return s.substr(0, prefixBytes(s, characters));
}

void InputField::setText(const std::string& t) {
    std::string kept = characterLimit > 0 ? utf8Prefix(t, static_cast<size_t>(characterLimit)) : t;
    if (kept == text_) return;
    text_ = std::move(kept);
    onValueChanged.raise(text_);
}

void InputField::typeText(const std::string& t) {
    // Typing is a player's action, so it reaches only a field the player could focus.
    if (t.empty() || !acceptsPlayerInput(*this, interactable)) return;
    std::string added = t;
    if (characterLimit > 0) {
        size_t have = utf8Length(text_);
        size_t limit = static_cast<size_t>(characterLimit);
        if (have >= limit) return;
        added = utf8Prefix(t, limit - have);
    }
    if (added.empty()) return;
    text_ += added;
    onValueChanged.raise(text_);
}

void InputField::backspace() {
    if (text_.empty() || !acceptsPlayerInput(*this, interactable)) return;
    // Walk forward, since only a forward walk agrees with how broken bytes were counted.
    size_t last = 0;
    for (size_t i = 0; i < text_.size(); i += charBytes(text_, i)) last = i;
    text_.erase(last);
    onValueChanged.raise(text_);
}

}  // namespace dl
