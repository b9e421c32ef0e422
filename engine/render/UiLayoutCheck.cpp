#include "engine/render/UiLayoutCheck.h"

#include <cctype>
#include <cmath>
#include <unordered_map>

#include "engine/render/UiTextBox.h"

namespace dl::render {

namespace {

std::string pathOf(const GameObject* g) {
    std::string path;
    for (; g; g = g->parent()) path = path.empty() ? g->name : g->name + "/" + path;
    return path;
}

bool blank(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isspace(c)) return false;
    return true;
}

// A text shows less than this much: nobody reads it.
constexpr float kSeen = 0.01f;
// A picture this faint does not hide the words under it.
constexpr float kHides = 0.05f;
// Words under a backdrop this solid are out of sight; under a lighter one they still show.
constexpr float kOpaque = 0.75f;

}  // namespace

UiCheckScene checkSceneOf(const UiLayout& l, TextCache& text) {
    UiCheckScene out;
    const UiCanvas& cv = l.canvas();
    out.screen = {0, cv.top, cv.windowW, cv.windowH - cv.bottom};
    const auto& nodes = l.nodes();
    // Viewport nodes and the scroll view that moves what is inside them (a disabled view still clips).
    std::unordered_map<int, const ScrollView*> viewports;
    for (size_t i = 0; i < nodes.size(); ++i)
        for (const auto& c : nodes[i].object->components()) {
            if (!c->type().isA(&ScrollView::staticType()) || c->engineState().destroyed) continue;
            auto* sv = static_cast<const ScrollView*>(c.get());
            int vp = sv->viewport ? l.indexOf(sv->viewport.get()) : static_cast<int>(i);
            if (vp >= 0) viewports[vp] = sv;
        }
    out.nodes.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const UiNode& n = nodes[i];
        UiCheckNode c;
        c.path = pathOf(n.object);
        c.parent = n.parent;
        c.rect = n.rect;
        c.clip = n.clip;
        c.alpha = n.alpha;
        for (int p = n.parent; p >= 0; p = nodes[p].parent) {
            auto it = viewports.find(p);
            if (it == viewports.end()) continue;
            const ScrollView* sv = it->second;
            const UiScrollRange* range = l.scrollRange(sv);
            c.viewport = pathOf(nodes[p].object);
            c.scrollsX = sv->enabled() && sv->horizontal && range && range->rangeX > 0.5f;
            c.scrollsY = sv->enabled() && sv->vertical && range && range->rangeY > 0.5f;
            break;
        }
        if (n.input) c.control = "input";
        else if (n.button) c.control = "button";
        else if (n.toggle) c.control = "toggle";
        else if (n.slider) c.control = "slider";
        else if (n.scrollbar) c.control = "scrollbar";
        c.catches = n.catchesPointer();
        if (n.image) c.picture = n.image->color.a * n.alpha;
        else if (n.slider || n.scrollbar) c.picture = n.alpha;  // drawn as a track
        if (n.text && !n.insideInput) {
            UiTextStyle s;
            UiRect r = drawnTextRect(text, n, &s);
            if (!r.empty() && !blank(s.plain) && s.color.a * n.alpha > kSeen) {
                c.text = s.plain;
                c.textRect = r;
            }
        }
        out.nodes.push_back(std::move(c));
    }
    return out;
}

std::string UiFinding::describe() const {
    auto box = [](const UiRect& r) {
        auto px = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
        return "[" + px(r.x0) + "," + px(r.y0) + "," + px(r.x1) + "," + px(r.y1) + "]";
    };
    std::string s = problem + ": " + what + " " + path + " " + box(rect);
    if (problem == "off screen") return s + " beyond the screen " + box(otherRect);
    if (problem == "outside viewport") return s + " beyond its viewport " + other + " " + box(otherRect);
    if (problem == "over an edge") return s + " over the edge of " + otherWhat + " " + other + " " + box(otherRect);
    return s + (problem == "covered" ? " under " : " and ") + otherWhat + " " + other + " " + box(otherRect);
}

