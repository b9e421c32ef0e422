// The models the renderer can draw, built by our own code, chosen by a Renderer's `mesh` name.
// Sizes are in world units (metres); every model faces +Z with +Y up, and unless said otherwise
// its origin is on the ground under its middle. Scale the object to resize. A bike body goes 0.6
// above its root on the ground, its wheels (or wheel colliders) at (0, 0.35, ±0.72) and its rider
// at (0, 1.0, -0.1).
//
//   "box", "cube"    a 1×1×1 cube centred on the origin
//   "plane", "quad"  a flat 1×1 square facing up, centred
//   "cylinder"       diameter 1, height 1 along Y, centred
//   "sphere"         diameter 1, centred
//   "cone"           base diameter 1 on y = 0, tip at y = 1
//   "ramp"           a 1×1×1 wedge rising towards +Z, centred like the cube
//   "wheel"          a dirt-bike wheel, radius 0.35, axle along X, centred; it turns with its
//                    object's rotation (the AI wheels' Rotate component)
//   "bike"           a dirt bike 2.25 long, origin at its middle 0.6 above the ground, wheels of
//                    radius 0.35 with their axles 0.25 below the origin at z = ±0.72. The wheels turn
//                    by the rpm of the WheelColliders under the bike's root (the nearest object up
//                    with a Rigidbody), or by how far the bike moves when it has none; they are left
//                    out when the root has "wheel" objects of its own. The frame, tank and panels
//                    take the material's colour
//   "bike_frame"     the same bike without its wheels
//   "rider"          a seated rider, origin at the seat (1.0 above the ground, 0.1 behind the bike's
//                    middle), helmet top 0.85 above it; the jacket and helmet take the material's
//                    colour; it lies beside the bike while the bike's motorbike controller has crashed
//   "arch"           the finish arch: posts at x = ±5, 6 high, a chequered banner across the top
//   "rock"           a lumpy rock about 1 across, its base slightly under the origin
//   "tree"           a pine 6 high, origin at the trunk's foot
//   "tree_round"     a broadleaf tree 5 high
//   "bush"           a shrub about 1 across
//   "water"          a 1×1 water surface at y = 0, drawn translucent with moving ripples
//   "animal", "lion" a four-legged big cat 2.4 long, 1.2 high at the head; its legs and head move
//                    with the clip its Animation plays ("Idle", "Run", "Jump", "Attack", "Eating")
//   "ring"           a checkpoint ring 4.3 across, standing upright facing ±Z, centre 2.3 up;
//                    it glows (unlit)
//   "gate"           a checkpoint gate: posts at x = ±6, 6 high, a banner across the top; glows
//   "lantern"        a post 2.6 high carrying a warm lamp that glows (unlit), for night rides
//   "flag"           a pole 3 high with a flag that takes the material's colour
//   "traffic_cone"   a marker cone 0.7 high
//   "barrel"         an oil drum 0.9 high
//   "fence"          a wooden fence section 4 long along X, 1.1 high
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/MeshData.h"

namespace dl::render {

enum class PartRole : uint8_t {
    Body,
    FrontWheel,
    RearWheel,
    Wheel,  // the whole "wheel" model: already turned by its object
    LegFrontLeft,
    LegFrontRight,
    LegBackLeft,
    LegBackRight,
    Head,
    Tail,
};

struct ModelPart {
    PartRole role = PartRole::Body;
    Vec3 pivot;  // the point the part turns about (axle, hip)
    MeshData mesh;
};

struct Model {
    std::string name;
    std::vector<ModelPart> parts;
    Bounds bounds;
    bool water = false;  // drawn by the water pass
    bool unlit = false;  // glows in its own colours
    bool primitive = false;  // a plain shape: its material's texture tiles over it by size
    float wheelRadius = 0;
};

// The model for a mesh name, or nullptr when the name is unknown.
const Model* findModel(std::string_view name);
// Every name findModel knows, in the order of the list above.
const std::vector<std::string>& modelNames();

}  // namespace dl::render
