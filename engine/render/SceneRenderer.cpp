#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "engine/scene/SceneFile.h"
#include "engine/core/World.h"
#include "platform/Animation.h"
#include "platform/BikeKit.h"
#include "platform/Debug.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Terrain.h"
#include "platform/Time.h"

namespace dl::render {

namespace {

const char* kLitVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iM0;
layout(location = 5) in vec4 iM1;
layout(location = 6) in vec4 iM2;
layout(location = 7) in vec4 iM3;
layout(location = 8) in vec4 iTint;
layout(location = 9) in vec4 iExtra;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
flat out float vUnlit;
flat out float vKeep;
void main() {
    mat4 M = mat4(iM0, iM1, iM2, iM3);
    vec4 w = M * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = transpose(inverse(mat3(M))) * aNormal;
    vec2 uv = aUv;
    if (iExtra.z > 0.5) {
        // Plain shapes tile their texture by their size: 4 units a repeat.
        vec3 s = vec3(length(M[0].xyz), length(M[1].xyz), length(M[2].xyz));
        vec3 p = aPos * s;
        vec3 an = abs(aNormal);
        uv = an.y > max(an.x, an.z) ? p.xz : (an.x > an.z ? p.zy : p.xy);
        uv *= 0.25;
    }
    vUv = uv + iExtra.xy;
    vColor = vec4(mix(aColor.rgb, aColor.rgb * iTint.rgb, aColor.a), iTint.a);
    // Flags: 1 unlit, 2 never seen through (the chase camera's own target).
    vUnlit = mod(iExtra.w, 2.0);
    vKeep = step(2.0, iExtra.w);
    gl_Position = uViewProj * w;
}
)";

// The shared light and fog, and the colour fogged by distance that the scene's own shaders use.
const std::string kLightingGlsl = std::string(kSceneLightingGlsl) + R"(
vec3 fogged(vec3 c, vec3 world) {
    return mix(c, uFogColor, fogFactor(world));
}
)";

std::string litFs() {
    return std::string("#version 330 core\n") + kLightingGlsl + kSeeThroughGlsl + R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
flat in float vUnlit;
flat in float vKeep;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    if (vKeep < 0.5 && seenThrough(length(vWorld - uEye))) discard;
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 t = texture(uTex, vUv);
    vec3 base = vColor.rgb * t.rgb;
    vec3 c = vUnlit > 0.5 ? base : lit(base, n);
    oColor = vec4(fogged(c, vWorld), vColor.a * t.a);
}
)";
}

// Terrain light and fog are worked out per vertex: the surface is gently curved and its triangles
// small on screen, and the pixel shader is where a software renderer spends its time.
std::string terrainVs() {
    // Tiling uses the position before the origin is added, so the pattern stays fixed to the
    // terrain wherever it is placed. The light is worked out for white and multiplied by the
    // blended layer colour per pixel.
    return std::string("#version 330 core\n") + kLightingGlsl + R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aWeight;
uniform mat4 uViewProj;
uniform vec3 uOrigin;
uniform float uTileInv;
out vec2 vTile;
out vec4 vWeight;
out vec3 vLight;
out float vFog;
void main() {
    vec3 world = aPos + uOrigin;
    vTile = aPos.xz * uTileInv;
    vWeight = aWeight;
    vLight = lit(vec3(1.0), normalize(aNormal));
    vFog = clamp((length(world - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    gl_Position = uViewProj * vec4(world, 1.0);
}
)";
}

const char* kTerrainFs = R"(#version 330 core
in vec2 vTile;
in vec4 vWeight;
in vec3 vLight;
in float vFog;
// One read gives all four layers' patterns; each runs between its layer's dark and light colour.
uniform sampler2D uDetail;
uniform vec3 uDark[4];
uniform vec3 uLight[4];
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec4 d = texture(uDetail, vTile);
    vec3 c = vWeight.x * mix(uDark[0], uLight[0], d.x) + vWeight.y * mix(uDark[1], uLight[1], d.y) +
             vWeight.z * mix(uDark[2], uLight[2], d.z) + vWeight.w * mix(uDark[3], uLight[3], d.w);
    oColor = vec4(mix(c * vLight, uFogColor, vFog), 1.0);
}
)";

// Corners arrive in world space, since buildParticles has already turned each quad towards the
// camera.
const char* kParticleVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    vUv = aUv;
    vColor = aColor;
    vWorld = aPos;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Fog lowers the alpha rather than mixing in the fog colour. That suits both blend modes: an
// additive spark mixed towards the fog would brighten what lies behind it instead of vanishing.
// Only the texture's alpha is read; the colour is the particle's own.
std::string particleFs() {
    return std::string("#version 330 core\n") + kLightingGlsl + R"(
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    vec4 t = texture(uTex, vUv);
    float f = clamp((length(vWorld - uEye) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    oColor = vec4(vColor.rgb, vColor.a * t.a * (1.0 - f));
}
)";
}

// Slot in the high half, generation in the low: slot 3, generation 2 gives 0x300000002. An object
// that takes over a slot under a new generation therefore does not inherit the old one's wheel
// state.
uint64_t keyOf(const Object& o) { return (static_cast<uint64_t>(o.slot()) << 32) | o.generation(); }

template <class T>
T* enabled(const GameObject& g) {
    for (const auto& c : g.components())
        if (c->enabled() && !c->engineState().destroyed && c->type().isA(&T::staticType())) return static_cast<T*>(c.get());
    return nullptr;
}

void uniform3(GLuint p, const char* n, Vec3 v) { glUniform3f(glGetUniformLocation(p, n), v.x, v.y, v.z); }