std::vector<UiFinding> checkLayout(const UiCheckScene& sc, float tol) {
    std::vector<UiFinding> out;
    const auto& ns = sc.nodes;
    auto related = [&](int a, int b) {  // one inside the other
        for (int p = ns[b].parent; p >= 0; p = ns[p].parent)
            if (p == a) return true;
        for (int p = ns[a].parent; p >= 0; p = ns[p].parent)
            if (p == b) return true;
        return false;
    };
    auto overlaps = [&](const UiRect& a, const UiRect& b) {
        UiRect i = a.intersect(b);
        return i.w() > tol && i.h() > tol;
    };
    auto within = [&](const UiRect& r, const UiRect& box, bool x, bool y) {
        return (!x || (r.x0 >= box.x0 - tol && r.x1 <= box.x1 + tol)) && (!y || (r.y0 >= box.y0 - tol && r.y1 <= box.y1 + tol));
    };
    auto area = [](const UiRect& r) { return r.empty() ? 0.0f : r.w() * r.h(); };

    // What a node shows of itself: as a control, its rectangle; as a text, its words.
    struct Seen {
        int node;
        bool text;
        UiRect rect, visible;
        std::string what;
    };
    std::vector<Seen> seen;
    for (int i = 0; i < static_cast<int>(ns.size()); ++i) {
        const UiCheckNode& n = ns[i];
        if (n.alpha <= kSeen) continue;
        if (!n.control.empty()) seen.push_back({i, false, n.rect, n.rect.intersect(n.clip), n.control});
        if (!n.text.empty()) seen.push_back({i, true, n.textRect, n.textRect.intersect(n.clip), "text \"" + n.text + "\""});
    }
    // A panel is a picture holding other things (a pop-up, a backdrop), not a widget or a lone picture.
    std::vector<bool> panel(ns.size(), false);
    for (const UiCheckNode& n : ns)
        if (n.parent >= 0 && ns[n.parent].picture > 0 && ns[n.parent].control.empty()) panel[n.parent] = true;
    // A control is covered by whatever takes the pointer (even a widget that draws nothing takes
    // its clicks); a text by a picture that shows.
    auto covers = [&](const Seen& s, const UiCheckNode& p) { return s.text ? p.picture > kHides : p.catches; };
    // Wholly behind a later, much larger panel: not meant to be seen now. Words show through a
    // see-through backdrop, so only an opaque one puts a text out of sight.
    auto behindPanel = [&](const Seen& s) {
        for (int b = s.node + 1; b < static_cast<int>(ns.size()); ++b) {
            const UiCheckNode& p = ns[b];
            if (p.picture <= (s.text ? kOpaque : kHides) || !covers(s, p) || related(s.node, b)) continue;
            UiRect pv = p.rect.intersect(p.clip);
            if (within(s.visible, pv, true, true) && area(pv) >= 4 * area(s.visible)) return true;
        }
        return false;
    };
    // Where a panel drawn after `s` (up to `b`) holds `area`, what `s` shows there is out of sight
    // or out of reach: a pop-up with its own controls and words over the screen it was opened from.
    auto underPanel = [&](const Seen& s, int b, const UiRect& area) {
        for (int p = s.node + 1; p <= b; ++p)
            if (panel[p] && !related(s.node, p) && (s.text ? ns[p].picture >= kOpaque : ns[p].catches) &&
                within(area, ns[p].rect.intersect(ns[p].clip), true, true))
                return true;
        return false;
    };
    std::vector<bool> shown(seen.size(), false);
    for (size_t k = 0; k < seen.size(); ++k) {
        const Seen& s = seen[k];
        const UiCheckNode& n = ns[s.node];
        // Scrolled out of a list that scrolls: the player brings it back by scrolling.
        if (s.visible.empty() && (n.scrollsX || n.scrollsY)) continue;
        if (!s.visible.empty() && behindPanel(s)) continue;
        shown[k] = !s.visible.empty();
        if (within(s.rect, n.clip, !n.scrollsX, !n.scrollsY)) continue;
        if (!within(s.rect, sc.screen, !n.scrollsX, !n.scrollsY) || n.viewport.empty())
            out.push_back({"off screen", n.path, "", s.what, "", s.rect, sc.screen});
        else
            out.push_back({"outside viewport", n.path, n.viewport, s.what, "", s.rect, n.clip});
    }
    // A text reaching over the edge of an earlier picture it is not part of (a label
    // wholly on a tag beside it is fine), unless a solid panel drawn between hides that picture there.
    auto hiddenAfter = [&](int a, int upTo, const UiRect& area) {
        for (int q = a + 1; q <= upTo; ++q)
            if (panel[q] && !related(a, q) && ns[q].picture >= kOpaque && within(area, ns[q].rect.intersect(ns[q].clip), true, true))
                return true;
        return false;
    };
    for (size_t k = 0; k < seen.size(); ++k) {
        if (!shown[k] || !seen[k].text) continue;
        const Seen& s = seen[k];
        for (int a = 0; a < s.node; ++a) {
            const UiCheckNode& p = ns[a];
            // A widget under a text is reported as covered, below.
            if (p.picture <= kHides || !p.control.empty() || related(a, s.node)) continue;
            UiRect pv = p.rect.intersect(p.clip);
            if (!overlaps(s.visible, pv) || within(s.visible, pv, true, true) || hiddenAfter(a, s.node, s.visible.intersect(pv))) continue;
            out.push_back({"over an edge", ns[s.node].path, p.path, s.what, "picture", s.rect, p.rect});
        }
    }
    for (size_t k = 0; k < seen.size(); ++k) {
        if (!shown[k]) continue;
        const Seen& s = seen[k];
        for (int b = s.node + 1; b < static_cast<int>(ns.size()); ++b) {
            const UiCheckNode& p = ns[b];
            if (related(s.node, b)) continue;
            // What a panel opened over it partly hides is the screen it was opened from, seen around it.
            UiRect pv = p.rect.intersect(p.clip), tv = p.textRect.intersect(p.clip);
            if (covers(s, p) && !panel[b] && overlaps(s.visible, pv) && !underPanel(s, b, s.visible.intersect(pv))) {
                std::string pw = !p.control.empty() ? p.control : p.picture > 0 ? std::string("picture") : std::string("pointer catcher");
                out.push_back({"covered", ns[s.node].path, p.path, s.what, pw, s.rect, p.rect});
            } else if (!p.text.empty() && overlaps(s.visible, tv) && !underPanel(s, b, s.visible.intersect(tv))) {
                out.push_back({s.text ? "texts overlap" : "covered", ns[s.node].path, p.path, s.what, "text \"" + p.text + "\"", s.rect,
                               p.textRect});
            }
        }
    }
    return out;
}

}  // namespace dl::render
