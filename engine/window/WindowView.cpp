/*
 * Draws an engine's frames into an off-screen framebuffer, copies each to the window and keeps the
 * last one for a screenshot. Opening comes first, then attaching, which installs the render hook;
 * after that the engine's own stepping drives all drawing. The framebuffer follows the window's
 * drawable size and is created by the first frame.
 */
#include "engine/window/WindowView.h"

#include <epoxy/gl.h>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"

namespace dl {

WindowView::WindowView() = default;

WindowView::~WindowView() {
    // GL objects go before the context that holds them.
    render_.reset();
}

bool WindowView::open(const WindowSettings& s, std::string* message) {
    if (!window_.open(s, message)) return false;
    // Swaps then do not wait for the display, so whatever steps the engine sets the pace.
    window_.setVsync(false);
    // Made after the window, because the renderer's setup needs a current GL context.
    render_ = std::make_unique<render::RenderSystem>();
    if (!render_->init()) {
        if (message) *message = "the renderer could not be set up (see the log)";
        return false;
    }
    return true;
}

void WindowView::ensureTarget(int w, int h) {
    // Storage is reallocated only when the size changes; the GL names are created once and reused.
    if (fbo_ && w == fboW_ && h == fboH_) return;
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenRenderbuffers(1, &color_);
        glGenRenderbuffers(1, &depth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    fboW_ = w;
    fboH_ = h;
}

void WindowView::attach(Engine& e, render::Overlay* overlay) {
    Engine* engine = &e;
    render_->setOverlay(overlay);
    // The hook holds plain pointers to this view and the engine, so both must stay alive for as
    // long as it can run.
    e.setRenderHook([this, engine] {
        SDL_PumpEvents();
        // Pumping keeps the window responsive; flushing discards the queued events so they do not
        // pile up unread.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        int w = 0, h = 0;
        window_.drawableSize(w, h);
        ensureTarget(w, h);
        // Needed even after ensureTarget, which returns early without binding when the size is
        // unchanged.
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        render_->frame(engine->world(), w, h, engine->time().unscaledTime);
        // Bound again because drawing may have left another framebuffer current. Source and
        // destination are the same size, so the copy is pixel for pixel.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        ++frames_;
        window_.swap();
    });
}

bool WindowView::screenshot(const std::filesystem::path& file, std::string* message) {
    if (!fbo_) {
        if (message) *message = "no frame was drawn, so there is no screenshot";
        return false;
    }
    // Read from the off-screen target because the window's back buffer is undefined after a swap.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    auto px = render::RenderSystem::readPixels(fboW_, fboH_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    int w = fboW_, h = fboH_;
    if (!render::RenderSystem::writePng(file, w, h, px)) {
        if (message) *message = "the screenshot could not be written to " + file.string();
        return false;
    }
    return true;
}

}  // namespace dl
