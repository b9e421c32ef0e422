#include "engine/render/UiLayout.h"

#include <algorithm>

#include "engine/core/World.h"

namespace dl::render {

// Rectangles that do not meet give one of zero size, never a negative one.
UiRect UiRect::intersect(const UiRect& o) const {
    UiRect r{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    if (r.x1 < r.x0) r.x1 = r.x0;
    if (r.y1 < r.y0) r.y1 = r.y0;
    return r;
}

UiCanvas makeCanvas(float w, float h, float top, float bottom) {
    UiCanvas c;
    // A minimised window may report 0; one pixel keeps the scale above zero for the divisions
    // below.
    c.windowW = std::max(w, 1.0f);
    c.windowH = std::max(h, 1.0f);
    // Each strip may take at most a quarter of the window, so the game's own UI always has room.
    c.top = std::clamp(top, 0.0f, c.windowH * 0.25f);
    c.bottom = std::clamp(bottom, 0.0f, c.windowH * 0.25f);
    float usable = c.windowH - c.top - c.bottom;
    // The smaller ratio lets the whole reference area fit: with 2 across and 1.5 down the scale is
    // 1.5, and the canvas becomes wider than the reference in its own units.
    c.scale = std::min(c.windowW / UiCanvas::kReferenceW, usable / UiCanvas::kReferenceH);
    c.width = c.windowW / c.scale;
    c.height = usable / c.scale;
    return c;
}

namespace {

template <class T>
T* enabledOf(const std::unique_ptr<Component>& c) {
    // The type is checked before the static cast, which does no check itself.
    if (!c->enabled() || c->engineState().destroyed || !c->type().isA(&T::staticType())) return nullptr;
    return static_cast<T*>(c.get());
}

}  // namespace

// Persistent roots come after the scene's, so they are drawn and hit on top. Scene roots marked as
// templates stay out.
void UiLayout::build(const World& world, const UiCanvas& canvas) {
    canvas_ = canvas;
    nodes_.clear();
    scrolls_.clear();
    clippers_.clear();
    pendingContent_.clear();
    childClip_.clear();
    unit_.clear();
    for (GameObject* r : world.sceneRoots())
        if (!r->templateRoot) visit(r, -1);
    for (GameObject* r : world.persistentRoots()) visit(r, -1);
}

static bool isControl(const GameObject& g) {
    for (const auto& c : g.components()) {
        if (enabledOf<Button>(c) || enabledOf<Toggle>(c) || enabledOf<InputField>(c)) return true;
        if (auto* s = enabledOf<Slider>(c); s && s->interactable) return true;
    }
    return false;
}

void UiLayout::visit(GameObject* g, int parent) {
    if (!g->activeSelf() || g->destroyQueued) return;
    if (!controls && g->hasRect && isControl(*g)) return;
    int self = parent;
    size_t first = nodes_.size();
    if (g->hasRect) {
        UiNode n;
        n.object = g;
        n.parent = parent;
        UiRect p{0, canvas_.top, canvas_.windowW, canvas_.windowH - canvas_.bottom};
        Vec2 unit{canvas_.scale, canvas_.scale};
        UiRect inheritedClip = p;
        float alpha = 1;
        if (parent >= 0) {
            p = nodes_[parent].rect;
            unit = unit_[parent];
            inheritedClip = childClip_[parent];
            alpha = nodes_[parent].alpha;
        }
        const RectData& r = g->rect;
        // Anchors measure up from the bottom; window pixels run down.
        float ax0 = p.x0 + r.anchorMin.x * p.w(), ax1 = p.x0 + r.anchorMax.x * p.w();
        float ayB = p.y1 - r.anchorMin.y * p.h(), ayT = p.y1 - r.anchorMax.y * p.h();
        float w = (ax1 - ax0) + r.sizeDelta.x * unit.x;
        float h = (ayB - ayT) + r.sizeDelta.y * unit.y;
        float px = ax0 + r.pivot.x * (ax1 - ax0) + r.anchoredPosition.x * unit.x;
        float py = ayB - r.pivot.y * (ayB - ayT) - r.anchoredPosition.y * unit.y;
        // The object's own scale (a punch or scale tween) grows it about its pivot, and its children with it.
        w *= g->localScale.x;
        h *= g->localScale.y;
        n.rect = {px - r.pivot.x * w, py - (1 - r.pivot.y) * h, 0, 0};
        n.rect.x1 = n.rect.x0 + w;
        n.rect.y1 = n.rect.y0 + h;
        n.clip = inheritedClip;
        for (const auto& c : g->components()) {
            if (auto* a = enabledOf<AlphaGroup>(c)) alpha *= a->alpha;
            if (auto* x = enabledOf<Image>(c)) n.image = x;
            if (auto* x = enabledOf<Text>(c)) n.text = x;
            if (auto* x = enabledOf<Outline>(c)) n.outline = x;
            if (auto* x = enabledOf<Button>(c)) n.button = x;
            if (auto* x = enabledOf<Toggle>(c)) n.toggle = x;
            if (auto* x = enabledOf<Slider>(c)) n.slider = x;
            if (auto* x = enabledOf<Scrollbar>(c)) n.scrollbar = x;
            if (auto* x = enabledOf<InputField>(c)) n.input = x;
            // A disabled scroll view still clips; it only stops moving its content.
            if (c->type().isA(&ScrollView::staticType()) && !c->engineState().destroyed) {
                auto* sv = static_cast<ScrollView*>(c.get());
                n.scroll = sv->enabled() ? sv : nullptr;
                GameObject* vp = sv->viewport ? sv->viewport.get() : g;
                clippers_.push_back(vp);
                if (GameObject* content = sv->content.get()) pendingContent_.push_back({content, sv, -1});
            }
        }
        n.alpha = alpha;
        n.unit = unit.y * g->localScale.y;
        n.insideInput = parent >= 0 && (nodes_[parent].input || nodes_[parent].insideInput);
        UiRect childClip = inheritedClip;
        if (std::find(clippers_.begin(), clippers_.end(), g) != clippers_.end()) childClip = n.rect.intersect(inheritedClip);
        for (auto& pc : pendingContent_)
            if (pc.viewport < 0 && pc.view->viewport.get() == g) pc.viewport = static_cast<int>(nodes_.size());
        for (auto& pc : pendingContent_)
            if (pc.viewport < 0 && !pc.view->viewport && &pc.view->gameObject() == g) pc.viewport = static_cast<int>(nodes_.size());
        self = static_cast<int>(nodes_.size());
        nodes_.push_back(n);
        childClip_.push_back(childClip);
        unit_.push_back({unit.x * g->localScale.x, unit.y * g->localScale.y});
    }
    for (GameObject* ch : g->children()) visit(ch, self);

    // A scroll view's content moves as a whole once its extent is known.
    if (g->hasRect) {
        for (const auto& pc : pendingContent_) {
            if (pc.content != g || pc.viewport < 0) continue;
            UiRect ext = nodes_[first].rect;
            for (size_t i = first + 1; i < nodes_.size(); ++i) {
                const UiRect& r = nodes_[i].rect;
                ext = {std::min(ext.x0, r.x0), std::min(ext.y0, r.y0), std::max(ext.x1, r.x1), std::max(ext.y1, r.y1)};
            }
            const UiRect& v = nodes_[pc.viewport].rect;
            UiScrollRange range;
            range.view = pc.view;
            range.node = pc.viewport;
            range.rangeX = std::max(0.0f, ext.w() - v.w());
            range.rangeY = std::max(0.0f, ext.h() - v.h());
            float dx = 0, dy = 0;
            if (pc.view->enabled()) {
                // A linked scrollbar is where the position lives, so what the logic sets on it shows.
                Vec2 np = pc.view->normalizedPosition;
                if (Scrollbar* hs = pc.view->horizontalScrollbar.get()) np.x = hs->value();
                if (Scrollbar* vs = pc.view->verticalScrollbar.get()) np.y = vs->value();
                np = {clamp01(np.x), clamp01(np.y)};
                if (pc.view->horizontal && range.rangeX > 0) dx = (v.x0 + np.x * (v.w() - ext.w())) - ext.x0;
                if (pc.view->vertical && range.rangeY > 0) dy = (v.y0 + (1 - np.y) * (v.h() - ext.h())) - ext.y0;
            }
            if (dx != 0 || dy != 0)
                for (size_t i = first; i < nodes_.size(); ++i) {
                    UiRect& r = nodes_[i].rect;
                    r = {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy};
                }
            scrolls_.push_back(range);
            break;
        }
    }
}

// A point outside the clip box misses the node even when its rectangle reaches there, so
// scrolled-out rows take no clicks.
int UiLayout::hit(float x, float y) const {
    for (size_t i = nodes_.size(); i-- > 0;) {
        const UiNode& n = nodes_[i];
        if (n.catchesPointer() && n.rect.contains(x, y) && n.clip.contains(x, y)) return static_cast<int>(i);
    }
    return -1;
}

// Null gives -1, since no node has a null object; the input code relies on this for its empty
// references.
int UiLayout::indexOf(const GameObject* g) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].object == g) return static_cast<int>(i);
    return -1;
}

const UiScrollRange* UiLayout::scrollRange(const ScrollView* v) const {
    for (const auto& s : scrolls_)
        if (s.view == v) return &s;
    return nullptr;
}

}  // namespace dl::render
