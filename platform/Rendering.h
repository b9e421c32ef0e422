// What the renderer draws: meshes with materials, lights, cameras and the sky. The logic sets the
// state; the renderer (when there is a window) shows it on the next frame.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace dl {

class Material {
public:
    std::string name;
    std::string mainTexture;  // texture name in assets/
    Color color;
    void setTextureOffset(const std::string& property, Vec2 offset) { offsets_[property] = offset; }
    Vec2 textureOffset(const std::string& property) const {
        auto it = offsets_.find(property);
        return it == offsets_.end() ? Vec2{} : it->second;
    }

private:
    std::map<std::string, Vec2> offsets_;
};

// Materials shared by name across scenes for the whole run (an asset changed in the menu shows in
// the race).
namespace Materials {
std::shared_ptr<Material> shared(const std::string& name);
}

class Renderer : public Component {
    DL_COMPONENT(Renderer)
public:
    Renderer() = default;
    // A copy owns copies of the original's own materials, so changing one never shows on the other.
    Renderer(const Renderer& o);
    std::string mesh;  // a built-in mesh the renderer makes: "box", "bike", "rider", "arch", ...
    std::vector<std::string> sharedMaterials;  // by name
    // The renderer's own copies, made from the shared ones on first use.
    std::vector<std::shared_ptr<Material>>& materials();
    Material* material() { auto& m = materials(); return m.empty() ? nullptr : m[0].get(); }
    bool castShadows = true;

private:
    std::vector<std::shared_ptr<Material>> own_;
    bool copied_ = false;
};

class Light : public Component {
    DL_COMPONENT(Light)
public:
    enum LightType { Directional, Point, Spot };
    int32_t lightType = Directional;
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    float range = 10;
};

class Camera : public Component {
    DL_COMPONENT(Camera)
public:
    float fieldOfView = 60;
    float nearClip = 0.1f;
    float farClip = 1000;
    Color background{0.55f, 0.7f, 0.9f, 1};
    // The enabled camera on an active object tagged "MainCamera", else the first enabled camera.
    static Camera* main();
};

// Many small props of a few kinds (trees, rocks, fences, flags, tyre walls, spectators), laid out
// by the level's generator and drawn instanced, culled by distance and simplified far away. A prop
// is only a picture: what the bike must not pass has its own collider.
class Scenery : public Component {
    DL_COMPONENT(Scenery)
public:
    static constexpr int kStride = 6;  // kind, x, y, z (world), yaw in degrees, scale
    std::vector<std::string> kinds;     // model names, indexed by a prop's kind
    std::vector<std::string> materials;  // a shared material per kind, tinting its paintable parts
    std::vector<float> props;            // kStride numbers a prop
    // Drawn only while the shared material `whenMaterial` wears a texture whose name holds
    // `whenTexture` (the arena's ground); always when `whenMaterial` is empty.
    std::string whenMaterial;
    std::string whenTexture;
    size_t count() const { return props.size() / kStride; }
};

// The level's sky: the time of day sets the sun's height and colour and the sky's colours;
// cloud cover, haze and how far one sees are the weather's. The first active one whose
// condition holds is the sky of the frame.
class Sky : public Component {
    DL_COMPONENT(Sky)
public:
    float timeOfDay = 14;    // hours, 0 to 24
    float sunAzimuth = 210;  // compass degrees the sun stands at (0 along +Z, 90 along +X)
    float clouds = 0.3f;     // cover, 0 clear to 1 overcast
    float haze = 0.2f;       // 0 clear to 1 milky: pales the horizon and closes the fog in
    float visibility = 600;  // units to where the fog hides everything
    Color tint{1, 1, 1, 1};  // multiplies the sky and fog colours (snow glare, desert dust)
    Color dust{0, 0, 0, 0};  // what the wheels throw up here; alpha 0 takes the ground's own
    std::string whenMaterial;
    std::string whenTexture;
};

// Weather that comes with its object: while active, rain falls around the camera and the sky
// clouds over.
class Weather : public Component {
    DL_COMPONENT(Weather)
public:
    float rain = 1;         // 0 to 1: how many drops of the most the renderer draws
    float overcast = 0.7f;  // how far the sky greys and the sun dims
};

namespace RenderSettings {
Color ambientSkyColor();
void setAmbientSkyColor(Color c);
Color fogColor();
void setFogColor(Color c);
}  // namespace RenderSettings

}  // namespace dl