Color lerpColor(Color a, Color b, float t) { return Color::lerp(a, b, t); }

// A bright colour for confetti and fireworks whose start colour was left white.
Color paletteColor(uint32_t i) {
    static const Color kPalette[] = {{1, 0.25f, 0.3f}, {1, 0.8f, 0.15f}, {0.25f, 0.8f, 1}, {0.4f, 1, 0.4f}, {1, 0.45f, 1}, {1, 0.55f, 0.15f}};
    return kPalette[i % 6];
}

// Alpha is not looked at, so a half-transparent white still counts as a colour left unset.
bool isWhite(Color c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

}  // namespace

SceneRenderer::SceneRenderer() = default;
SceneRenderer::~SceneRenderer() = default;

// Compiles the programs, starts the passes and builds the static buffers, stopping at the first
// failed group. The texture cache is kept by pointer and must outlive the renderer.
bool SceneRenderer::init(TextureCache& textures) {
    textures_ = &textures;
    // Held in locals because compileProgram is given pointers into these strings.
    std::string lit = litFs(), terrVs = terrainVs(), part = particleFs();
    litProgram_ = compileProgram(kLitVs, lit.c_str(), "lit");
    terrainProgram_ = compileProgram(terrVs.c_str(), kTerrainFs, "terrain");
    particleProgram_ = compileProgram(kParticleVs, part.c_str(), "particles");
    if (!litProgram_ || !terrainProgram_ || !particleProgram_) return false;
    if (!props_.init() || !sky_.init() || !rain_.init() || !ground_.init()) return false;

    // Every model goes into one vertex and one index buffer, uploaded once.
    std::vector<MeshVertex> verts;
    std::vector<uint32_t> idx;
    // Several names may lead to one model; the set keeps its parts from being stored twice.
    std::set<const Model*> seen;
    for (const std::string& name : modelNames()) {
        const Model* m = findModel(name);
        if (!m || !seen.insert(m).second) continue;
        for (const ModelPart& p : m->parts) {
            // Offsets are taken before the part is appended: the vertex count so far becomes the
            // base vertex, the index count so far the first index. Parts are looked up later by
            // their address, so the models returned by findModel must stay where they are.
            GpuPart g{&p, static_cast<GLint>(verts.size()), static_cast<GLuint>(idx.size()), static_cast<GLuint>(p.mesh.indices.size())};
            verts.insert(verts.end(), p.mesh.vertices.begin(), p.mesh.vertices.end());
            idx.insert(idx.end(), p.mesh.indices.begin(), p.mesh.indices.end());
            parts_[&p] = g;
        }
    }
    glGenVertexArrays(1, &modelVao_);
    glBindVertexArray(modelVao_);
    glGenBuffers(1, &modelVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, modelVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &modelIbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, modelIbo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, u)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, r)));
    glGenBuffers(1, &instanceVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Locations 4 to 7 hold the matrix, 8 the tint and 9 the extras, each stepping once per
    // instance. Their pointers are left to drawBatches, which moves them to each batch's offset.
    for (GLuint a = 4; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    glGenBuffers(1, &particleVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    const GLsizei ps = sizeof(ParticleVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(offsetof(ParticleVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, ps, reinterpret_cast<void*>(offsetof(ParticleVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, ps, reinterpret_cast<void*>(offsetof(ParticleVertex, r)));
    glBindVertexArray(0);
    return true;
}

// ---- gathering the frame --------------------------------------------------------------------------

void SceneRenderer::collect(World& world) {
    // Batches outlive the frame and only their instances are emptied, so their storage is reused.
    // A batch that gets none this frame is skipped when uploading and drawing.
    for (Batch& b : batches_) b.instances.clear();
    frameTerrains_.clear();
    frameParticles_.clear();
    frameLabels_.clear();
    frameLabelPos_.clear();
    // The first directional light met becomes the sun and the second the fill, so both flags must
    // be down before the walk starts.
    haveSun_ = false;
    haveFill_ = false;
    props_.beginFrame();
    sky_.beginFrame();
    ground_.beginFrame();
    for (GameObject* r : world.sceneRoots())
        if (!r->templateRoot) visit(r, Mat4::identity());
    for (GameObject* r : world.persistentRoots()) visit(r, Mat4::identity());
}

// Walks the tree depth first with its own stack instead of recursion, multiplying transforms on
// the way down. An inactive or dying object is dropped before its children are pushed, which hides
// its whole subtree.
void SceneRenderer::visit(GameObject* root, const Mat4& rootParent) {
    stack_.clear();
    stack_.push_back({root, rootParent});
    while (!stack_.empty()) {
        // Copied out, not referenced, because the pop destroys the entry and later pushes may move
        // the storage.
        auto [g, parent] = stack_.back();
        stack_.pop_back();
        if (!g->activeSelf() || g->destroyQueued) continue;
        Mat4 world = parent * Mat4::trs(g->localPosition, g->localRotation, g->localScale);
        // UI objects are the UI pass's; a 3D object under one (a showroom under its panel) is ours.
        if (!g->hasRect) for (const auto& c : g->components()) {
            if (!c->enabled() || c->engineState().destroyed) continue;
            const TypeDesc& t = c->type();
            if (t.isA(&Renderer::staticType())) addRenderer(static_cast<Renderer&>(*c), world);
            else if (t.isA(&Terrain::staticType())) frameTerrains_.push_back({static_cast<Terrain*>(c.get()), world});
            else if (t.isA(&ParticleSystem::staticType())) frameParticles_.push_back(static_cast<ParticleSystem*>(c.get()));
            else if (t.isA(&Scenery::staticType())) props_.add(static_cast<Scenery&>(*c));
            else if (t.isA(&Sky::staticType())) sky_.offer(static_cast<Sky&>(*c));
            else if (t.isA(&Weather::staticType())) sky_.offer(static_cast<Weather&>(*c));
            else if (t.isA(&Text::staticType())) {
                auto* text = static_cast<Text*>(c.get());
                if (!text->text.empty()) {
                    // The two arrays run in step: entry i of one belongs to entry i of the other.
                    frameLabels_.push_back(text);
                    frameLabelPos_.push_back(world.translation());
                }
            } else if (t.isA(&Light::staticType()) && !haveFill_) {
                auto* l = static_cast<Light*>(c.get());
                if (l->lightType == Light::Directional) {
                    // Light travels along the object's forward; shading wants the way back to it.
                    Vec3 back = (-world.transformVector(Vec3::forward())).normalized();
                    // Intensity is folded into the colour, so channels may exceed 1: intensity 1.5
                    // turns 0.8 into 1.2.
                    Color lit{l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity, 1};
                    if (!haveSun_) {
                        haveSun_ = true;
                        sunDir_ = back;
                        sunColor_ = lit;
                    } else {
                        haveFill_ = true;
                        fillDir_ = back;
                        fillColor_ = lit;
                    }
                }
            }
        }
        // Pushed last to first so that children pop in their own order. The choice of sun and fill
        // depends on this order.
        for (size_t i = g->childCount(); i-- > 0;) stack_.push_back({g->child(i), world});
    }
}

// Finds or adds the batch for a part, texture and layer; whatever shares all three is drawn in one
// call. The returned reference should be used at once, since adding another batch may move the
// storage. The search is linear, so many distinct textures make it slower.
SceneRenderer::Batch& SceneRenderer::batchFor(const GpuPart* part, GLuint tex, Layer layer) {
    for (Batch& b : batches_)
        if (b.part == part && b.texture == tex && b.layer == layer) return b;
    batches_.push_back({part, tex, layer, {}, 0});
    return batches_.back();
}

void SceneRenderer::addRenderer(Renderer& r, const Mat4& world) {
    // Static, so a missing mesh name is reported once per run and not once per frame or renderer.
    static std::set<std::string> warned;
    const Model* m = findModel(r.mesh);
    if (!m) {
        if (warned.insert(r.mesh).second) Debug::warning("Renderer mesh '" + r.mesh + "' is not one the renderer makes; drawing a box");
        m = findModel("box");
    }
    Color tint;
    // White leaves the vertex colour and tint unchanged when multiplied, so it serves models
    // without a texture.
    GLuint tex = textures_->white();
    Vec2 offset;
    auto& mats = r.materials();
    // Only the first material is used, for the whole model.
    if (!mats.empty() && mats[0]) {
        Material& mat = *mats[0];
        tint = mat.color;
        offset = mat.textureOffset("_MainTex");
        // Plain shapes wear the texture their material names; detailed models keep their own
        // colours unless the material names a picture file.
        if (m->primitive || m->water) tex = textures_->surface(mat.mainTexture.empty() ? mat.name : mat.mainTexture);
        else if (!mat.mainTexture.empty() && mat.mainTexture.find('.') != std::string::npos) tex = textures_->surface(mat.mainTexture);
    } else if (m->water) {
        tex = textures_->surface("Water");
    }
    if (m->water) {
        // Water drifts and lets a little of the bed show.
        offset = offset + Vec2{static_cast<float>(std::fmod(time_ * 0.03, 64.0)), static_cast<float>(std::fmod(time_ * 0.017, 64.0))};
        // An opaque tint drops to 0.82, which makes addModel file the water under SeeThrough. A
        // tint already below 1 keeps its own alpha. The drift above wraps at 64, a whole number of
        // repeats, so a repeating texture shows no jump.
        if (tint.a >= 1) tint.a = 0.82f;
    }
    addModel(*m, world, tint, tex, offset, m->primitive || m->water, &r, r.gameObject());
}

void SceneRenderer::addModel(const Model& m, const Mat4& world, const Color& tint, GLuint tex, Vec2 uvOffset, bool planar,
                             Renderer* r, GameObject& g) {
    if (!frustum_.intersects(m.bounds.transformed(world))) return;

    // Turning wheels, a fallen rider and a running animal are poses of the model's parts.
    float frontSpin = 0, rearSpin = 0;
    bool separateWheels = false;
    Mat4 base = world;
    bool hasWheels = false, hasLegs = false;
    for (const ModelPart& p : m.parts) {
        hasWheels |= p.role == PartRole::FrontWheel || p.role == PartRole::RearWheel;
        hasLegs |= p.role >= PartRole::LegFrontLeft;
    }
    if (hasWheels && r) {
        GameObject* root = &g;
        for (GameObject* p = &g; p; p = p->parent())
            if (p->getComponent<Rigidbody>()) {
                root = p;
                break;
            }
        for (GameObject* ch : root->children())
            if (auto* rr = ch->getComponent<Renderer>(); rr && rr->mesh == "wheel" && ch->activeSelf()) separateWheels = true;
        SpinState& s = spins_[keyOf(*r)];
        Vec3 pos = world.translation();
        Vec3 fwd = world.transformVector(Vec3::forward()).normalized();
        float dt = Time::deltaTime();
        bool fromColliders = false;
        wheelScratch_.clear();
        root->getComponentsInChildren<WheelCollider>(wheelScratch_);
        if (!wheelScratch_.empty()) {
            fromColliders = true;
            Vec3 rootPos = root->position();
            for (WheelCollider* w : wheelScratch_) {
                float along = (w->gameObject().position() - rootPos).dot(fwd);
                float deg = w->rpm * 6.0f * dt;
                (along >= 0 ? s.front : s.rear) += deg;
            }
        }
        if (!fromColliders && s.frame >= 0) {
            float moved = (pos - s.lastPos).dot(fwd);
            if (std::fabs(moved) < 5.0f) {
                float deg = moved / std::max(m.wheelRadius, 0.05f) * kRad2Deg;
                s.front += deg;
                s.rear += deg;
            }
        }
        s.front = std::fmod(s.front, 360.0f);
        s.rear = std::fmod(s.rear, 360.0f);
        s.lastPos = pos;
        s.frame = frame_;
        frontSpin = s.front;
        rearSpin = s.rear;
        auto* body = root->getComponent<Rigidbody>();
        // A renderer that casts no shadow (a ghost) leaves no mark on the ground either.
        if (r->castShadows) ground_.addRider(keyOf(*r), pos, fwd, true, body ? body->drag : 0.0f);
    }
    if (hasLegs && r && r->castShadows) ground_.addRider(keyOf(*r), world.translation(), world.transformVector(Vec3::forward()), false, 0.0f);
    if (r && m.name == "rider") {
        if (auto* bike = g.getComponentInParent<MotorbikeController>(); bike && (bike->crash || bike->riderDown)) {
            // Thrown off to the side, lying on the ground beside the bike.
            base = world * Mat4::translate({0.9f, -0.75f, 0.2f}) * Mat4::rotate(Quat::euler(0, 0, -80));
        }
    }
    // The chase camera's target is what shows through, never what is thinned out.
    bool keep = false;
    for (const GameObject* p = &g; p && !keep; p = p->parent()) keep = p == seeThroughTarget_;
    static const std::string kNoClip;
    Animation* anim = hasLegs ? g.getComponent<Animation>() : nullptr;
    float clipT = anim ? anim->clipTime : 0;
    const std::string& clip = anim ? anim->playing : kNoClip;

    for (const ModelPart& p : m.parts) {
        Mat4 pw = base;
        float angle = 0;
        Vec3 axis = Vec3::right();
        switch (p.role) {
            case PartRole::FrontWheel:
            case PartRole::RearWheel:
                if (separateWheels) continue;
                angle = p.role == PartRole::FrontWheel ? frontSpin : rearSpin;
                break;
            case PartRole::LegFrontLeft:
            case PartRole::LegFrontRight:
            case PartRole::LegBackLeft:
            case PartRole::LegBackRight: {
                bool front = p.role == PartRole::LegFrontLeft || p.role == PartRole::LegFrontRight;
                bool diagonal = p.role == PartRole::LegFrontLeft || p.role == PartRole::LegBackRight;
                if (clip == "Run") angle = 38 * std::sin(clipT * 2 * kPi * 2.4f + (diagonal ? 0 : kPi));
                else if (clip == "Jump") angle = front ? -50.0f : 45.0f;
                else if (clip == "Attack") angle = front ? -70.0f : 10.0f;
                else if (clip == "Eating") angle = front ? 12.0f : -5.0f;
                break;
            }
            case PartRole::Head:
                if (clip == "Eating") angle = 35;
                else if (clip == "Attack") angle = -20;
                else if (clip == "Idle" || clip.empty()) angle = 4 * std::sin(static_cast<float>(time_) * 1.5f);
                break;
            case PartRole::Tail:
                axis = Vec3::up();
                angle = 20 * std::sin(static_cast<float>(time_) * (clip == "Run" ? 6.0f : 1.5f));
                break;
            default: break;
        }
        if (angle != 0) pw = base * Mat4::translate(p.pivot) * Mat4::rotate(Quat::angleAxis(angle, axis)) * Mat4::translate(-p.pivot);
        auto it = parts_.find(&p);
        if (it == parts_.end()) continue;
        Layer layer = tint.a >= 0.999f ? Layer::Opaque : (m.water ? Layer::SeeThrough : Layer::Translucent);
        Batch& b = batchFor(&it->second, tex, layer);
        Instance inst;
        std::memcpy(inst.m, pw.m, sizeof inst.m);
        inst.tint[0] = tint.r;
        inst.tint[1] = tint.g;
        inst.tint[2] = tint.b;
        inst.tint[3] = tint.a;
        inst.extra[0] = uvOffset.x;
        inst.extra[1] = uvOffset.y;
        inst.extra[2] = planar ? 1.0f : 0.0f;
        inst.extra[3] = (m.unlit ? 1.0f : 0.0f) + (keep ? 2.0f : 0.0f);
        b.instances.push_back(inst);
    }
}

// ---- drawing ------------------------------------------------------------------------------------------

void SceneRenderer::draw(World& world, int width, int height, double time) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    time_ = time;
    ++frame_;
    stats_ = {};
    // Wheel states of renderers that are gone are dropped now and then.
    if (frame_ % 600 == 0)
        for (auto it = spins_.begin(); it != spins_.end();) it = frame_ - it->second.frame > 600 ? spins_.erase(it) : std::next(it);

    // The view first, so gathering can cull against it.
    Camera* cam = Camera::main();
    float fov = 60, nearZ = 0.3f;
    far_ = 1000;
    Quat rot = Quat::euler(20, 0, 0);
    eye_ = {0, 25, -60};
    zenith_ = {0.55f, 0.7f, 0.9f, 1};
    if (cam) {
        eye_ = cam->gameObject().position();
        rot = cam->gameObject().rotation();
        fov = cam->fieldOfView;
        nearZ = std::max(cam->nearClip, 0.01f);
        far_ = std::max(cam->farClip, nearZ + 1);
        zenith_ = cam->background;
    }
    view_ = Mat4::view(eye_, rot);
    proj_ = Mat4::perspective(fov, static_cast<float>(width_) / static_cast<float>(height_), nearZ, far_);
    viewProj_ = proj_ * view_;
    frustum_ = Frustum(viewProj_);
    camRight_ = rot * Vec3::right();
    camUp_ = rot * Vec3::up();
    placeSeeThrough(cam, fov);

    ambient_ = RenderSettings::ambientSkyColor();
    Color fogSetting = RenderSettings::fogColor();
    horizon_ = lerpColor(lerpColor(fogSetting, zenith_, 0.5f), {1, 1, 1, 1}, 0.3f);
    fog_ = horizon_;
    // Beyond the fog's end nothing is drawn, which keeps the software renderer's fill in check.
    fogEnd_ = std::min(far_, drawDistance_);
    fogStart_ = fogEnd_ * 0.2f;

    collect(world);
    // The sky pass settles the frame's light, sky colours and fog from the level's sky and weather.
    fv_.view = view_;
    fv_.proj = proj_;
    fv_.viewProj = viewProj_;
    fv_.frustum = frustum_;
    fv_.eye = eye_;
    fv_.camRight = camRight_;
    fv_.camUp = camUp_;
    fv_.camForward = rot * Vec3::forward();
    fv_.sunDir = sunDir_;
    fv_.sunColor = sunColor_;
    fv_.ambient = ambient_;
    fv_.fillDir = fillDir_;
    fv_.fillColor = haveFill_ ? fillColor_ : Color{0, 0, 0, 1};
    fv_.width = width_;
    fv_.height = height_;
    fv_.time = time_;
    fv_.dt = lastTime_ < 0 ? 0.0f : static_cast<float>(std::clamp(time_ - lastTime_, 0.0, 0.1));
    lastTime_ = time_;
    fv_.detail = drawDistance_ / 650.0f;
    fv_.seeThroughX = seeThrough_[0];
    fv_.seeThroughY = seeThrough_[1];
    fv_.seeThroughRadius = seeThrough_[2];
    fv_.seeThroughDepth = seeThrough_[3];
    fv_.seeThroughShare = seeThroughShare_;
    sky_.apply(fv_, haveSun_, zenith_, fogSetting, fogEnd_);
    sunDir_ = fv_.sunDir;
    sunColor_ = fv_.sunColor;
    ambient_ = fv_.ambient;
    zenith_ = fv_.zenith;
    horizon_ = fv_.horizon;
    fog_ = fv_.fog;
    fogStart_ = fv_.fogStart;
    fogEnd_ = fv_.fogEnd;

    glViewport(0, 0, width_, height_);
    glDepthMask(GL_TRUE);
    glClearColor(horizon_.r, horizon_.g, horizon_.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    // Our models wind counter-clockwise in the world's own (left-handed) axes, which the view's
    // mirror turns clockwise on screen.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    uploadInstances();
    particleVerts_.clear();
    additiveVerts_.clear();
    for (ParticleSystem* ps : frameParticles_) buildParticles(*ps);
    // Props before the ground they stand on: the terrain's pixels behind them are then skipped.
    props_.draw(fv_);
    for (auto& [t, m] : frameTerrains_) drawTerrain(*t, m);
    drawBatches(Layer::Opaque);
    sky_.draw(fv_);
    Color dust = sky_.sky() ? sky_.sky()->dust : Color{0, 0, 0, 0};
    ground_.draw(fv_, frameTerrains_, dust);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    drawBatches(Layer::SeeThrough);
    drawParticles();
    if (const Weather* w = sky_.weather()) rain_.draw(fv_, w->rain);
    // See-through solids last, over everything behind them: their depth first, then their colour
    // where they are nearest, so a part never shows through another part of the same model.
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    drawBatches(Layer::Translucent);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    drawBatches(Layer::Translucent);
    stats_.props = props_.instancesDrawn();
    stats_.drawCalls += props_.drawCalls();
    stats_.shadows = ground_.shadowsDrawn();
    stats_.puffs = static_cast<int>(ground_.puffs());
    stats_.rainDrops = rain_.dropsDrawn();
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);

    // Labels: where each world text lands on screen, smaller and fainter further off.
    labels_.clear();
    for (size_t i = 0; i < frameLabels_.size(); ++i) {
        float clip[4];
        viewProj_.transform4(frameLabelPos_[i], clip);
        if (clip[3] <= nearZ) continue;
        float nx = clip[0] / clip[3], ny = clip[1] / clip[3];
        if (nx < -1.2f || nx > 1.2f || ny < -1.2f || ny > 1.2f) continue;
        float dist = distance(frameLabelPos_[i], eye_);
        if (dist > 90) continue;
        WorldLabel l;
        l.text = frameLabels_[i];
        l.x = (nx * 0.5f + 0.5f) * width_;
        l.y = (1 - (ny * 0.5f + 0.5f)) * height_;
        l.scale = std::clamp(10.0f / std::max(dist, 0.1f), 0.35f, 1.0f);
        l.alpha = std::clamp((90 - dist) / 30, 0.0f, 1.0f);
        labels_.push_back(l);
    }
}

// A chase camera's target, and the circle about its middle on screen that what stands nearer
// the camera is thinned out in. Nothing without a chase camera or with the target out of view.
void SceneRenderer::placeSeeThrough(Camera* cam, float fov) {
    seeThroughTarget_ = nullptr;
    seeThrough_[0] = seeThrough_[1] = seeThrough_[2] = seeThrough_[3] = 0;
    seeThroughShare_ = 0;
    auto* vc = cam ? cam->gameObject().getComponent<VirtualCamera>() : nullptr;
    Vec3 centre;
    if (!vc || !vc->enabled() || !vc->seeThroughCentre(centre)) return;
    seeThroughTarget_ = vc->follow.get();
    float clip[4];
    viewProj_.transform4(centre, clip);
    float dist = distance(centre, eye_);
    if (clip[3] <= 0.01f || dist <= vc->seeThroughRadius) return;
    float half = static_cast<float>(height_) * 0.5f;
    seeThrough_[0] = (clip[0] / clip[3] * 0.5f + 0.5f) * static_cast<float>(width_);
    seeThrough_[1] = (clip[1] / clip[3] * 0.5f + 0.5f) * static_cast<float>(height_);
    seeThrough_[2] = vc->seeThroughRadius / (dist * std::tan(fov * 0.5f * kDeg2Rad)) * half;
    // What stands in front of the target's near side; the target's own parts are kept whole.
    seeThrough_[3] = dist - 0.5f * vc->seeThroughRadius;
    seeThroughShare_ = std::clamp(vc->seeThroughShare, 0.0f, 1.0f);
}

// Returns the GPU copy of a terrain, building it on first use and again when its data has changed.
// Slot and generation together identify the terrain, as the key for wheel states does.
SceneRenderer::TerrainGpu& SceneRenderer::terrainGpu(Terrain& t) {
    const TerrainData& d = t.terrainData;
    TerrainGpu* gpu = nullptr;
    for (TerrainGpu& g : terrains_)
        if (g.slot == t.slot() && g.gen == t.generation()) gpu = &g;
    if (!gpu) {
        terrains_.emplace_back();
        gpu = &terrains_.back();
        gpu->slot = t.slot();
        gpu->gen = t.generation();
    }
    // Joined with line breaks so that lists such as "ab", "c" and "a", "bc" compare as different.
    std::string layerNames;
    for (const TerrainLayer& l : d.layers) layerNames += l.diffuseTexture + "\n";
    bool stale = gpu->revision != d.heightsRevision || gpu->resolution != d.heightmapResolution || !(gpu->size == d.size) ||
                 gpu->alphaSize != d.alphamaps.size() || gpu->layerNames != layerNames;
    if (!stale) return *gpu;
    gpu->revision = d.heightsRevision;
    gpu->resolution = d.heightmapResolution;
    gpu->size = d.size;
    gpu->alphaSize = d.alphamaps.size();
    // Chunks of about 32 m a side, whatever the heightmap's resolution.
    int cells = std::max(d.heightmapResolution - 1, 1);
    float cell = d.size.x / static_cast<float>(cells);
    // A terrain 500 across with 513 samples has cells of about 0.98, so 32 quads make a chunk. The
    // clamp holds a chunk between 2 and 64 quads a side, so very coarse or very fine terrains
    // depart from 32 m.
    int quads = std::clamp(static_cast<int>(32.0f / std::max(cell, 0.01f)), 2, 64);
    gpu->mesh = buildTerrainMesh(d, quads, 3);
    // The GL objects are made once and refilled on later rebuilds.
    if (!gpu->vao) {
        glGenVertexArrays(1, &gpu->vao);
        glGenBuffers(1, &gpu->vbo);
        glGenBuffers(1, &gpu->ibo);
    }
    glBindVertexArray(gpu->vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu->mesh.vertices.size() * sizeof(TerrainVertex)), gpu->mesh.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gpu->mesh.indices.size() * sizeof(uint32_t)), gpu->mesh.indices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(TerrainVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, px)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, nx)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(TerrainVertex, weight)));
    glBindVertexArray(0);

    // The layers' patterns side by side in one texture's channels, their colours as uniforms.
    if (gpu->layerNames != layerNames || !gpu->detail) {
        // Recorded only here, after the comparison above, so a change of heights alone does not
        // rebuild the texture.
        gpu->layerNames = layerNames;
        int layers = static_cast<int>(d.layers.size());
        const int size = 256;
        Pixels detail{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 128)};
        for (int l = 0; l < 4; ++l) {
            // Unused channels still need a pattern: "Grass" when the terrain names no layers at
            // all, otherwise "Plain".
            std::string name = l < layers ? d.layers[l].diffuseTexture : (layers == 0 ? "Grass" : "Plain");
            Pixels src;
            // A layer name may be an image file; if it is empty or does not load, a pattern is
            // made from the kind its name suggests.
            if (name.empty() || !loadImageFile(assetPath(name).string(), src)) src = proceduralTexture(textureKind(name), size);
            LayerLook look = layerLook(src, size);
            // Layer l fills channel l of every pixel, so the shader gets all four patterns from
            // one read and colours them with the dark and light pairs below.
            for (size_t i = 0; i < look.pattern.size(); ++i) detail.rgba[i * 4 + static_cast<size_t>(l)] = look.pattern[i];
            gpu->dark[l * 3] = look.dark.r, gpu->dark[l * 3 + 1] = look.dark.g, gpu->dark[l * 3 + 2] = look.dark.b;
            gpu->light[l * 3] = look.light.r, gpu->light[l * 3 + 1] = look.light.g, gpu->light[l * 3 + 2] = look.light.b;
        }
        if (gpu->detail) glDeleteTextures(1, &gpu->detail);
        // The filter call below acts on the bound texture and so relies on uploadTexture leaving
        // the new one bound.
        gpu->detail = uploadTexture(detail, true, true);
        // One mip level at a time is half the texture reads of blending two, and looks the same here.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        float tile = layers > 0 ? d.layers[0].tileSize.x : 10.0f;
        // Stored inverted so the shader multiplies. A tile size of 5 gives 0.2, one repeat every 5
        // units.
        gpu->tileInv = 1.0f / std::max(tile, 0.01f);
    }
    return *gpu;
}

