// What the game asks of the screen it is shown on: window or fullscreen, the window's size from
// the sizes the screen offers, waiting for the display's refresh, and how much detail the renderer
// draws. The window provides the real one while it is open; without a window a stand-in keeps the
// same state so that settings behave the same headless.
#pragma once
#include <vector>

namespace dl {

struct Resolution {
    int width = 0;
    int height = 0;
    bool operator==(const Resolution&) const = default;
};

// The renderer's detail levels: what each one draws is written beside the renderer.
enum class GraphicsQuality { Low = 0, Medium = 1, High = 2 };

class DisplayServices {
public:
    virtual ~DisplayServices() = default;
    // The sizes the screen offers, largest first, each once.
    virtual std::vector<Resolution> resolutions() const = 0;
    // The window's size when it is not fullscreen.
    virtual Resolution windowSize() const = 0;
    virtual void setWindowSize(Resolution r) = 0;
    virtual bool fullscreen() const = 0;
    virtual void setFullscreen(bool on) = 0;
    bool vsync = true;
    GraphicsQuality quality = GraphicsQuality::High;
};

namespace Display {
DisplayServices& services();
}

}  // namespace dl
