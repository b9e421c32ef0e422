// Render state: shared materials by name, the renderers' own copies of them, lights, cameras and
// the scene's sky settings. The window's renderer reads all of it; nothing here draws.
#include "platform/Rendering.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/scene/SceneFile.h"
#include "platform/Debug.h"
#include "engine/core/World.h"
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

DL_DESCRIBE(Scenery, Component) {
    d.field("kinds", &Scenery::kinds)
        .field("materials", &Scenery::materials)
        .field("props", &Scenery::props)
        .field("whenMaterial", &Scenery::whenMaterial)
        .field("whenTexture", &Scenery::whenTexture);
}

DL_DESCRIBE(Sky, Component) {
    d.field("timeOfDay", &Sky::timeOfDay)
        .field("sunAzimuth", &Sky::sunAzimuth)
        .field("clouds", &Sky::clouds)
        .field("haze", &Sky::haze)
        .field("visibility", &Sky::visibility)
        .field("tint", &Sky::tint)
        .field("dust", &Sky::dust)
        .field("whenMaterial", &Sky::whenMaterial)
        .field("whenTexture", &Sky::whenTexture);
}

DL_DESCRIBE(Weather, Component) { d.field("rain", &Weather::rain).field("overcast", &Weather::overcast); }

namespace Materials {
namespace {
// Colours and textures a designer gives materials by name, in assets/materials.json.
const nlohmann::json& library() {
    // Read on the first call and kept for the rest of the run, so later edits to the file are not
    // seen. A missing file gives an empty library with no message; only one that fails to parse is
    // logged.
    static const nlohmann::json lib = [] {
        std::ifstream in(assetPath("materials.json"));
        if (!in) return nlohmann::json::object();
        // The last argument turns parse exceptions off: broken text comes back as a discarded
        // value, caught just below.
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            Debug::error("assets/materials.json is not a JSON object; materials keep their defaults");
            return nlohmann::json::object();
        }
        return j;
    }();
    return lib;
}

// Overwrites only what the entry states, so a material without one keeps what its maker set.
void applyLibrary(Material& m) {
    auto it = library().find(m.name);
    if (it == library().end() || !it->is_object()) return;
    if (auto c = it->find("color"); c != it->end() && c->is_array() && c->size() == 4) {
        float v[4];
        // An entry that is not a number counts as 1: [0.5, "x", 0, 1] gives 0.5, 1, 0, 1. An array
        // of another length is ignored whole.
        for (size_t i = 0; i < 4; ++i) v[i] = (*c)[i].is_number() ? (*c)[i].get<float>() : 1.0f;
        m.color = {v[0], v[1], v[2], v[3]};
    }
    if (auto t = it->find("mainTexture"); t != it->end() && t->is_string()) m.mainTexture = t->get<std::string>();
}
}  // namespace

// A material is named after its texture unless the library or code gives it another one.
std::shared_ptr<Material> shared(const std::string& name) {
    // The map keeps a reference to each material, so one name gives the same object for the whole
    // run and a change made through it reaches everyone holding it.
    static std::unordered_map<std::string, std::shared_ptr<Material>> all;
    auto& m = all[name];
    if (!m) {
        m = std::make_shared<Material>();
        m->name = name;
        m->mainTexture = name;
        // Has to come after the texture is set to the name, or that default would overwrite the
        // library's texture.
        applyLibrary(*m);
    }
    return m;
}
}  // namespace Materials

// The copy gets clones of the own materials, not the same pointers, so recolouring one renderer
// leaves the other alone. Empty slots stay empty to keep the indices in line.
Renderer::Renderer(const Renderer& o)
    : Component(o), mesh(o.mesh), sharedMaterials(o.sharedMaterials), castShadows(o.castShadows), copied_(o.copied_) {
    own_.reserve(o.own_.size());
    for (const auto& m : o.own_) own_.push_back(m ? std::make_shared<Material>(*m) : nullptr);
}

// The first call clones each shared material in the order of sharedMaterials; later calls return
// those same clones. While copied_ is set, a changed name list has no effect here.
std::vector<std::shared_ptr<Material>>& Renderer::materials() {
    if (!copied_) {
        copied_ = true;
        own_.clear();
        for (const std::string& n : sharedMaterials) own_.push_back(std::make_shared<Material>(*Materials::shared(n)));
    }
    return own_;
}

// An enabled camera on an active object tagged MainCamera wins and ends the walk. Without one, the
// first enabled camera met is used, and null means there is none or no engine yet.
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
            // Only the first enabled camera of an object counts; the walk then goes on to the next
            // object in search of the tag.
            break;
        }
        return true;
    }, false);
    return tagged ? tagged : first;
}

// ---- sky settings: each loaded scene starts from the defaults ------------------------------------

namespace {
// scene records which scene the colours belong to; sky() compares it with the active one.
struct SkySettings {
    uint32_t scene = 0;
    Color ambientSky{0.212f, 0.227f, 0.259f, 1};
    Color fog{0.5f, 0.5f, 0.5f, 1};
};

// Needs a current engine. The settings are made on first use and fetched again once provided.
SkySettings& sky() {
    SkySettings* s = service<SkySettings>();
    if (!s) {
        provide(std::make_shared<SkySettings>());
        s = service<SkySettings>();
    }
    uint32_t scene = Engine::current().world().activeScene;
    // The reset happens at the first access after the active scene changes, not at the change
    // itself. Fog set while scene 3 is active is back to grey 0.5 when read in scene 4, and
    // returning to 3 does not restore it. Colours for a new scene must therefore be set once it is
    // active.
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
