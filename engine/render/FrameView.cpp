#include "engine/render/FrameView.h"

#include <epoxy/gl.h>

#include "platform/Rendering.h"

namespace dl::render {

// The hemisphere term runs from 0.2 for a normal facing down to 1.0 facing up. Fog between 100 and
// 650 is half thick at a distance of 375; the two distances must differ, as their difference is
// the divisor.
const char* const kSceneLightingGlsl = R"(
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uFillDir;
uniform vec3 uFillColor;
uniform vec3 uAmbient;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec3 uEye;
vec3 lit(vec3 base, vec3 n) {
    float d = max(dot(n, uSunDir), 0.0);
    float hemi = 0.6 + 0.4 * n.y;
    float f = max(dot(n, uFillDir), 0.0);
    return base * (uAmbient * hemi * 1.8 + uSunColor * d + uFillColor * f);
}
float fogFactor(vec3 world) {
    return clamp((length(world - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
}
)";

const char* const kSeeThroughGlsl = R"(
uniform vec4 uSeeThrough;  // x, y, radius in pixels, the target's distance
uniform float uSeeThroughShare;
bool seenThrough(float dist) {
    if (uSeeThrough.z <= 0.0 || dist >= uSeeThrough.w) return false;
    float r = length(gl_FragCoord.xy - uSeeThrough.xy) / uSeeThrough.z;
    if (r >= 1.0) return false;
    // Full in the middle, none at the edge, so the opening has no hard rim.
    float share = uSeeThroughShare * (1.0 - smoothstep(0.55, 1.0, r));
    ivec2 p = ivec2(gl_FragCoord.xy) & 3;
    const float kBayer[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    return (kBayer[p.y * 4 + p.x] + 0.5) / 16.0 < share;
}
)";

bool groundMatches(const std::string& material, const std::string& texture) {
    if (material.empty()) return true;
    return Materials::shared(material)->mainTexture.find(texture) != std::string::npos;
}

void setSceneUniforms(unsigned program, const FrameView& v) {
    GLuint p = program;
    glUseProgram(p);
    glUniformMatrix4fv(glGetUniformLocation(p, "uViewProj"), 1, GL_FALSE, v.viewProj.m);
    glUniform3f(glGetUniformLocation(p, "uSunDir"), v.sunDir.x, v.sunDir.y, v.sunDir.z);
    glUniform3f(glGetUniformLocation(p, "uSunColor"), v.sunColor.r, v.sunColor.g, v.sunColor.b);
    glUniform3f(glGetUniformLocation(p, "uFillDir"), v.fillDir.x, v.fillDir.y, v.fillDir.z);
    glUniform3f(glGetUniformLocation(p, "uFillColor"), v.fillColor.r, v.fillColor.g, v.fillColor.b);
    glUniform3f(glGetUniformLocation(p, "uAmbient"), v.ambient.r, v.ambient.g, v.ambient.b);
    glUniform3f(glGetUniformLocation(p, "uFogColor"), v.fog.r, v.fog.g, v.fog.b);
    glUniform2f(glGetUniformLocation(p, "uFog"), v.fogStart, v.fogEnd);
    glUniform3f(glGetUniformLocation(p, "uEye"), v.eye.x, v.eye.y, v.eye.z);
    // Programs without the see-through helper have no such uniforms, and these set nothing.
    glUniform4f(glGetUniformLocation(p, "uSeeThrough"), v.seeThroughX, v.seeThroughY, v.seeThroughRadius, v.seeThroughDepth);
    glUniform1f(glGetUniformLocation(p, "uSeeThroughShare"), v.seeThroughShare);
}

}  // namespace dl::render
