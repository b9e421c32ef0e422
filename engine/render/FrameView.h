// What every pass of the scene needs to know about the frame: the camera, the light, the fog and
// the clock. SceneRenderer fills it once a frame, before any pass draws.
#pragma once
#include <string>

#include "engine/render/Frustum.h"
#include "engine/render/Mat4.h"
#include "platform/Math.h"

namespace dl::render {

struct FrameView {
    Mat4 view, proj, viewProj;
    Frustum frustum;
    Vec3 eye, camRight, camUp, camForward;
    Vec3 sunDir{0.3f, 0.8f, 0.2f};  // towards the sun
    Color sunColor{1, 0.96f, 0.9f, 1};
    Vec3 fillDir{0, 1, 0};          // towards a second directional light, if the scene has one
    Color fillColor{0, 0, 0, 1};    // black when it has none
    Color ambient, fog, zenith, horizon;
    float fogStart = 100, fogEnd = 650;
    int width = 1, height = 1;
    double time = 0;  // seconds of the window's clock
    float dt = 0;     // since the last frame, at most a tenth of a second
    // The share of the most detail to draw (1 at the top graphics setting).
    float detail = 1;
    // Where the chase camera's target is on screen (window pixels from the bottom left, and a
    // radius) and how far off: nearer than that, inside the circle, what is drawn is thinned out
    // by `seeThroughShare` so the target shows through. A radius of 0: nothing is.
    float seeThroughX = 0, seeThroughY = 0, seeThroughRadius = 0, seeThroughDepth = 0, seeThroughShare = 0;
};

// The light and fog uniforms the scene's shaders share (the names of kSceneLightingGlsl).
void setSceneUniforms(unsigned program, const FrameView& v);

// A scene component's ground condition: true when `material` is empty, or when the shared
// material of that name wears a texture whose name holds `texture`.
bool groundMatches(const std::string& material, const std::string& texture);

// GLSL for lit(base, normal) and fogFactor(world) over the uniforms setSceneUniforms sets.
extern const char* const kSceneLightingGlsl;
// GLSL for fragment shaders: seenThrough(distance from the eye) is true for a pixel
// left out so that the chase camera's target shows through (an ordered dither, so the thinning
// needs no sorting and no blending).
extern const char* const kSeeThroughGlsl;

}  // namespace dl::render