void SceneRenderer::drawTerrain(Terrain& t, const Mat4& world) {
    TerrainGpu& gpu = terrainGpu(t);
    if (gpu.mesh.chunks.empty()) return;
    // Terrains are placed, never turned or scaled.
    Vec3 origin = world.translation();
    // Moving the frustum and the eye into the terrain's space lets chunk bounds be tested as
    // stored. The 20 added to the fog's end below gives the range a margin, so chunks drop out
    // behind full fog.
    Frustum local(viewProj_ * Mat4::translate(origin));
    visibleChunks(gpu.mesh, local, eye_ - origin, fogEnd_ + 20, lodDistance_, chunkScratch_);
    if (chunkScratch_.empty()) return;
    setSceneUniforms(terrainProgram_, fv_);
    uniform3(terrainProgram_, "uOrigin", origin);
    glUniform1f(glGetUniformLocation(terrainProgram_, "uTileInv"), gpu.tileInv);
    glUniform3fv(glGetUniformLocation(terrainProgram_, "uDark"), 4, gpu.dark);
    glUniform3fv(glGetUniformLocation(terrainProgram_, "uLight"), 4, gpu.light);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gpu.detail);
    glUniform1i(glGetUniformLocation(terrainProgram_, "uDetail"), 0);
    glBindVertexArray(gpu.vao);
    for (const ChunkDraw& cd : chunkScratch_) {
        // All chunks and levels share one index buffer, so a level is just a range in it.
        const auto& lod = gpu.mesh.chunks[cd.chunk].lods[cd.lod];
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(lod.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(lod.firstIndex) * sizeof(uint32_t)));
        ++stats_.drawCalls;
        stats_.terrainTriangles += static_cast<int>(lod.indexCount / 3);
    }
    stats_.terrainChunks += static_cast<int>(chunkScratch_.size());
}

