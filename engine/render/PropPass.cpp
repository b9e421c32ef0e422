#include "engine/render/PropPass.h"

#include <cmath>
#include <cstddef>

#include "engine/render/GlUtil.h"
#include "platform/Debug.h"
#include "platform/Rendering.h"

namespace dl::render {

namespace {

std::string propVs() {
    return std::string("#version 330 core\n") + kSceneLightingGlsl + R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iPosYaw;
layout(location = 5) in vec4 iScaleTint;
uniform mat4 uViewProj;
out vec3 vColor;
out float vFog;
out float vDist;
void main() {
    float c = cos(iPosYaw.w), s = sin(iPosYaw.w);
    vec3 p = aPos * iScaleTint.x;
    vec3 w = vec3(c * p.x + s * p.z, p.y, -s * p.x + c * p.z) + iPosYaw.xyz;
    vec3 n = vec3(c * aNormal.x + s * aNormal.z, aNormal.y, -s * aNormal.x + c * aNormal.z);
    vec3 base = mix(aColor.rgb, aColor.rgb * iScaleTint.yzw, aColor.a);
    vColor = lit(base, normalize(n));
    vFog = fogFactor(w);
    vDist = length(w - uEye);
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";
}

std::string propFs() {
    return std::string("#version 330 core\n") + kSeeThroughGlsl + R"(
in vec3 vColor;
in float vFog;
in float vDist;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    // A tree or a fence between the camera and the bike is thinned out, not hidden behind.
    if (seenThrough(vDist)) discard;
    oColor = vec4(mix(vColor, uFogColor, vFog), 1.0);
}
)";
}

// A steady small variation per prop, so a row of one kind does not look stamped.
float shade(size_t i) {
    // Hashing the index gives the same shade every frame, from 0.86 to 1.14. Index 0 hashes to 0
    // and gets 0.86; index 1 yields byte 121 and gets about 0.99.
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    return 0.86f + 0.28f * static_cast<float>((h >> 8) & 0xff) / 255.0f;
}

}  // namespace

// Each prop is one record of kStride floats: kind, x, y, z, yaw in degrees, then scale. Tests run
// from cheap to dear, distance before frustum, and `out` is appended to, so the caller clears it
// once and may pass several sceneries in turn.
void selectProps(const Scenery& s, const std::vector<const PropModel*>& kinds, const std::vector<int>& slot,
                 const std::vector<Color>& tints, const Frustum& frustum, Vec3 eye, float detail, float maxDistance,
                 PropLists& out) {
    const size_t n = s.count();
    const float* p = s.props.data();
    for (size_t i = 0; i < n; ++i, p += Scenery::kStride) {
        int k = static_cast<int>(p[0]);
        if (k < 0 || static_cast<size_t>(k) >= kinds.size() || !kinds[static_cast<size_t>(k)]) continue;
        const PropModel& m = *kinds[static_cast<size_t>(k)];
        Vec3 at{p[1], p[2], p[3]};
        // A scale of zero or less counts as 1.
        float scale = p[5] > 0 ? p[5] : 1.0f;
        float r = m.radius * scale;
        // The radius is added after the limits, so a large prop stays until its whole sphere is
        // past them. With cullDistance 400, detail 0.5, maxDistance 300 and r 2, the reach is
        // min(200, 300) + 2 = 202.
        float reach = std::min(m.cullDistance * detail, maxDistance) + r;
        Vec3 d = at - eye;
        float d2 = d.dot(d);
        if (d2 > reach * reach) continue;
        Bounds b;
        b.min = at - Vec3{r, r, r};
        b.max = at + Vec3{r, r, r};
        if (!frustum.intersects(b)) continue;
        float lod = m.lodDistance * detail + r;
        bool far = d2 > lod * lod;
        // An empty far mesh ends the kind at its lodDistance, even where cullDistance would allow
        // more.
        if (far && m.farMesh.indices.empty()) continue;
        // Slot 3 gives list 6 for near and 7 for far; draw undoes this with li / 2 and li % 2.
        size_t list = static_cast<size_t>(slot[static_cast<size_t>(k)] * 2 + (far ? 1 : 0));
        if (out.lists.size() <= list) out.lists.resize(list + 1);
        const Color& t = tints[static_cast<size_t>(k)];
        float v = shade(i);
        out.lists[list].push_back({at.x, at.y, at.z, p[4] * kDeg2Rad, scale, t.r * v, t.g * v, t.b * v});
    }
}

// Finds a kind's slot by name, falling back to comparing model pointers so that another name for
// the same model shares its slot. Failures are cached as -1 too, which keeps the warning to one
// per name although draw asks every frame.
int PropPass::kindSlot(const std::string& name) {
    auto it = kindIndex_.find(name);
    if (it != kindIndex_.end()) return it->second;
    int slot = -1;
    for (size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i].model == findPropModel(name)) slot = static_cast<int>(i);
    if (slot < 0) Debug::warning("Scenery kind '" + name + "' is not one the renderer draws; left out");
    kindIndex_[name] = slot;
    return slot;
}

