/*
 * Draws a soft shadow under each rider and the dust or mud thrown up by its wheels. After init has
 * built the program and buffers, addRider queues riders and draw places them on the terrain with
 * sampleGround. Draw then builds shadow quads, spawns and ages puffs, and sends everything in one
 * vertex buffer. Puffs and the per-rider tracks live across frames; the vertex lists are rebuilt
 * each time.
 */
#include "engine/render/GroundPass.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GlUtil.h"
#include "engine/render/ProceduralTextures.h"
#include "platform/Terrain.h"

namespace dl::render {

namespace {

// Fog lowers the alpha instead of mixing in the fog colour: these quads are blended over ground
// already drawn, so fading them out is enough.
const char* kVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec2 uFog;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    float f = clamp((length(aPos - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    vColor = vec4(aColor.rgb, aColor.a * (1.0 - f));
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The soft dot is worked out per pixel rather than read from the particle atlas: sampled there,
// the atlas's solid square next to the dot bled into its edge and drew a dark line along every
// shadow. A u past 1.5 marks a solid clod.
const char* kFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 oColor;
void main() {
    float a = 1.0;
    if (vUv.x < 1.5) {
        a = clamp(1.0 - length(vUv * 2.0 - 1.0), 0.0, 1.0);
        a *= a;
    }
    oColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// The alpha is the starting opacity of a puff, so mud at 0.9 is the densest and rock at 0.5 among
// the thinnest.
Color dustOf(TextureKind k) {
    switch (k) {
        case TextureKind::Water: return {0.85f, 0.92f, 1.0f, 0.6f};
        case TextureKind::Grass: return {0.36f, 0.45f, 0.22f, 0.6f};
        case TextureKind::RockGrass:
        case TextureKind::Rock: return {0.55f, 0.53f, 0.5f, 0.5f};
        case TextureKind::Mud: return {0.3f, 0.22f, 0.14f, 0.9f};
        case TextureKind::Sand: return {0.86f, 0.74f, 0.52f, 0.55f};
        case TextureKind::Snow: return {0.96f, 0.97f, 1.0f, 0.7f};
        default: return {0.66f, 0.54f, 0.4f, 0.5f};
    }
}

}  // namespace

// The first terrain whose rectangle holds the point wins. Only the matrix's translation is used,
// so terrains are taken as unrotated and unscaled. Off every terrain it returns false and leaves
// `out` alone.
bool sampleGround(const std::vector<std::pair<Terrain*, Mat4>>& terrains, Vec3 at, GroundSample& out) {
    for (const auto& [t, m] : terrains) {
        const TerrainData& d = t->terrainData;
        Vec3 o = m.translation();
        float lx = at.x - o.x, lz = at.z - o.z;
        if (lx < 0 || lz < 0 || lx > d.size.x || lz > d.size.z || d.heights.empty()) continue;
        out.height = o.y + d.interpolatedHeight(lx, lz);
        // One heightmap cell, but at least 0.5: a terrain 1000 wide with 513 samples gives 1000 /
        // 512, about 1.95.
        float e = std::max(d.size.x / static_cast<float>(std::max(d.heightmapResolution - 1, 1)), 0.5f);
        float hx = d.interpolatedHeight(std::min(lx + e, d.size.x), lz) - d.interpolatedHeight(std::max(lx - e, 0.0f), lz);
        float hz = d.interpolatedHeight(lx, std::min(lz + e, d.size.z)) - d.interpolatedHeight(lx, std::max(lz - e, 0.0f));
        // With e = 1, a rise of 1 along x between the two samples gives (-1, 2, 0), normalized to
        // about (-0.45, 0.89, 0).
        out.normal = Vec3{-hx, 2 * e, -hz}.normalized();
        int layers = static_cast<int>(d.layers.size());
        // Without a full set of layer weights the dust colour keeps whatever `out` came with.
        if (layers > 0 && d.alphamapWidth > 1 && d.alphamapHeight > 1 &&
            d.alphamaps.size() >= static_cast<size_t>(d.alphamapWidth) * d.alphamapHeight * layers) {
            // Nearest weight sample: 250 along a terrain 1000 wide with 512 samples is 127.75, so
            // column 128.
            int ax = static_cast<int>(std::lround(lx / d.size.x * (d.alphamapWidth - 1)));
            int az = static_cast<int>(std::lround(lz / d.size.z * (d.alphamapHeight - 1)));
            int best = 0;
            for (int l = 1; l < layers; ++l)
                if (d.alphamap(ax, az, l) > d.alphamap(ax, az, best)) best = l;
            out.dust = dustOf(textureKind(d.layers[static_cast<size_t>(best)].diffuseTexture));
        }
        return true;
    }
    return false;
}

// On failure no buffers have been made. The attribute locations must match the layout numbers in
// kVs.
bool GroundPass::init() {
    program_ = compileProgram(kVs, kFs, "ground contact");
    if (!program_) return false;
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei s = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, s, reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    // Colour bytes are normalized, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, s, reinterpret_cast<void*>(offsetof(Vertex, r)));
    glBindVertexArray(0);
    puffs_.reserve(kMaxPuffs);
    return true;
}

// The key must stay the same for a rider from frame to frame, since draw works out speed from the
// last position stored under it.
void GroundPass::addRider(uint64_t key, Vec3 position, Vec3 forward, bool wheels, float drag) {
    riders_.push_back({key, position, forward, wheels, drag});
}

void GroundPass::draw(const FrameView& v, const std::vector<std::pair<Terrain*, Mat4>>& terrains, Color dust) {
    ++frame_;
    shadows_ = 0;
    shadowVerts_.clear();
    puffVerts_.clear();
    // Dropping the low 8 bits, the least random in this kind of generator, leaves 24, which a
    // float holds exactly; dividing by 2 to the 24th keeps the result below 1.
    auto rnd = [this] {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<float>(seed_ >> 8) / 16777216.0f;
    };
    // Writes a quad as two triangles. The u range picks the look in kFs: 0 to 1 gives the soft
    // dot, 2 to 3 a solid clod. Colours are clamped before the cast, which could not hold values
    // past a byte.
    auto put = [](std::vector<Vertex>& out, const Vec3 q[4], float u0, float u1, Color c) {
        uint8_t r = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255), g = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255),
                b = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255), a = static_cast<uint8_t>(std::clamp(c.a, 0.0f, 1.0f) * 255);
        float uv[4][2] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
        for (int k : {0, 1, 2, 0, 2, 3}) out.push_back({q[k].x, q[k].y, q[k].z, uv[k][0], uv[k][1], r, g, b, a});
    };

    for (const Rider& r : riders_) {
        GroundSample gs;
        if (!sampleGround(terrains, r.position, gs)) continue;
        // A wheeled rider's position counts as 0.6 above its ground contact, so at that height it
        // is 0 off the ground.
        float above = r.position.y - gs.height - (r.wheels ? 0.6f : 0.0f);
        // The shadow: long along the rider, fading and spreading as it leaves the ground.
        float fade = std::clamp(1.0f - above / 6.0f, 0.0f, 1.0f);
        // Halfway gone at a height of 3; from 5.88 up no shadow is drawn.
        if (fade > 0.02f) {
            Vec3 fwd{r.forward.x, 0, r.forward.z};
            // A rider pointing straight up or down has no flat heading to normalize, so a fixed
            // one stands in.
            fwd = fwd.length() > 1e-3f ? fwd.normalized() : Vec3::forward();
            Vec3 side = Vec3::up().cross(fwd);
            float spread = 1.0f + std::max(above, 0.0f) * 0.15f;
            Vec3 along = fwd * (1.45f * spread), across = side * (0.75f * spread);
            Vec3 q[4] = {r.position - along - across, r.position - along + across, r.position + along + across, r.position + along - across};
            // Each corner is set on the ground separately, so the shadow follows a slope. Past the
            // terrain's edge it takes the height under the rider, and the 0.06 lift keeps it from
            // flickering against the ground.
            for (Vec3& p : q) {
                GroundSample c;
                p.y = (sampleGround(terrains, p, c) ? c.height : gs.height) + 0.06f;
            }
            put(shadowVerts_, q, 0.0f, 1.0f, {0, 0, 0, 0.55f * fade});
            ++shadows_;
        }
        // The spray: from the rear wheel while it turns on the ground.
        if (!r.wheels) continue;
        Track& t = tracks_[r.key];
        float speed = 0;
        // Speed needs a position from the frame just before. A new or returning rider gets 0,
        // since an old position would look like a huge jump.
        if (t.seen == frame_ - 1 && v.dt > 0) speed = distance(r.position, t.last) / v.dt;
        t.last = r.position;
        t.seen = frame_;
        // The upper bound drops jumps, such as 2 units in 0.02 s, which reads as 100. The track is
        // already updated, so the next frame measures from the new place.
        if (speed < 3 || speed > 80 || above > 0.5f) continue;
        Color c = dust.a > 0 ? dust : gs.dust;
        bool mud = r.drag >= 1.0f;
        if (mud) c = {0.28f, 0.2f, 0.12f, 0.95f};
        // Carries fractions of a puff between frames. At speed 20 and full detail that is 18 a
        // second, or 0.36 in a 0.02 s frame, so the first puff comes on the third frame.
        t.carry += std::min(speed * 0.9f, 26.0f) * v.dt * std::max(v.detail, 0.25f);
        Vec3 fwd = r.forward.normalized();
        Vec3 wheel{r.position.x - fwd.x * 0.8f, gs.height + 0.15f, r.position.z - fwd.z * 0.8f};
        while (t.carry >= 1 && puffs_.size() < kMaxPuffs) {
            t.carry -= 1;
            Vec3 side = Vec3::up().cross(fwd).normalized();
            float kick = speed * (mud ? 0.3f : 0.18f);
            Vec3 vel = fwd * (-kick * (0.5f + rnd())) + side * ((rnd() - 0.5f) * 3.0f) + Vec3{0, 1.5f + rnd() * (mud ? 4.0f : 2.5f), 0};
            float life = mud ? 0.6f + rnd() * 0.4f : 0.7f + rnd() * 0.6f;
            // The ageing loop tells clods from dust by size alone, with 0.3 as the border. Mud
            // stays below 0.28 and dust starts at 0.35; keep the ranges apart when changing them.
            puffs_.push_back({wheel + side * ((rnd() - 0.5f) * 0.3f), vel, life, life, mud ? 0.16f + rnd() * 0.12f : 0.35f + rnd() * 0.3f, c});
        }
        // With the pool full, puffs owed would pile up and burst out later; at most one is kept.
        t.carry = std::min(t.carry, 1.0f);
    }
    // Wheels no longer seen are forgotten now and then.
    if (frame_ % 300 == 0)
        for (auto it = tracks_.begin(); it != tracks_.end();) it = frame_ - it->second.seen > 300 ? tracks_.erase(it) : std::next(it);

    // A dead puff is overwritten by the last one and the index stays put, so the moved puff is
    // still aged this frame.
    for (size_t i = 0; i < puffs_.size();) {
        Puff& p = puffs_[i];
        p.life -= v.dt;
        if (p.life <= 0) {
            p = puffs_.back();
            puffs_.pop_back();
            continue;
        }
        bool heavy = p.size < 0.3f;  // clods fall, dust hangs and drifts
        p.v.y -= (heavy ? 9.0f : 0.8f) * v.dt;
        // The cap at 1 stops a long frame from turning the velocity round.
        p.v = p.v * (1.0f - std::min((heavy ? 0.5f : 2.2f) * v.dt, 1.0f));
        p.p += p.v * v.dt;
        float age = 1.0f - p.life / p.maxLife;
        float size = heavy ? p.size : p.size * (1.0f + 1.6f * age);
        Vec3 right = v.camRight * (size * 0.5f), up = v.camUp * (size * 0.5f);
        Vec3 q[4] = {p.p - right - up, p.p + right - up, p.p + right + up, p.p - right + up};
        Color c = p.c;
        // Opacity holds until 40 percent of the life is left, where 0.4 * 2.5 = 1, then falls
        // evenly to zero.
        c.a *= std::min(1.0f, p.life / p.maxLife * 2.5f) * (heavy ? 1.0f : 0.7f);
        put(puffVerts_, q, heavy ? 2.0f : 0.0f, heavy ? 3.0f : 1.0f, c);
        ++i;
    }

    if (shadowVerts_.empty() && puffVerts_.empty()) return;
    // Marks where shadows end and puffs begin once both share the buffer.
    size_t shadowCount = shadowVerts_.size();
    shadowVerts_.insert(shadowVerts_.end(), puffVerts_.begin(), puffVerts_.end());
    glUseProgram(program_);
    glUniformMatrix4fv(glGetUniformLocation(program_, "uViewProj"), 1, GL_FALSE, v.viewProj.m);
    glUniform3f(glGetUniformLocation(program_, "uEye"), v.eye.x, v.eye.y, v.eye.z);
    glUniform2f(glGetUniformLocation(program_, "uFog"), v.fogStart, v.fogEnd);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadowVerts_.size() * sizeof(Vertex)), shadowVerts_.data(), GL_STREAM_DRAW);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, but the soft quads leave no depth behind, so they do not cut holes in
    // each other.
    glDepthMask(GL_FALSE);
    if (shadowCount > 0) {
        // Pulled towards the camera a little so the ground under it never shows through.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1, -4);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(shadowCount));
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Drawn after the shadows so that dust blends over them.
    if (shadowVerts_.size() > shadowCount)
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(shadowCount), static_cast<GLsizei>(shadowVerts_.size() - shadowCount));
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
}

}  // namespace dl::render
