// The SDL2 window with its OpenGL 3.3 core context (through epoxy: GLX under X, EGL with the
// offscreen driver, so screenshots need no X server). Resizable; F11 switches to fullscreen.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/Display.h"

namespace dl {

struct WindowSettings {
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::string title = "Dustline";
};

class Window {
public:
    Window() = default;
    Window(const Window&) = delete;
    ~Window();
    // False with a message when SDL, the window or the context cannot be made.
    bool open(const WindowSettings& s, std::string* message);
    SDL_Window* handle() const { return window_; }
    // The size of the picture in pixels (larger than the window's size on a high-density screen).
    void drawableSize(int& w, int& h) const;
    // Window points to drawable pixels.
    float pixelScale() const;
    // Swap interval: 1 waits for the display, 0 does not. False when the driver refuses.
    bool setVsync(bool on);
    void swap();
    void toggleFullscreen();
    void setFullscreen(bool on);
    bool fullscreen() const;
    // The window's size in points; a new size while fullscreen shows once the window is back.
    Resolution size() const;
    void setSize(Resolution r);
    // The sizes the window's display offers, largest first, each once.
    std::vector<Resolution> displayModes() const;
    uint32_t id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
    // The display's refresh rate, 60 when unknown.
    int refreshRate() const;

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlStarted_ = false;
};

// The open window as the game's display settings see it.
class WindowDisplay : public DisplayServices {
public:
    explicit WindowDisplay(Window& w) : window_(w) {}
    std::vector<Resolution> resolutions() const override { return window_.displayModes(); }
    Resolution windowSize() const override { return window_.size(); }
    void setWindowSize(Resolution r) override { window_.setSize(r); }
    bool fullscreen() const override { return window_.fullscreen(); }
    void setFullscreen(bool on) override { window_.setFullscreen(on); }

private:
    Window& window_;
};

// Without a window: the same state kept, and the sizes a desktop screen commonly offers.
class HeadlessDisplay : public DisplayServices {
public:
    std::vector<Resolution> resolutions() const override { return modes; }
    Resolution windowSize() const override { return size; }
    void setWindowSize(Resolution r) override { size = r; }
    bool fullscreen() const override { return full; }
    void setFullscreen(bool on) override { full = on; }
    std::vector<Resolution> modes{{2560, 1440}, {1920, 1080}, {1600, 900}, {1366, 768}, {1280, 720}};
    Resolution size{1280, 720};
    bool full = false;
};

}  // namespace dl
