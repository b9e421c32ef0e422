// The window's picture, once a frame: the 3D scene, then the UI model over it, through one GL
// context. Also holds the UI's layout and the player's hands on it, which the window feeds, and
// reads the finished picture back for screenshots.
#pragma once
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/render/GlUtil.h"
#include "engine/render/Overlay.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/TextCache.h"
#include "engine/render/UiInput.h"
#include "engine/render/UiLayout.h"
#include "engine/render/UiReport.h"
#include "engine/render/UiRenderer.h"

namespace dl {
class World;
}

namespace dl::render {

class RenderSystem {
public:
    // Needs a current OpenGL 3.3 context. False with a log line when the shaders cannot be built.
    bool init();
    // Draws the world into the current framebuffer of w×h pixels.
    void frame(World& world, int width, int height, double time);
    // Lays the UI out for a size without drawing (the pointer needs a layout before the first frame).
    void layout(World& world, int width, int height);

    // Off: the game's controls are neither drawn nor pressed (UiLayout::controls).
    void showControls(bool on) { layout_.controls = on; }
    // Drawn above the UI every frame; the app keeps it alive while set.
    void setOverlay(Overlay* o) { overlay_ = o; }
    // A press at (x, y): true when the overlay took it (a box with an action, or one that blocks).
    bool overlayPress(float x, float y);
    // A full-screen overlay (an ad) is up: the game hears no keys under it. A banner does not count.
    bool overlayBlocks() const;

    const UiLayout& uiLayout() const { return layout_; }
    UiInput& uiInput() { return input_; }
    const SceneRenderer& scene() const { return scene_; }

    // The current framebuffer as RGB rows from the top.
    static std::vector<uint8_t> readPixels(int width, int height);
    static bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgb);

private:
    TextureCache textures_;
    TextCache text_;
    SceneRenderer scene_;
    UiRenderer ui_;
    UiLayout layout_;
    UiInput input_;
    UiReport report_;  // where clicks land, for automation (off unless asked for)
    Overlay* overlay_ = nullptr;
    std::vector<OverlayItem> overlayItems_;
    float insetTop_ = 0, insetBottom_ = 0;  // window pixels kept clear for banners
};

}  // namespace dl::render