// Every instance of the frame, opaque and see-through, goes up in one upload before the first draw:
// rewriting a buffer that an earlier draw still reads makes a software renderer finish everything first.
void SceneRenderer::uploadInstances() {
    frameInstances_.clear();
    for (Layer layer : {Layer::Opaque, Layer::SeeThrough, Layer::Translucent})
        for (Batch& b : batches_) {
            if (b.layer != layer || b.instances.empty()) continue;
            // Counted in instances, not bytes: batches of 5 and 3 start at 0 and 5, and
            // drawBatches multiplies by the instance size. The layer order does not affect
            // drawing, as every batch carries its own offset.
            b.offset = frameInstances_.size();
            frameInstances_.insert(frameInstances_.end(), b.instances.begin(), b.instances.end());
        }
    if (frameInstances_.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(frameInstances_.size() * sizeof(Instance)), frameInstances_.data(), GL_STREAM_DRAW);
}

void SceneRenderer::drawBatches(Layer layer) {
    // With nothing in the layer, the program and vertex array are left as they were.
    size_t total = 0;
    for (const Batch& b : batches_)
        if (b.layer == layer) total += b.instances.size();
    if (total == 0) return;
    setSceneUniforms(litProgram_, fv_);
    glUniform1i(glGetUniformLocation(litProgram_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(modelVao_);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Water is seen from both sides; a translucent solid keeps its back faces hidden.
    bool twoSided = layer == Layer::SeeThrough;
    if (twoSided) glDisable(GL_CULL_FACE);
    for (const Batch& b : batches_) {
        if (b.layer != layer || b.instances.empty()) continue;
        // The matrix is four attributes of 16 bytes each, one per column. All six pointers are
        // moved for every batch, which takes the place of a base instance.
        size_t base = b.offset * sizeof(Instance);
        const GLsizei stride = sizeof(Instance);
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, m) + c * 16));
        glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, tint)));
        glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, extra)));
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawElementsInstancedBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(b.part->indexCount), GL_UNSIGNED_INT,
                                          reinterpret_cast<void*>(static_cast<uintptr_t>(b.part->firstIndex) * sizeof(uint32_t)),
                                          static_cast<GLsizei>(b.instances.size()), b.part->baseVertex);
        ++stats_.drawCalls;
        stats_.instances += static_cast<int>(b.instances.size());
    }
    if (twoSided) glEnable(GL_CULL_FACE);
}

