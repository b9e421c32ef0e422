// Where the player can click, for tools that drive the real window from outside (the end-to-end
// tests): with DUSTLINE_UI_REPORT=1 in the environment, every time the laid-out controls have
// settled (unchanged for a few frames) and differ from the last report, the debug log gets
//   UI report N: WxH, top T, bottom B, C controls
//   UI report N: {"kind":"button","path":"MenuCanvas/Menu_Panel/Play","label":"Play","x":640,"y":300,
//                 "rect":[540,270,740,330],"usable":true}            (one line per control)
// A control is listed only where a click would reach it: its point is the centre of what can be
// seen of it, and the topmost widget there is the control itself, with no overlay box blocking it.
// Overlay controls ("overlay", named by the overlay) and banner strips ("banner") are listed too.
// Then one line per text a player can see, where its words are drawn and what of that shows:
//   UI report N: text {"path":"MenuCanvas/Menu_Panel/Play/Label","text":"Play","rect":[600,285,680,315],
//                      "visible":[600,285,680,315]}
// Those lines start with "text ", so a reader that takes the "{" lines gets the controls alone, as
// many as the first line counts. Texts do not hold a report back: a running clock still settles.
// Without the variable nothing is computed.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Overlay.h"
#include "engine/render/TextCache.h"
#include "engine/render/UiLayout.h"

namespace dl::render {

struct UiControl {
    std::string kind;   // button, toggle, input, slider, scrollbar, overlay, banner
    std::string path;   // object names from the root, or the overlay's name for its controls
    std::string label;  // the first text under it, or an input field's text
    UiRect rect;        // what can be seen of it, window pixels
    float x = 0, y = 0;  // where a click lands on it
    bool usable = true;
};

// The controls a click can reach now, in drawing order.
std::vector<UiControl> reachableControls(const UiLayout& layout, const std::vector<OverlayItem>& overlay);

class UiReport {
public:
    UiReport();
    bool enabled() const { return enabled_; }
    void setEnabled(bool on) { enabled_ = on; }
    // Called once a frame after layout; logs when the controls have settled on something new.
    void frame(const UiLayout& layout, const std::vector<OverlayItem>& overlay);
    static constexpr int kSettleFrames = 8;

private:
    std::vector<std::string> textLines(const UiLayout& layout);
    bool enabled_ = false;
    std::vector<std::string> pending_, reported_;
    std::unique_ptr<TextCache> text_;  // measures only, so it needs no GPU of its own
    int stableFrames_ = 0;
    int count_ = 0;
};

}  // namespace dl::render
