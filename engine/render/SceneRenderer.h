// Draws the 3D world as the main camera sees it: the sky, the terrain in culled chunks with its
// layers splatted from the alphamap, every enabled Renderer's model (instanced, batched by model
// part and texture, culled by its bounds), water, and the live particles. World-space texts (the
// riders' name labels) come out as screen positions for the UI pass to draw on top.
//
// What each frame reads: active objects and their poses, Renderer mesh names and material colours,
// texture names and "_MainTex" offsets, WheelCollider rpm (or how far a bike moved) for turning
// wheels, the motorbike controller's crash state for the rider, the Animation clip of the animal,
// the first enabled directional Light as the sun, RenderSettings' ambient and fog colours, and
// Camera::main() (a default view over the scene's middle when there is none).
// A chase camera (VirtualCamera) on the main camera names the target that is never hidden: what
// stands between the two is thinned out where it covers the target (see FrameView).
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/FrameView.h"
#include "engine/render/Frustum.h"
#include "engine/render/GlUtil.h"
#include "engine/render/GroundPass.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/PropPass.h"
#include "engine/render/RainPass.h"
#include "engine/render/SkyPass.h"
#include "engine/render/TerrainMesh.h"
#include "platform/Display.h"
#include "platform/Particles.h"
#include "platform/UI.h"

namespace dl {
class World;
class Terrain;
class ParticleSystem;
class Renderer;
class WheelCollider;
class Camera;
}  // namespace dl

namespace dl::render {

struct WorldLabel {
    const Text* text = nullptr;
    float x = 0, y = 0;  // window pixels
    float scale = 1;     // of the text's font size
    float alpha = 1;
};

struct SceneStats {
    int drawCalls = 0;
    int instances = 0;
    int terrainChunks = 0;
    int terrainTriangles = 0;
    int particles = 0;
    int props = 0;
    int shadows = 0;
    int rainDrops = 0;
    int puffs = 0;
};

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    bool init(TextureCache& textures);
    void draw(World& world, int width, int height, double time);
    const std::vector<WorldLabel>& labels() const { return labels_; }
    const SceneStats& stats() const { return stats_; }
    // The detail levels of the graphics setting; from the next frame on.
    void setQuality(GraphicsQuality q);

private:
    struct Instance {
        float m[16];
        float tint[4];
        float extra[4];  // texture offset x, y; planar texture mapping; unlit
    };
    struct GpuPart {
        const ModelPart* part;
        GLint baseVertex;
        GLuint firstIndex, indexCount;
    };
    // Opaque models; see-through surfaces (water), blended over what lies behind; and see-through
    // solids (a ghost rider), drawn last with their depth laid first so only their nearest skin shows.
    enum class Layer : uint8_t { Opaque, SeeThrough, Translucent };
    struct Batch {
        const GpuPart* part;
        GLuint texture;
        Layer layer;
        std::vector<Instance> instances;
        size_t offset = 0;  // into the frame's instance buffer
    };
    struct TerrainGpu {
        uint32_t slot = 0, gen = 0;
        int revision = -1, resolution = 0;
        size_t alphaSize = 0;
        Vec3 size;
        TerrainMesh mesh;
        GLuint vao = 0, vbo = 0, ibo = 0, detail = 0;
        std::string layerNames;
        float dark[12] = {}, light[12] = {};
        float tileInv = 0.1f;
    };
    struct SpinState {
        float front = 0, rear = 0;
        Vec3 lastPos;
        int64_t frame = -1;
    };
    struct ParticleVertex {
        float x, y, z, u, v;
        uint8_t r, g, b, a;
    };

    void collect(World& world);
    void visit(GameObject* g, const Mat4& parent);
    void addRenderer(Renderer& r, const Mat4& world);
    void addModel(const Model& m, const Mat4& world, const Color& tint, GLuint tex, Vec2 uvOffset, bool planar,
                  Renderer* r, GameObject& g);
    Batch& batchFor(const GpuPart* part, GLuint tex, Layer layer);
    void drawTerrain(Terrain& t, const Mat4& world);
    void uploadInstances();
    void drawBatches(Layer layer);
    void buildParticles(ParticleSystem& ps);
    void drawParticles();
    TerrainGpu& terrainGpu(Terrain& t);
    void placeSeeThrough(Camera* cam, float fov);

    TextureCache* textures_ = nullptr;
    GLuint litProgram_ = 0, terrainProgram_ = 0, particleProgram_ = 0;
    GLuint modelVao_ = 0, modelVbo_ = 0, modelIbo_ = 0, instanceVbo_ = 0;
    GLuint particleVao_ = 0, particleVbo_ = 0;
    std::unordered_map<const ModelPart*, GpuPart> parts_;
    std::vector<Batch> batches_;
    std::vector<Instance> frameInstances_;
    std::vector<TerrainGpu> terrains_;
    std::vector<std::pair<Terrain*, Mat4>> frameTerrains_;
    std::vector<ParticleSystem*> frameParticles_;
    std::vector<Particle> particleScratch_;
    std::vector<ParticleVertex> particleVerts_;
    size_t additiveStart_ = 0;
    std::vector<ParticleVertex> additiveVerts_;
    std::vector<ChunkDraw> chunkScratch_;
    std::unordered_map<uint64_t, SpinState> spins_;
    std::vector<const Text*> frameLabels_;
    std::vector<Vec3> frameLabelPos_;
    std::vector<WorldLabel> labels_;
    std::vector<std::pair<GameObject*, Mat4>> stack_;
    std::vector<WheelCollider*> wheelScratch_;

    // The passes of the world beside the models, terrain and particles drawn here.
    PropPass props_;
    SkyPass sky_;
    RainPass rain_;
    GroundPass ground_;
    FrameView fv_;
    double lastTime_ = -1;

    // This frame's view.
    Mat4 view_, proj_, viewProj_;
    Frustum frustum_;
    Vec3 eye_, camRight_, camUp_;
    float far_ = 1000, fogStart_ = 100, fogEnd_ = 800;
    Vec3 sunDir_{0.3f, 0.8f, 0.2f};
    Color sunColor_{1, 0.96f, 0.9f, 1};
    bool haveSun_ = false;
    // A second directional light (the challenge lamp) adds to the sun or the sky's light.
    Vec3 fillDir_{0, 1, 0};
    Color fillColor_{0, 0, 0, 1};
    bool haveFill_ = false;
    Color ambient_, fog_, zenith_, horizon_;
    int width_ = 1, height_ = 1;
    double time_ = 0;
    int64_t frame_ = 0;
    SceneStats stats_;
    float drawDistance_ = 650, lodDistance_ = 160;
    int particleStride_ = 1;
    // The chase camera's target this frame and its see-through circle (FrameView's figures).
    const GameObject* seeThroughTarget_ = nullptr;
    float seeThrough_[4] = {};
    float seeThroughShare_ = 0;
};

}  // namespace dl::render
