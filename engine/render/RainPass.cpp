/*
 * Draws rain as line segments that the vertex shader makes from the vertex number, so draw sends
 * only uniforms and a count. Blending and depth writes are left as the caller set them:
 * SceneRenderer turns blending on and depth writes off first.
 */
#include "engine/render/RainPass.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GlUtil.h"

namespace dl::render {

namespace {

// Vertices 2k and 2k+1 are the two ends of drop k. The fall is added after the wrap, so a streak
// never has its ends on opposite sides of the box. Alpha reaches 0 at half the box's width, 18
// units from the eye.
const char* kRainVs = R"(#version 330 core
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform float uTime;
uniform vec3 uBox;
out float vAlpha;
float hash(float n) { return fract(sin(n) * 43758.5453); }
void main() {
    int drop = gl_VertexID / 2;
    float n = float(drop);
    // A place in the box, then the box laid around the eye so drops never run out.
    vec3 seed = vec3(hash(n * 1.31), hash(n * 2.17 + 4.0), hash(n * 3.07 + 9.0));
    float speed = 14.0 + 6.0 * hash(n * 5.3);
    vec3 p = seed * uBox;
    p.y -= uTime * speed;
    vec3 lo = uEye - uBox * 0.5;
    p = lo + mod(p - lo, uBox);
    // A streak along the fall, slanted a little by the wind.
    vec3 fall = vec3(0.08, -1.0, 0.03) * (0.035 * speed);
    if (gl_VertexID % 2 == 1) p += fall;
    float d = length(p - uEye);
    vAlpha = clamp(1.0 - d / (uBox.x * 0.5), 0.0, 1.0) * (gl_VertexID % 2 == 1 ? 0.15 : 0.6);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kRainFs = R"(#version 330 core
in float vAlpha;
uniform vec3 uColor;
out vec4 oColor;
void main() { oColor = vec4(uColor, vAlpha); }
)";

}  // namespace

bool RainPass::init() {
    program_ = compileProgram(kRainVs, kRainFs, "rain");
    // A core profile context needs a vertex array bound to draw, even one without attributes.
    glGenVertexArrays(1, &vao_);
    return program_ != 0;
}

void RainPass::draw(const FrameView& v, float rain) {
    drawn_ = 0;
    // Rain 0.5 at detail 0.5 gives 600 drops; detail counts as at least 0.3.
    int drops = static_cast<int>(static_cast<float>(kMaxDrops) * std::clamp(rain, 0.0f, 1.0f) * std::max(v.detail, 0.3f));
    if (drops <= 0 || !program_) return;
    glUseProgram(program_);
    glUniformMatrix4fv(glGetUniformLocation(program_, "uViewProj"), 1, GL_FALSE, v.viewProj.m);
    glUniform3f(glGetUniformLocation(program_, "uEye"), v.eye.x, v.eye.y, v.eye.z);
    // Wrapped at ten minutes so the float keeps fine fractions of a second.
    glUniform1f(glGetUniformLocation(program_, "uTime"), static_cast<float>(std::fmod(v.time, 600.0)));
    glUniform3f(glGetUniformLocation(program_, "uBox"), 36, 18, 36);
    Color c = Color::lerp(v.horizon, {0.85f, 0.9f, 1.0f, 1}, 0.5f);
    glUniform3f(glGetUniformLocation(program_, "uColor"), c.r, c.g, c.b);
    glBindVertexArray(vao_);
    glDrawArrays(GL_LINES, 0, drops * 2);
    glBindVertexArray(0);
    drawn_ = drops;
}

}  // namespace dl::render
