/*
 * Works out which UI controls a click can reach in the current frame and logs them once they have
 * held still. `frame` turns the result of `reachableControls` into JSON lines, adds the window's
 * size as the last line and compares the whole list with the one kept from the frame before. A
 * list that stays equal long enough and differs from the last one logged is written out, followed
 * by the texts from `textLines`. Those texts are measured at that moment alone and take no part in
 * the comparison.
 */
#include "engine/render/UiReport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/render/UiInput.h"
#include "engine/render/UiLayoutCheck.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "platform/Debug.h"

namespace dl::render {

namespace {

// Counts `scroll` too, though a scroll view is not listed as a control: one lying over a button
// takes the press, so the button must drop out of the list.
bool holdsWidget(const UiNode& n) { return n.button || n.toggle || n.slider || n.scrollbar || n.input || n.scroll; }

// The node that would take a press landing on node i, as the UI's input finds it.
int widgetAt(const UiLayout& l, int i) {
    // Climbs from the hit node through its parents, since a press on a button's label belongs to
    // the button. With i = -1 the loop is skipped and the result is -1, which matches no node.
    for (; i >= 0; i = l.nodes()[i].parent)
        if (holdsWidget(l.nodes()[i])) return i;
    return -1;
}

std::string pathOf(const GameObject* g) {
    std::string path;
    for (; g; g = g->parent()) path = path.empty() ? g->name : g->name + "/" + path;
    return path;
}

// Overlay items that would take a press at (x, y) before anything under them, from index `from` up.
bool overlayTakes(const std::vector<OverlayItem>& items, size_t from, float x, float y) {
    // Later items lie over earlier ones, so an overlay control is tested from its own index + 1,
    // while canvas controls, which lie under the whole overlay, are tested from 0.
    for (size_t i = from; i < items.size(); ++i)
        if ((items[i].action >= 0 || items[i].blocksPointer) && items[i].rect.contains(x, y)) return true;
    return false;
}

UiRect centreOf(const UiRect& r, float& x, float& y) {
    // Rounded down to a whole pixel: 540 to 741 gives 640, not 640.5. `r` comes back unchanged so
    // that callers set rectangle and point together; they must drop the point when `r` is empty.
    x = std::floor((r.x0 + r.x1) * 0.5f);
    y = std::floor((r.y0 + r.y1) * 0.5f);
    return r;
}

}  // namespace

std::vector<UiControl> reachableControls(const UiLayout& l, const std::vector<OverlayItem>& overlay) {
    std::vector<UiControl> out;
    const UiCanvas& cv = l.canvas();
    const UiRect window{0, 0, cv.windowW, cv.windowH};
    for (size_t i = 0; i < l.nodes().size(); ++i) {
        const UiNode& n = l.nodes()[i];
        UiControl c;
        // A node with several widgets is listed once, under the first kind that matches in this
        // chain.
        if (n.input) {
            c.kind = "input";
            c.label = n.input->text();
            c.usable = UiInput::usable(*n.input, n.input->interactable);
        } else if (n.button) {
            c.kind = "button";
            c.usable = UiInput::usable(*n.button, n.button->interactable);
        } else if (n.toggle) {
            c.kind = "toggle";
            c.usable = UiInput::usable(*n.toggle, n.toggle->interactable);
        } else if (n.slider) {
            c.kind = "slider";
            c.usable = UiInput::usable(*n.slider, n.slider->interactable);
        } else if (n.scrollbar) {
            c.kind = "scrollbar";
            c.usable = UiInput::usable(*n.scrollbar, n.scrollbar->interactable);
        } else {
            continue;
        }
        if (n.alpha <= 0.01f) continue;  // not drawn, so no player aims at it
        // The point comes from the visible part, so a button half scrolled out of view is aimed at
        // where it still shows.
        c.rect = centreOf(n.rect.intersect(n.clip).intersect(window), c.x, c.y);
        if (c.rect.empty()) continue;
        if (widgetAt(l, l.hit(c.x, c.y)) != static_cast<int>(i) || overlayTakes(overlay, 0, c.x, c.y)) continue;
        // A node's own text wins over one found among its children; an input field keeps the
        // contents set above.
        if (!n.input)
            if (const Text* t = n.text ? n.text : n.object->getComponentInChildren<Text>()) c.label = t->text;
        c.path = pathOf(n.object);
        out.push_back(std::move(c));
    }
    for (size_t i = 0; i < overlay.size(); ++i) {
        const OverlayItem& it = overlay[i];
        // Items with text are left out. Of the rest, an action makes a control and a reserved edge
        // a banner; a banner is listed even when a later item covers it.
        if (!it.text.empty()) continue;
        UiControl c;
        if (it.action >= 0) c.kind = "overlay";
        else if (it.reservesEdge) c.kind = "banner";
        else continue;
        c.path = it.name.empty() ? c.kind : it.name;
        c.rect = centreOf(it.rect.intersect(window), c.x, c.y);
        if (c.rect.empty() || (c.kind == "overlay" && overlayTakes(overlay, i + 1, c.x, c.y))) continue;
        out.push_back(std::move(c));
    }
    return out;
}

UiReport::UiReport() {
    // Unset, empty and "0" leave the report off; other values, even "false", turn it on.
    const char* v = std::getenv("DUSTLINE_UI_REPORT");
    enabled_ = v && *v && std::strcmp(v, "0") != 0;
}

std::vector<std::string> UiReport::textLines(const UiLayout& layout) {
    auto box = [](const UiRect& r) {
        auto px = [](float v) { return static_cast<int>(std::lround(v)); };
        return nlohmann::json{px(r.x0), px(r.y0), px(r.x1), px(r.y1)};
    };
    // Made on the first report, so a run without reports does not pay for it. A cache that failed
    // to start is kept, which makes the warning come once.
    if (!text_) {
        text_ = std::make_unique<TextCache>();
        if (!text_->init()) Debug::warning("The UI report will list no texts");
    }
    std::vector<std::string> out;
    for (const UiCheckNode& n : checkSceneOf(layout, *text_).nodes) {
        UiRect shows = n.textRect.intersect(n.clip);
        if (n.text.empty() || n.alpha <= 0.01f || shows.empty()) continue;
        nlohmann::json j{{"path", n.path}, {"text", n.text}, {"rect", box(n.textRect)}, {"visible", box(shows)}};
        out.push_back("text " + j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    return out;
}

void UiReport::frame(const UiLayout& layout, const std::vector<OverlayItem>& overlay) {
    if (!enabled_) return;
    std::vector<std::string> lines;
    for (const UiControl& c : reachableControls(layout, overlay)) {
        auto px = [](float v) { return static_cast<int>(std::lround(v)); };
        nlohmann::json j{{"kind", c.kind},
                         {"path", c.path},
                         {"label", c.label},
                         {"x", px(c.x)},
                         {"y", px(c.y)},
                         {"rect", {px(c.rect.x0), px(c.rect.y0), px(c.rect.x1), px(c.rect.y1)}},
                         {"usable", c.usable}};
        // Invalid UTF-8 in a label must not stop the report.
        lines.push_back(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    const UiCanvas& cv = layout.canvas();
    // The size line is part of the comparison, so a resize alone leads to a new report. Being
    // last, it is logged first through back(), and size() - 1 leaves it out of the count of
    // controls.
    lines.push_back(std::to_string(static_cast<int>(cv.windowW)) + "x" + std::to_string(static_cast<int>(cv.windowH)) + ", top " +
                    std::to_string(static_cast<int>(std::lround(cv.top))) + ", bottom " +
                    std::to_string(static_cast<int>(std::lround(cv.bottom))));
    // Only settled layouts: a panel sliding in is reported once it has arrived.
    if (lines != pending_) {
        pending_ = std::move(lines);
        stableFrames_ = 0;
        return;
    }
    // The frame that brings a change counts as 0, so the report comes with the eighth unchanged
    // frame after it. Controls that change and then return to what was last reported log nothing.
    if (++stableFrames_ < kSettleFrames || pending_ == reported_) return;
    reported_ = pending_;
    std::string prefix = "UI report " + std::to_string(++count_) + ": ";
    Debug::log(prefix + reported_.back() + ", " + std::to_string(reported_.size() - 1) + " controls");
    for (size_t i = 0; i + 1 < reported_.size(); ++i) Debug::log(prefix + reported_[i]);
    for (const std::string& t : textLines(layout)) Debug::log(prefix + t);
    // A tool reading the log file for the screen's latest state gets the whole report at once,
    // not the one before it while this one waits for the log's next batch.
    if (Engine::exists()) Engine::current().log().flush();
}

}  // namespace dl::render
