// The SDL2 window with its OpenGL 3.3 core context (through epoxy: GLX under X, EGL with the
// offscreen driver, so screenshots need no X server). Resizable; F11 switches to fullscreen.
#pragma once
#include <SDL.h>

#include <string>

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
    bool fullscreen() const;
    uint32_t id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
    // The display's refresh rate, 60 when unknown.
    int refreshRate() const;

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    bool sdlStarted_ = false;
};

}  // namespace dl
