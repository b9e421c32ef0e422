#include "engine/render/UiInput.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace dl::render {

namespace {

constexpr float kDragThreshold = 12;  // pixels before a press inside a scroll view becomes a drag
constexpr float kWheelStep = 60;      // pixels per wheel notch
// The buttons Escape and Return in a text field press, by their names in the scenes.
constexpr std::string_view kBackNames[] = {"Back", "Close", "No", "Cancel"};
constexpr std::string_view kConfirmNames[] = {"Login", "OK", "Ok", "Confirm", "Submit"};

// The search starts at the node itself; -1 as input gives -1, so a missed hit can be passed
// straight in.
int scrollAncestor(const UiLayout& l, int node) {
    for (int i = node; i >= 0; i = l.nodes()[i].parent)
        if (l.nodes()[i].scroll) return i;
    return -1;
}

// A square counts as horizontal.
bool isVertical(const UiRect& r) { return r.h() > r.w(); }

// Moves a scroll view by a distance in pixels, through its scrollbar when it has one.
void scrollBy(const UiLayout& l, ScrollView& v, float dx, float dy) {
    // Null when the layout placed no content for this view, and then there is nothing to move.
    const UiScrollRange* range = l.scrollRange(&v);
    if (!range) return;
    if (v.horizontal && range->rangeX > 0 && dx != 0) {
        Scrollbar* bar = v.horizontalScrollbar.get();
        // Pixels become a share of the hidden length: 30 pixels over a range of 300 move the
        // position by 0.1. The layout reads a linked scrollbar in place of `normalizedPosition`,
        // so the new value has to go to the bar or it would have no effect.
        float nx = (bar ? bar->value() : v.normalizedPosition.x) + dx / range->rangeX;
        if (bar) bar->setValue(clamp01(nx));
        else v.normalizedPosition.x = clamp01(nx);
    }
    if (v.vertical && range->rangeY > 0 && dy != 0) {
        Scrollbar* bar = v.verticalScrollbar.get();
        // Vertically 1 is the top, so a positive distance moves towards the start.
        float ny = (bar ? bar->value() : v.normalizedPosition.y) + dy / range->rangeY;
        if (bar) bar->setValue(clamp01(ny));
        else v.normalizedPosition.y = clamp01(ny);
    }
}

}  // namespace

// One locking group anywhere up the chain is enough; an interactable group further in does not
// lift it.
bool UiInput::usable(const Component& c, bool interactable) {
    if (!interactable || !c.isActiveAndEnabled()) return false;
    for (const GameObject* g = &c.gameObject(); g; g = g->parent())
        for (const auto& comp : g->components()) {
            if (!comp->type().isA(&AlphaGroup::staticType())) continue;
            auto* group = static_cast<const AlphaGroup*>(comp.get());
            if (group->enabled() && !group->interactable) return false;
        }
    return true;
}

// A label or icon inside a button thus counts as the button. A widget that is not interactable is
// still returned, so it absorbs the press instead of letting it through to a scroll view around
// it.
int UiInput::widgetAt(const UiLayout& l, int node) {
    for (int i = node; i >= 0; i = l.nodes()[i].parent) {
        const UiNode& n = l.nodes()[i];
        if (n.button || n.toggle || n.slider || n.scrollbar || n.input || n.scroll) return i;
    }
    return -1;
}

// Scrollbars and scroll views are left out: the keyboard goes only to buttons, toggles, sliders
// and fields.
bool UiInput::selectable(const UiLayout& l, int i) {
    const UiNode& n = l.nodes()[i];
    bool ok = (n.button && usable(*n.button, n.button->interactable)) || (n.toggle && usable(*n.toggle, n.toggle->interactable)) ||
              (n.slider && usable(*n.slider, n.slider->interactable)) || (n.input && usable(*n.input, n.input->interactable));
    if (!ok || n.alpha <= 0.01f) return false;
    // The probe below uses the middle of the visible part, not of the whole widget. One spanning 0
    // to 100 but clipped at 40 is tested at 20, so a half-scrolled button can still be chosen.
    UiRect seen = n.rect.intersect(n.clip).intersect({0, 0, l.canvas().windowW, l.canvas().windowH});
    if (seen.empty()) return false;
    // Only what the player can see: a widget covered by a panel on top cannot be chosen.
    float cx = (seen.x0 + seen.x1) * 0.5f, cy = (seen.y0 + seen.y1) * 0.5f;
    return widgetAt(l, l.hit(cx, cy)) == i;
}

