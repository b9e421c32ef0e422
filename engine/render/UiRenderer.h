// Draws the laid-out UI model over the 3D picture, in hierarchy order, each node clipped by the
// scroll viewports above it:
//   Image       its colour; a sprite picture (assets/<name>, assets/ui/<name>) stretched over the
//               rectangle when one exists, else a rounded rectangle; `filled` images show the
//               left `fillAmount` of it
//   Button      its image tinted: lighter under the pointer, darker while pressed, faded when it
//               cannot be used, and ringed while chosen with the keyboard or a gamepad
//   Toggle      its image with a tick while on
//   Slider      its image as the track, the part up to the value filled, and a round handle
//               while interactable (a progress bar is a slider that is not)
//   Scrollbar   its image as the track and a handle of its size at its value
//   InputField  its image, then its text or, while empty, its placeholder (greyed), with a caret
//               while focused; Text components under it only lend their size and colour
//   Text        wrapped to its rectangle's width, aligned by `alignment`, its colour, its Outline
//   AlphaGroup  multiplies the alpha of everything under it
// World labels (texts on 3D objects) are drawn first, on light tags, at the positions the scene
// pass found for them.
#pragma once
#include <epoxy/gl.h>

#include <vector>

#include "engine/render/GlUtil.h"
#include "engine/render/Overlay.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/TextCache.h"
#include "engine/render/UiInput.h"
#include "engine/render/UiLayout.h"

namespace dl::render {

class UiRenderer {
public:
    bool init(TextureCache& textures, TextCache& text);
    // A frame's UI: begin, then the layout and the overlay in order, then end draws it all.
    void begin(float width, float height);
    void draw(const UiLayout& layout, const UiInput& input, const std::vector<WorldLabel>& labels, double time);
    void drawOverlay(const std::vector<OverlayItem>& items);
    void end();
    int drawCalls() const { return drawCalls_; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t r, g, b, a;
        float lx, ly;      // position from the rectangle's centre, pixels
        float hw, hh;      // half size
        float radius, ring;  // corner radius; outline width (0: filled)
    };
    void quad(const UiRect& r, Color c, GLuint tex, float radius = 0, float ring = 0, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1);
    void flush();
    void setClip(const UiRect& clip);
    void drawText(const UiRect& r, const std::string& text, int fontSize, Color color, int alignment, float unit, bool bold,
                  const Outline* outline, float alpha);
    void drawNode(const UiLayout& l, const UiNode& n, const UiInput& in, double time);

    TextureCache* textures_ = nullptr;
    TextCache* text_ = nullptr;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    struct Cmd {
        GLuint texture;
        bool clip;
        UiRect rect;
        GLint first;
        GLsizei count;
    };
    std::vector<Vertex> verts_;
    std::vector<Cmd> cmds_;
    size_t cmdStart_ = 0;
    GLuint batchTex_ = 0;
    UiRect clip_;
    bool clipOn_ = false;
    float winW_ = 1, winH_ = 1;
    int drawCalls_ = 0;
};

}  // namespace dl::render
