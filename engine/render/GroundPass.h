// Where the riders meet the ground: a soft shadow under every bike and animal, and the dust, mud,
// grass, sand, snow or spray their wheels throw up, picked from the ground under them (the
// terrain layer there, mud when the bike is slowed by it, or the level's Sky `dust` colour).
// Both are drawn on the renderer's own clock: nothing here touches the game's state.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/FrameView.h"

namespace dl {
class Terrain;
}

namespace dl::render {

// The ground under a point of the frame's terrains: its height and the colour its surface sends
// up from a wheel. False when no terrain lies under it.
struct GroundSample {
    float height = 0;
    Vec3 normal{0, 1, 0};
    Color dust{0.62f, 0.5f, 0.36f, 0.55f};
};
bool sampleGround(const std::vector<std::pair<Terrain*, Mat4>>& terrains, Vec3 at, GroundSample& out);

class GroundPass {
public:
    static constexpr size_t kMaxPuffs = 420;
    bool init();
    void beginFrame() { riders_.clear(); }
    // A bike (wheels) or an animal met this frame: `key` names it from frame to frame; `drag`
    // is its body's (mud raises it).
    void addRider(uint64_t key, Vec3 position, Vec3 forward, bool wheels, float drag);
    // Shadows, then moves and emits the puffs; `dust` overrides the ground's colour when its
    // alpha is above 0.
    void draw(const FrameView& v, const std::vector<std::pair<Terrain*, Mat4>>& terrains, Color dust);
    size_t puffs() const { return puffs_.size(); }
    int shadowsDrawn() const { return shadows_; }

private:
    struct Rider {
        uint64_t key;
        Vec3 position, forward;
        bool wheels;
        float drag;
    };
    struct Track {
        Vec3 last;
        float carry = 0;  // part of a puff owed from earlier frames
        int64_t seen = -1;
    };
    struct Puff {
        Vec3 p, v;
        float life, maxLife, size;
        Color c;
    };
    struct Vertex {
        float x, y, z, u, v;
        uint8_t r, g, b, a;
    };

    GLuint program_ = 0, vao_ = 0, vbo_ = 0;
    std::vector<Rider> riders_;
    std::unordered_map<uint64_t, Track> tracks_;
    std::vector<Puff> puffs_;
    std::vector<Vertex> shadowVerts_, puffVerts_;
    uint32_t seed_ = 12345;
    int64_t frame_ = 0;
    int shadows_ = 0;
};

}  // namespace dl::render