void UiInput::focus(InputField* f) { focused_ = f; }

// At most one widget of the node acts, in the order button, toggle, field.
void UiInput::activate(const UiLayout& l, int i) {
    const UiNode& n = l.nodes()[i];
    if (n.button) n.button->click();
    else if (n.toggle) {
        if (usable(*n.toggle, n.toggle->interactable)) n.toggle->setIsOn(!n.toggle->isOn());
    } else if (n.input) {
        if (usable(*n.input, n.input->interactable)) focus(n.input);
    }
}

void UiInput::dragTo(const UiLayout& l, float x, float y) {
    // Looked up afresh because the layout may have been rebuilt since the drag began; if the
    // object has left it, the drag ends.
    int i = l.indexOf(dragging_.get());
    if (i < 0) {
        drag_ = Drag::None;
        return;
    }
    const UiNode& n = l.nodes()[i];
    const UiRect& r = n.rect;
    if (drag_ == Drag::Slider && n.slider && usable(*n.slider, n.slider->interactable)) {
        // A vertical slider grows upwards while window pixels run down, hence the distance from
        // the bottom edge. The floor of one pixel avoids a division by zero on a collapsed
        // rectangle.
        float t = isVertical(r) ? (r.y1 - y) / std::max(r.h(), 1.0f) : (x - r.x0) / std::max(r.w(), 1.0f);
        Slider& s = *n.slider;
        s.setValue(s.minValue + clamp01(t) * (s.maxValue - s.minValue));
    } else if (drag_ == Drag::Scrollbar && n.scrollbar && usable(*n.scrollbar, n.scrollbar->interactable)) {
        Scrollbar& s = *n.scrollbar;
        bool vert = isVertical(r);
        float len = vert ? r.h() : r.w();
        // Puts the middle of the handle under the pointer. On a track of 200 with size 0.25 the
        // handle is 50 and 150 remain free, so 100 along gives (100 - 25) / 150 = 0.5. A handle
        // that fills the track leaves no travel and the value is 0.
        float handle = clamp01(s.size) * len;
        float along = vert ? (r.y1 - y) : (x - r.x0);
        float free = len - handle;
        s.setValue(free > 0 ? clamp01((along - handle * 0.5f) / free) : 0.0f);
    } else if (drag_ == Drag::Scroll && n.scroll) {
        // The signs make the content follow the pointer: moving right lowers the horizontal
        // position, moving down raises the vertical one.
        scrollBy(l, *n.scroll, -(x - lastX_), (y - lastY_));
    }
}

void UiInput::pointerMove(const UiLayout& l, float x, float y) {
    // Real mouse movement takes over from the keyboard and drops its selection; a jitter of up to
    // 2 pixels per event does not. The negative start value keeps the first event from counting as
    // a move.
    if (lastX_ >= 0 && (std::fabs(x - lastX_) > 2 || std::fabs(y - lastY_) > 2)) selected_ = nullptr;
    int w = widgetAt(l, l.hit(x, y));
    hovered_ = w >= 0 ? l.nodes()[w].object : nullptr;
    if (pressed_ && drag_ == Drag::None) {
        // A press that travels inside a scroll view turns into scrolling it.
        int pi = l.indexOf(pressed_.get());
        int si = pi >= 0 ? scrollAncestor(l, l.nodes()[pi].parent) : -1;
        // Measured from where the press began, so slow moves add up: 9 right and 9 down is 12.7
        // and starts the drag. Clearing `pressed_` keeps the release from clicking the button as
        // well.
        if (si >= 0 && std::hypot(x - dragStartX_, y - dragStartY_) > kDragThreshold) {
            pressed_ = nullptr;
            drag_ = Drag::Scroll;
            dragging_ = l.nodes()[si].object;
        }
    }
    // Runs before the last position is updated, because scrolling works on the difference between
    // the two.
    if (drag_ != Drag::None) dragTo(l, x, y);
    lastX_ = x;
    lastY_ = y;
}