bool PropPass::init() {
    std::string vs = propVs(), fs = propFs();
    program_ = compileProgram(vs.c_str(), fs.c_str(), "props");
    if (!program_) return false;
    // Every kind's two meshes in one vertex and one index buffer, uploaded once.
    std::vector<MeshVertex> verts;
    std::vector<uint32_t> idx;
    for (const char* name : {"tree", "tree_round", "bush", "rock", "fence", "flag", "barrel", "traffic_cone", "tyres", "spectator",
                             "hedge", "snowbank", "dune", "cactus", "hill", "mesa", "rut", "mud"}) {
        const PropModel* m = findPropModel(name);
        if (!m) continue;
        KindGpu k;
        k.model = m;
        k.nearBase = static_cast<GLint>(verts.size());
        k.nearFirst = static_cast<GLuint>(idx.size());
        k.nearCount = static_cast<GLuint>(m->nearMesh.indices.size());
        verts.insert(verts.end(), m->nearMesh.vertices.begin(), m->nearMesh.vertices.end());
        idx.insert(idx.end(), m->nearMesh.indices.begin(), m->nearMesh.indices.end());
        k.farBase = static_cast<GLint>(verts.size());
        k.farFirst = static_cast<GLuint>(idx.size());
        k.farCount = static_cast<GLuint>(m->farMesh.indices.size());
        verts.insert(verts.end(), m->farMesh.vertices.begin(), m->farMesh.vertices.end());
        idx.insert(idx.end(), m->farMesh.indices.begin(), m->farMesh.indices.end());
        kindIndex_[name] = static_cast<int>(kinds_.size());
        kinds_.push_back(k);
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, r)));
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint a : {4u, 5u}) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    lists_.lists.resize(kinds_.size() * 2);
    return true;
}

void PropPass::add(const Scenery& s) {
    if (groundMatches(s.whenMaterial, s.whenTexture)) frame_.push_back(&s);
}

// The counters are reset before the early return, so a frame without scenery reports zero.
void PropPass::draw(const FrameView& v) {
    drawn_ = calls_ = 0;
    if (frame_.empty() || !program_) return;
    lists_.clear();
    for (const Scenery* s : frame_) {
        scratchModels_.clear();
        scratchSlots_.clear();
        scratchTints_.clear();
        for (size_t k = 0; k < s->kinds.size(); ++k) {
            int slot = kindSlot(s->kinds[k]);
            // Unknown kinds still get an entry, a null model that selectProps skips, so the three
            // scratch arrays stay indexed by the scenery's own kind number.
            scratchModels_.push_back(slot >= 0 ? kinds_[static_cast<size_t>(slot)].model : nullptr);
            scratchSlots_.push_back(slot);
            Color tint{1, 1, 1, 1};
            if (k < s->materials.size() && !s->materials[k].empty()) tint = Materials::shared(s->materials[k])->color;
            scratchTints_.push_back(tint);
        }
        selectProps(*s, scratchModels_, scratchSlots_, scratchTints_, v.frustum, v.eye, v.detail, v.fogEnd, lists_);
    }
    upload_.clear();
    // Joined in list order; the loop below relies on it. Lists of 4, 0 and 7 instances start at 0,
    // 4 and 4.
    for (const auto& l : lists_.lists) upload_.insert(upload_.end(), l.begin(), l.end());
    if (upload_.empty()) return;
    setSceneUniforms(program_, v);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(upload_.size() * sizeof(PropInstance)), upload_.data(), GL_STREAM_DRAW);
    size_t offset = 0;
    const GLsizei stride = sizeof(PropInstance);
    for (size_t li = 0; li < lists_.lists.size(); ++li) {
        const auto& l = lists_.lists[li];
        if (l.empty()) continue;
        const KindGpu& k = kinds_[li / 2];
        bool far = li % 2 == 1;
        // GL 3.3 has no base instance in its draw calls, so both attribute pointers are moved to
        // the list's first instance instead.
        size_t base = offset * sizeof(PropInstance);
        glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base));
        glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + 4 * sizeof(float)));
        GLuint first = far ? k.farFirst : k.nearFirst, count = far ? k.farCount : k.nearCount;
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                                          reinterpret_cast<void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t)),
                                          static_cast<GLsizei>(l.size()), far ? k.farBase : k.nearBase);
        ++calls_;
        drawn_ += static_cast<int>(l.size());
        offset += l.size();
    }
    glBindVertexArray(0);
}

}  // namespace dl::render