// Turns one system's particles into camera-facing quads of six vertices each, appended to the
// plain or the additive list. It reads the eye and camera axes, so it must run after draw has set
// them.
void SceneRenderer::buildParticles(ParticleSystem& ps) {
    int n = ps.particleCount();
    if (n <= 0) return;
    // The scratch only grows, and getParticles then reports how many entries are filled; anything
    // past that count is left over from another system.
    if (particleScratch_.size() < static_cast<size_t>(n)) particleScratch_.resize(static_cast<size_t>(n));
    n = ps.getParticles(particleScratch_);
    // Rounded up to match the loop below: 10 particles at a stride of 4 draw numbers 0, 4 and 8,
    // which is 3.
    stats_.particles += (n + particleStride_ - 1) / particleStride_;
    const std::string& look = ps.look;
    bool additive = look == "firework" || look == "spark";
    bool solid = look == "confetti";
    bool streak = look == "line" || look == "rain";
    Color def{1, 1, 1, 1};
    if (look == "rain") def = {0.75f, 0.82f, 0.95f, 0.55f};
    else if (look == "dust") def = {0.62f, 0.5f, 0.36f, 0.5f};
    else if (look == "grass") def = {0.3f, 0.55f, 0.2f, 1};
    else if (look == "gravel") def = {0.45f, 0.42f, 0.38f, 1};
    else if (look == "splash") def = {0.8f, 0.9f, 1.0f, 0.7f};
    auto& out = additive ? additiveVerts_ : particleVerts_;
    // The soft dot kept a texel inside its half of the atlas: sampled at the seam, filtering
    // would blend in the solid square beside it and draw a hard line down the puff.
    float u0 = solid ? 0.55f : 0.01f, u1 = solid ? 0.95f : 0.49f;
    for (int i = 0; i < n; i += particleStride_) {
        const Particle& p = particleScratch_[static_cast<size_t>(i)];
        Color c = p.startColor;
        // The palette pick hashes the particle's index, so neighbours differ and a particle keeps
        // its colour while its index stays the same.
        if (isWhite(c) && (look == "confetti" || look == "firework")) c = paletteColor(static_cast<uint32_t>(i) * 2654435761u >> 7);
        else if (isWhite(c)) c = {def.r, def.g, def.b, c.a * def.a};
        float life = p.startLifetime > 0 ? std::clamp(p.remainingLifetime / p.startLifetime, 0.0f, 1.0f) : 1.0f;
        // Full strength until the last third of its life, then a straight fade: with 0.2 of life
        // left the factor is 0.6.
        float fade = std::min(1.0f, life * 3.0f);
        float size = std::max(p.startSize, 0.005f);
        // Dust spreads from its starting size to three times that as it ages.
        if (look == "dust") size *= 1 + 2 * (1 - life);
        if (look == "firework") size *= 2.5f;
        Vec3 right, up;
        float speed = p.velocity.length();
        float stretch = ps.velocityScale > 0 ? ps.velocityScale : (look == "rain" ? 0.04f : 0.0f);
        // Nearly still particles fall through to the other branches, since their velocity gives no
        // usable direction.
        if ((streak || stretch > 0) && speed > 1e-3f) {
            // A line along the velocity, turned to face the camera.
            Vec3 along = p.velocity * (stretch * 0.5f) + p.velocity.normalized() * (size * 0.5f);
            Vec3 toEye = (eye_ - p.position).normalized();
            right = along.cross(toEye).normalized() * (size * 0.5f);
            up = along;
        } else if (look == "confetti") {
            // The index sets the starting angle and one of five turning speeds, 2 to 6 radians a
            // second, so pieces do not turn in step. The changing height below looks like a flake
            // tumbling edge on.
            float a = static_cast<float>(i) * 1.7f + static_cast<float>(time_) * (2 + static_cast<float>(i % 5));
            right = (camRight_ * std::cos(a) + camUp_ * std::sin(a)) * (size * 0.5f);
            up = (camUp_ * std::cos(a) - camRight_ * std::sin(a)) * (size * 0.3f * (0.4f + 0.6f * std::fabs(std::sin(a * 1.3f))));
        } else {
            right = camRight_ * (size * 0.5f);
            up = camUp_ * (size * 0.5f);
        }
        // Clamped before the cast, as a float outside a byte's range does not convert reliably.
        uint8_t r = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255), g = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255),
                b = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255), a = static_cast<uint8_t>(std::clamp(c.a * fade, 0.0f, 1.0f) * 255);
        Vec3 q[4] = {p.position - right - up, p.position + right - up, p.position + right + up, p.position - right + up};
        float uv[4][2] = {{u0, 1}, {u1, 1}, {u1, 0}, {u0, 0}};
        // Two triangles sharing the corner pair 0 and 2; without an index buffer the shared
        // corners are written twice.
        const int order[6] = {0, 1, 2, 0, 2, 3};
        for (int k : order) out.push_back({q[k].x, q[k].y, q[k].z, uv[k][0], uv[k][1], r, g, b, a});
    }
}