void UiInput::pointerDown(const UiLayout& l, float x, float y) {
    // Also the starting point of a scroll drag, whose first step would otherwise jump from an
    // older position.
    lastX_ = x;
    lastY_ = y;
    dragStartX_ = x;
    dragStartY_ = y;
    selected_ = nullptr;
    int w = widgetAt(l, l.hit(x, y));
    // A press anywhere but on the focused field takes the focus away, even on empty space.
    if (w < 0 || l.nodes()[w].input != focused()) focus(nullptr);
    if (w < 0) return;
    const UiNode& n = l.nodes()[w];
    if (n.slider) {
        drag_ = Drag::Slider;
        dragging_ = n.object;
        // The value jumps to the pointer at once, without waiting for a move. A slider that is not
        // usable is still grabbed, but `dragTo` leaves its value alone.
        dragTo(l, x, y);
    } else if (n.scrollbar) {
        drag_ = Drag::Scrollbar;
        dragging_ = n.object;
        dragTo(l, x, y);
    } else if (n.input) {
        if (usable(*n.input, n.input->interactable)) focus(n.input);
    } else if (n.button || n.toggle) {
        // Only remembered here; the click waits for the release, so the player can still slide off
        // or begin to scroll.
        pressed_ = n.object;
    } else if (n.scroll) {
        drag_ = Drag::Scroll;
        dragging_ = n.object;
    }
}

void UiInput::pointerUp(const UiLayout& l, float x, float y) {
    if (drag_ != Drag::None) dragTo(l, x, y);
    drag_ = Drag::None;
    dragging_ = nullptr;
    GameObject* p = pressed_.get();
    // Cleared before `activate`, so whatever the click sets off finds no press pending.
    pressed_ = nullptr;
    if (!p) return;
    int w = widgetAt(l, l.hit(x, y));
    // Released over the widget it went down on: that is a click.
    if (w >= 0 && l.nodes()[w].object == p) activate(l, w);
}

void UiInput::wheel(const UiLayout& l, float x, float y, float dx, float dy) {
    int s = scrollAncestor(l, l.hit(x, y));
    if (s < 0) return;
    ScrollView& v = *l.nodes()[s].scroll;
    const UiScrollRange* range = l.scrollRange(&v);
    if (!range) return;
    // A row that only scrolls sideways takes the wheel sideways.
    bool sideways = !(v.vertical && range->rangeY > 0);
    // Wheel up means towards the start, which is the left here, hence the minus: one notch down
    // scrolls 60 pixels to the right.
    if (sideways) scrollBy(l, v, (dx - dy) * kWheelStep, 0);
    else scrollBy(l, v, dx * kWheelStep, dy * kWheelStep);
}

std::vector<std::vector<int>> UiInput::readingRows(const UiLayout& l) {
    auto centre = [&](int i) {
        const UiRect& r = l.nodes()[static_cast<size_t>(i)].rect;
        return Vec2{(r.x0 + r.x1) * 0.5f, (r.y0 + r.y1) * 0.5f};
    };
    std::vector<int> all;
    for (size_t i = 0; i < l.nodes().size(); ++i)
        if (selectable(l, static_cast<int>(i))) all.push_back(static_cast<int>(i));
    std::stable_sort(all.begin(), all.end(), [&](int a, int b) { return centre(a).y < centre(b).y; });
    // A row is what sits beside its first widget: centres within that widget's height.
    std::vector<std::vector<int>> rows;
    for (int i : all) {
        if (!rows.empty()) {
            const UiRect& first = l.nodes()[static_cast<size_t>(rows.back().front())].rect;
            if (centre(i).y <= first.y1) {
                rows.back().push_back(i);
                continue;
            }
        }
        rows.push_back({i});
    }
    for (auto& row : rows) std::stable_sort(row.begin(), row.end(), [&](int a, int b) { return centre(a).x < centre(b).x; });
    return rows;
}

int UiInput::mainControl(const UiLayout& l) {
    int main = findRole(l, KeyRole::Main);
    if (main >= 0) return main;
    // A panel that asks for a text is there for its field.
    for (int i = static_cast<int>(l.nodes().size()) - 1; i >= 0; --i)
        if (l.nodes()[static_cast<size_t>(i)].input && selectable(l, i)) return i;
    return -1;
}

