/*
 * Supplies the lighting and fog that scene shaders share: GLSL functions to paste into a shader,
 * and the call that fills their uniforms from a FrameView. A separate helper tests a material's
 * texture name.
 */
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

bool groundMatches(const std::string& material, const std::string& texture) {
    if (material.empty()) return true;
    return Materials::shared(material)->mainTexture.find(texture) != std::string::npos;
}

// Leaves the program in use, so a pass can set its own uniforms next. Names a shader lacks give
// location -1, which GL ignores.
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
}

}  // namespace dl::render
