// A window that only shows an engine something else steps (a scenario script on its fixed clock):
// every frame the engine renders is drawn into it, and the last picture can be saved. Input is
// not taken; the window's events are only drained so the desktop keeps it responsive.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "engine/window/Window.h"

namespace dl {

class Engine;
namespace render {
class RenderSystem;
class Overlay;
}

class WindowView {
public:
    WindowView();
    ~WindowView();
    bool open(const WindowSettings& s, std::string* message);
    // Draws the engine's frames from now on (until the engine is gone), with an overlay above
    // the UI when given (kept alive by the caller while the engine runs).
    void attach(Engine& e, render::Overlay* overlay = nullptr);
    // The last frame drawn, as PNG.
    bool screenshot(const std::filesystem::path& file, std::string* message);
    int framesDrawn() const { return frames_; }

private:
    void ensureTarget(int w, int h);
    Window window_;
    std::unique_ptr<render::RenderSystem> render_;
    // Frames are drawn off screen first, so the last one can still be read after the run.
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int fboW_ = 0, fboH_ = 0;
    int frames_ = 0;
};

}  // namespace dl