int UiInput::firstFocus(const UiLayout& l, bool backwards) {
    int main = mainControl(l);
    if (main >= 0) return main;
    auto rows = readingRows(l);
    if (rows.empty()) return -1;
    return backwards ? rows.back().back() : rows.front().front();
}

void UiInput::moveSelection(const UiLayout& l, float dx, float dy) {
    int cur = l.indexOf(selected_.get());
    const UiRect& c = l.nodes()[cur].rect;
    float cx = (c.x0 + c.x1) * 0.5f, cy = (c.y0 + c.y1) * 0.5f;
    auto rows = readingRows(l);
    int row = -1, col = -1;
    for (size_t r = 0; r < rows.size() && row < 0; ++r)
        for (size_t k = 0; k < rows[r].size(); ++k)
            if (rows[r][k] == cur) row = static_cast<int>(r), col = static_cast<int>(k);
    if (row >= 0 && dy != 0) {
        // Up and down go to the row before or after, to its widget nearest across.
        int to = row + (dy > 0 ? 1 : -1);
        if (to < 0 || to >= static_cast<int>(rows.size())) return;
        int best = -1;
        float bestGap = 0;
        for (int i : rows[static_cast<size_t>(to)]) {
            const UiRect& r = l.nodes()[static_cast<size_t>(i)].rect;
            float gap = std::fabs((r.x0 + r.x1) * 0.5f - cx);
            if (best < 0 || gap < bestGap) best = i, bestGap = gap;
        }
        selected_ = l.nodes()[static_cast<size_t>(best)].object;
        return;
    }
    if (row >= 0) {
        // Left and right go along the row; past its end, to the nearest widget that way.
        int to = col + (dx > 0 ? 1 : -1);
        const auto& line = rows[static_cast<size_t>(row)];
        if (to >= 0 && to < static_cast<int>(line.size())) {
            selected_ = l.nodes()[static_cast<size_t>(line[static_cast<size_t>(to)])].object;
            return;
        }
    }
    int best = -1;
    float bestScore = 0;
    for (size_t i = 0; i < l.nodes().size(); ++i) {
        if (static_cast<int>(i) == cur || !selectable(l, static_cast<int>(i))) continue;
        const UiRect& r = l.nodes()[i].rect;
        float ox = (r.x0 + r.x1) * 0.5f - cx, oy = (r.y0 + r.y1) * 0.5f - cy;
        float along = ox * dx + oy * dy;
        if (along <= 1) continue;
        float across = std::fabs(ox * dy - oy * dx);
        float score = along + 2 * across;
        if (best < 0 || score < bestScore) best = static_cast<int>(i), bestScore = score;
    }
    if (best >= 0) selected_ = l.nodes()[best].object;
}

int UiInput::findRole(const UiLayout& l, KeyRole role) {
    for (int i = static_cast<int>(l.nodes().size()) - 1; i >= 0; --i) {
        const UiNode& n = l.nodes()[static_cast<size_t>(i)];
        if (!n.button || !selectable(l, i)) continue;
        bool named = role == KeyRole::Back && std::find(std::begin(kBackNames), std::end(kBackNames), n.object->name) != std::end(kBackNames);
        if (n.button->keyRole == role || named) return i;
    }
    return -1;
}

int UiInput::findNamed(const UiLayout& l, std::span<const std::string_view> names, int within) {
    // The one drawn last is on top: the panel in front is the one the key is for.
    for (int i = static_cast<int>(l.nodes().size()) - 1; i >= 0; --i) {
        const UiNode& n = l.nodes()[static_cast<size_t>(i)];
        if (!n.button || std::find(names.begin(), names.end(), n.object->name) == names.end() || !selectable(l, i)) continue;
        bool inside = within < 0;
        // Climbs from the button's parent, so `within` itself does not count as being inside.
        for (int p = n.parent; p >= 0 && !inside; p = l.nodes()[static_cast<size_t>(p)].parent) inside = p == within;
        if (inside) return i;
    }
    return -1;
}

