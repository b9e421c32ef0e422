#include "engine/render/RenderSystem.h"

#include <stb/stb_image_write.h>

#include <algorithm>

#include "engine/core/World.h"
#include "platform/Debug.h"
#include "platform/Display.h"

namespace dl::render {

bool RenderSystem::init() {
    if (!text_.init()) Debug::warning("The UI will be drawn without text");
    return scene_.init(textures_) && ui_.init(textures_, text_);
}

void RenderSystem::layout(World& world, int width, int height) {
    layout_.build(world, makeCanvas(static_cast<float>(width), static_cast<float>(height), insetTop_, insetBottom_));
    input_.validate(layout_);
}

void RenderSystem::frame(World& world, int width, int height, double time) {
    scene_.setQuality(Display::services().quality);
    scene_.draw(world, width, height, time);
    // The overlay first: a banner's strip is kept clear of the game's UI laid out below.
    overlayItems_.clear();
    if (overlay_) overlay_->layout(static_cast<float>(width), static_cast<float>(height), time, overlayItems_);
    insetTop_ = insetBottom_ = 0;
    for (const OverlayItem& it : overlayItems_) {
        if (!it.reservesEdge) continue;
        if (it.rect.y0 <= 0.5f) insetTop_ = std::max(insetTop_, it.rect.y1);
        else if (it.rect.y1 >= static_cast<float>(height) - 0.5f) insetBottom_ = std::max(insetBottom_, static_cast<float>(height) - it.rect.y0);
    }
    layout(world, width, height);
    report_.frame(layout_, overlayItems_);
    ui_.begin(static_cast<float>(width), static_cast<float>(height));
    ui_.draw(layout_, input_, scene_.labels(), time);
    if (overlay_) ui_.drawOverlay(overlayItems_);
    ui_.end();
    text_.endFrame();
    // Hand the frame to the driver now: a software renderer left to gather several frames' work
    // before a swap or a read slows down many times over.
    glFlush();
}

bool RenderSystem::overlayPress(float x, float y) {
    for (size_t i = overlayItems_.size(); i-- > 0;) {
        const OverlayItem& it = overlayItems_[i];
        if (!it.rect.contains(x, y)) continue;
        if (it.action >= 0 && overlay_) {
            overlay_->act(it.action);
            return true;
        }
        if (it.blocksPointer) return true;
    }
    return false;
}

bool RenderSystem::overlayBlocks() const {
    // A banner (its box and what lies on it) blocks the pointer over its own strip only; the keys
    // still belong to the game.
    auto onABanner = [this](const OverlayItem& it) {
        for (const OverlayItem& b : overlayItems_)
            if (b.reservesEdge && it.rect.x0 >= b.rect.x0 - 1 && it.rect.x1 <= b.rect.x1 + 1 && it.rect.y0 >= b.rect.y0 - 1 &&
                it.rect.y1 <= b.rect.y1 + 1)
                return true;
        return false;
    };
    for (const OverlayItem& it : overlayItems_)
        if (it.blocksPointer && !onABanner(it)) return true;
    return false;
}

std::vector<uint8_t> RenderSystem::readPixels(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, px.data());
    // OpenGL's rows run from the bottom.
    std::vector<uint8_t> flipped(px.size());
    size_t row = static_cast<size_t>(w) * 3;
    for (int y = 0; y < h; ++y)
        std::copy_n(px.begin() + static_cast<long>((h - 1 - y) * row), row, flipped.begin() + static_cast<long>(y * row));
    return flipped;
}

bool RenderSystem::writePng(const std::filesystem::path& file, int w, int h, const std::vector<uint8_t>& rgb) {
    if (rgb.size() < static_cast<size_t>(w) * h * 3) return false;
    return stbi_write_png(file.string().c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

}  // namespace dl::render
