// The rain pass: while a Weather with rain is active, streaks fall through a box that travels
// with the camera. Each drop's place comes from its number and the clock in the vertex shader,
// so the pass keeps no buffer and costs the same whether the camera stands or races.
#pragma once
#include <epoxy/gl.h>

#include "engine/render/FrameView.h"

namespace dl::render {

class RainPass {
public:
    static constexpr int kMaxDrops = 2400;
    bool init();
    // `rain` 0..1 of the most drops; nothing drawn at 0.
    void draw(const FrameView& v, float rain);
    int dropsDrawn() const { return drawn_; }

private:
    GLuint program_ = 0, vao_ = 0;
    int drawn_ = 0;
};

}  // namespace dl::render
