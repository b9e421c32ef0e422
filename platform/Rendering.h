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

namespace RenderSettings {
Color ambientSkyColor();
void setAmbientSkyColor(Color c);
Color fogColor();
void setFogColor(Color c);
}  // namespace RenderSettings

}  // namespace dl