bool UiInput::keyDown(const UiLayout& l, Key k, bool shift, bool arrowsNavigate) {
    if (InputField* f = focused()) {
        switch (k) {
            case Key::Backspace: f->backspace(); return true;
            case Key::Return: {
                // Enter in a field confirms its panel, as its OK button would; with nothing typed
                // there is nothing to confirm, and the field keeps the keys.
                if (f->text().empty()) return true;
                focus(nullptr);
                int field = l.indexOf(&f->gameObject());
                int panel = field >= 0 ? l.nodes()[field].parent : -1;
                int ok = panel >= 0 ? findNamed(l, kConfirmNames, panel) : -1;
                if (ok >= 0) {
                    selected_ = l.nodes()[ok].object;
                    activate(l, ok);
                }
                return true;
            }
            case Key::Escape: focus(nullptr); return true;
            case Key::Tab:
                // On from the field, whether the keys or the pointer brought the player there.
                selected_ = &f->gameObject();
                focus(nullptr);
                break;
            default: return k != Key::F11;
        }
    }
    int cur = l.indexOf(selected_.get());
    if (cur >= 0 && !selectable(l, cur)) cur = -1, selected_ = nullptr;
    auto choose = [&](int i) {
        if (i >= 0) selected_ = l.nodes()[static_cast<size_t>(i)].object;
        return i >= 0;
    };
    switch (k) {
        case Key::Tab: {
            if (cur < 0) return choose(firstFocus(l, shift));
            std::vector<int> order;
            for (const auto& row : readingRows(l)) order.insert(order.end(), row.begin(), row.end());
            auto at = std::find(order.begin(), order.end(), cur);
            if (at == order.end()) return choose(firstFocus(l, shift));
            int n = static_cast<int>(order.size()), here = static_cast<int>(at - order.begin());
            return choose(order[static_cast<size_t>((here + (shift ? n - 1 : 1)) % n)]);
        }
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down: {
            if (cur < 0) {
                if (!arrowsNavigate) return false;
                return choose(firstFocus(l, false));
            }
            const UiNode& n = l.nodes()[cur];
            if (n.slider && (k == Key::Left || k == Key::Right)) {
                Slider& s = *n.slider;
                float step = s.wholeNumbers ? 1.0f : (s.maxValue - s.minValue) * 0.1f;
                s.setValue(s.value() + (k == Key::Right ? step : -step));
                return true;
            }
            float dx = k == Key::Left ? -1.0f : k == Key::Right ? 1.0f : 0.0f;
            float dy = k == Key::Up ? -1.0f : k == Key::Down ? 1.0f : 0.0f;
            moveSelection(l, dx, dy);
            return true;
        }
        case Key::Return:
            // With nothing focused, Enter takes the screen's main control (Continue, Play).
            if (cur < 0) {
                cur = mainControl(l);
                if (!choose(cur)) return false;
            }
            activate(l, cur);
            return true;
        case Key::Escape: {
            // Back, as the screen's own back or close control does.
            selected_ = nullptr;
            int back = findRole(l, KeyRole::Back);
            if (back < 0) return false;
            activate(l, back);
            return true;
        }
        default: return false;
    }
}

void UiInput::text(const std::string& utf8) {
    if (InputField* f = focused()) f->typeText(utf8);
}

void UiInput::validate(const UiLayout& l) {
    auto shown = [&](Ref<GameObject>& r) {
        if (r && (!r->activeInHierarchy() || l.indexOf(r.get()) < 0)) r = nullptr;
    };
    shown(hovered_);
    shown(pressed_);
    shown(selected_);
    shown(dragging_);
    if (!dragging_) drag_ = Drag::None;
    if (InputField* f = focused(); f && (!usable(*f, f->interactable) || l.indexOf(&f->gameObject()) < 0)) focus(nullptr);
    // A panel that is there for its field (the name panel) comes up ready to type in it, once each
    // time it shows, so the first letters a player types are not lost; Escape or a click elsewhere
    // then leave it as they would.
    int main = mainControl(l);
    const UiNode* n = main >= 0 ? &l.nodes()[static_cast<size_t>(main)] : nullptr;
    if (!n || !n->input) {
        readyField_ = nullptr;
    } else if (readyField_.get() != n->object) {
        readyField_ = n->object;
        if (!focused() && !selected_) focus(n->input);
    }
}

}  // namespace dl::render
