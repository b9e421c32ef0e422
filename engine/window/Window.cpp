#include "engine/window/Window.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <memory>

#include "platform/Services.h"

namespace dl {

Window::~Window() {
    // Released in the reverse order of creation, each step guarded because opening can stop after
    // any of them.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool Window::open(const WindowSettings& s, std::string* message) {
    // Reads SDL's error text at once, before another SDL call can replace it.
    auto fail = [&](const std::string& what) {
        if (message) *message = what + ": " + SDL_GetError();
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) return fail("the video system could not start");
    sdlStarted_ = true;
    // Context attributes must be set before the window is created, since SDL picks the window's
    // pixel format from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (s.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, s.width, s.height, flags);
    if (!window_) return fail("the window could not be opened");
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail("no OpenGL 3.3 context");
    SDL_GL_MakeCurrent(window_, context_);
    // The version is major times ten plus minor, so 3.2 reads as 32 and is refused. The query
    // needs a current context, and SDL has no error to report here, hence the separate message.
    if (epoxy_gl_version() < 33) {
        if (message) *message = "OpenGL 3.3 is needed, this driver offers " + std::to_string(epoxy_gl_version() / 10) + "." +
                                std::to_string(epoxy_gl_version() % 10);
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    return true;
}

void Window::drawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window_, &w, &h);
    // Falls back to the size in points, which amounts to a scale of 1.
    if (w <= 0 || h <= 0) SDL_GetWindowSize(window_, &w, &h);
}

float Window::pixelScale() const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    drawableSize(dw, dh);
    // A window 1280 points wide with 2560 pixels gives 2. Only the width is compared, and a zero
    // width gives 1 instead of a division by zero.
    return ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
}

bool Window::setVsync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

void Window::swap() { SDL_GL_SwapWindow(window_); }

// The desktop flag includes SDL's plain fullscreen bit, so either kind of fullscreen counts.
bool Window::fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void Window::toggleFullscreen() { setFullscreen(!fullscreen()); }

void Window::setFullscreen(bool on) {
    if (on != fullscreen()) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

Resolution Window::size() const {
    Resolution r;
    if (window_) SDL_GetWindowSize(window_, &r.width, &r.height);
    return r;
}

void Window::setSize(Resolution r) {
    if (!window_ || r.width <= 0 || r.height <= 0) return;
    SDL_SetWindowSize(window_, r.width, r.height);
    // Recentred because a resize keeps the top left corner, which could push a larger window off
    // the screen.
    if (!fullscreen()) SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

std::vector<Resolution> Window::displayModes() const {
    std::vector<Resolution> out;
    int display = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
    if (display < 0) display = 0;
    // Negative on failure, in which case the loop is skipped and the desktop size is used.
    int n = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < n; ++i) {
        SDL_DisplayMode m;
        // Modes below the window's minimum size are left out.
        if (SDL_GetDisplayMode(display, i, &m) != 0 || m.w < 320 || m.h < 180) continue;
        Resolution r{m.w, m.h};
        // SDL lists a size once per refresh rate and pixel format, so repeats are dropped.
        if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
    }
    // A display that lists nothing still has its desktop size.
    SDL_DisplayMode desk;
    if (out.empty() && SDL_GetDesktopDisplayMode(display, &desk) == 0) out.push_back({desk.w, desk.h});
    std::sort(out.begin(), out.end(), [](Resolution a, Resolution b) {
        // Equal widths fall back to height: 1920x1200 comes before 1920x1080.
        return a.width != b.width ? a.width > b.width : a.height > b.height;
    });
    return out;
}

// The window's display while it is open; otherwise one stand-in per engine.
DisplayServices& Display::services() {
    if (auto* d = service<DisplayServices>()) return *d;
    auto d = std::make_shared<HeadlessDisplay>();
    // Registered under the interface type, the one the lookup above asks for.
    provide<DisplayServices>(d);
    return *d;
}

int Window::refreshRate() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    // SDL reports a rate of 0 when it is unspecified, which also ends in the default of 60.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
    return 60;
}

}  // namespace dl