void SceneRenderer::drawParticles() {
    if (particleVerts_.empty() && additiveVerts_.empty()) return;
    // Taken before the additive vertices are appended, as it marks where they begin. One buffer
    // then serves both draws, with a change of blend mode between them.
    additiveStart_ = particleVerts_.size();
    particleVerts_.insert(particleVerts_.end(), additiveVerts_.begin(), additiveVerts_.end());
    setSceneUniforms(particleProgram_, fv_);
    glUniform1i(glGetUniformLocation(particleProgram_, "uTex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textures_->particles());
    glBindVertexArray(particleVao_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleVerts_.size() * sizeof(ParticleVertex)), particleVerts_.data(), GL_STREAM_DRAW);
    // Streaks and spinning confetti may face either way, so culling would make some of them
    // disappear.
    glDisable(GL_CULL_FACE);
    if (additiveStart_ > 0) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(additiveStart_));
        ++stats_.drawCalls;
    }
    if (particleVerts_.size() > additiveStart_) {
        // Adding light gives the same result in any order, so sparks need no sorting.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(additiveStart_), static_cast<GLsizei>(particleVerts_.size() - additiveStart_));
        ++stats_.drawCalls;
    }
    // Rain is drawn next and expects ordinary blending.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_CULL_FACE);
}

// Lower levels draw less far (the fog closes in), switch the terrain to coarser chunks sooner and
// draw a share of each particle system's particles: the costs a software renderer feels most.
void SceneRenderer::setQuality(GraphicsQuality q) {
    // The default covers the highest level and any value not named. Its 650 is also the divisor
    // behind the frame's detail factor in draw, so the two should change together.
    switch (q) {
        case GraphicsQuality::Low: drawDistance_ = 300, lodDistance_ = 60, particleStride_ = 4; break;
        case GraphicsQuality::Medium: drawDistance_ = 450, lodDistance_ = 100, particleStride_ = 2; break;
        default: drawDistance_ = 650, lodDistance_ = 160, particleStride_ = 1; break;
    }
}

}  // namespace dl::render
