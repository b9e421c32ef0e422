// Render state: shared materials by name, the renderers' own copies of them, lights, cameras and
// the scene's sky settings. The window's renderer reads all of it; nothing here draws.
#include "platform/Rendering.h"

#include <unordered_map>

#include "engine/Engine.h"
#include "engine/World.h"
#include "platform/Services.h"

namespace dl {

DL_DESCRIBE(Renderer, Component) {
    d.field("mesh", &Renderer::mesh).field("sharedMaterials", &Renderer::sharedMaterials).field("castShadows", &Renderer::castShadows);
}

DL_DESCRIBE(Light, Component) {
    d.field("lightType", &Light::lightType).field("color", &Light::color).field("intensity", &Light::intensity).field("range", &Light::range);
}

DL_DESCRIBE(Camera, Component) {
    d.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("background", &Camera::background);
}

namespace Materials {
// A material is named after its texture until code gives it another one.
std::shared_ptr<Material> shared(const std::string& name) {
    static std::unordered_map<std::string, std::shared_ptr<Material>> all;
    auto& m = all[name];
    if (!m) {
        m = std::make_shared<Material>();
        m->name = name;
        m->mainTexture = name;
    }
    return m;
}
}  // namespace Materials

Renderer::Renderer(const Renderer& o)
    : Component(o), mesh(o.mesh), sharedMaterials(o.sharedMaterials), castShadows(o.castShadows), copied_(o.copied_) {
    own_.reserve(o.own_.size());
    for (const auto& m : o.own_) own_.push_back(m ? std::make_shared<Material>(*m) : nullptr);
}

std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    if (!copied_) {
        copied_ = true;
        own_.clear();
        for (const std::string& n : sharedMaterials) own_.push_back(std::make_shared<Material>(*Materials::shared(n)));
    }
    return own_;
}

Camera* Camera::main() {
    if (!Engine::exists()) return nullptr;
    Camera* tagged = nullptr;
    Camera* first = nullptr;
    Engine::current().world().forEachObject([&](GameObject* g) {
        if (!g->activeInHierarchy()) return true;
        for (auto& c : g->components()) {
            if (c->engineState().destroyed || !c->enabled() || !c->type().isA(&Camera::staticType())) continue;
            auto* cam = static_cast<Camera*>(c.get());
            if (!first) first = cam;
            if (g->tag == "MainCamera") { tagged = cam; return false; }
            break;
        }
        return true;
    }, false);
    return tagged ? tagged : first;
}

// ---- sky settings: each loaded scene starts from the defaults ------------------------------------

namespace {
struct SkySettings {
    uint32_t scene = 0;
    Color ambientSky{0.212f, 0.227f, 0.259f, 1};
    Color fog{0.5f, 0.5f, 0.5f, 1};
};

SkySettings& sky() {
    SkySettings* s = service<SkySettings>();
    if (!s) {
        provide(std::make_shared<SkySettings>());
        s = service<SkySettings>();
    }
    uint32_t scene = Engine::current().world().activeScene;
    if (s->scene != scene) *s = SkySettings{scene};
    return *s;
}
}  // namespace

namespace RenderSettings {
Color ambientSkyColor() { return sky().ambientSky; }
void setAmbientSkyColor(Color c) { sky().ambientSky = c; }
Color fogColor() { return sky().fog; }
void setFogColor(Color c) { sky().fog = c; }
}  // namespace RenderSettings

}  // namespace dl
