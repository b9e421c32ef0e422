// The scenery pass: every active Scenery's props, sorted each frame into one instance list per
// kind and level of detail (props out of view or beyond their kind's reach dropped), then drawn
// with one instanced call per list. Light and fog are worked out per vertex: props are many and
// small on screen, and a software renderer pays per pixel.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/FrameView.h"
#include "engine/render/PropModels.h"

namespace dl {
class Scenery;
}

namespace dl::render {

struct PropInstance {
    float x, y, z, yaw;       // yaw in radians
    float scale, r, g, b;     // tint of the paintable parts
};

// One list per kind and detail: index kind * 2 (near) and kind * 2 + 1 (far).
struct PropLists {
    std::vector<std::vector<PropInstance>> lists;
    void clear() {
        for (auto& l : lists) l.clear();
    }
};

// Sorts one scenery's props into `out`. `kinds[k]` is the model of the scenery's kind k (nullptr:
// not drawn) and `slot[k]` its list pair in `out`; `tints[k]` the kind's material colour. Reach
// is scaled by `detail` (the graphics setting), never past `maxDistance`.
void selectProps(const Scenery& s, const std::vector<const PropModel*>& kinds, const std::vector<int>& slot,
                 const std::vector<Color>& tints, const Frustum& frustum, Vec3 eye, float detail, float maxDistance,
                 PropLists& out);

class PropPass {
public:
    bool init();
    void beginFrame() { frame_.clear(); }
    // A scenery met while walking the scene; skipped unless its condition holds.
    void add(const Scenery& s);
    void draw(const FrameView& v);
    int instancesDrawn() const { return drawn_; }
    int drawCalls() const { return calls_; }

private:
    struct KindGpu {
        const PropModel* model = nullptr;
        GLint nearBase = 0, farBase = 0;
        GLuint nearFirst = 0, nearCount = 0, farFirst = 0, farCount = 0;
    };
    int kindSlot(const std::string& name);

    GLuint program_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0, instanceVbo_ = 0;
    std::vector<KindGpu> kinds_;
    std::unordered_map<std::string, int> kindIndex_;
    std::vector<const Scenery*> frame_;
    PropLists lists_;
    std::vector<PropInstance> upload_;
    std::vector<const PropModel*> scratchModels_;
    std::vector<int> scratchSlots_;
    std::vector<Color> scratchTints_;
    int drawn_ = 0, calls_ = 0;
};

}  // namespace dl::render
