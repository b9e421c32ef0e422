// The shapes scenery is drawn with, each in two levels of detail: the full model near the camera
// and a few-triangle stand-in further off, with the distances where each takes over. Kinds the
// model library already draws (trees, bushes, rocks, fences, flags) take its model as the near one.
//
//   "tree", "tree_round", "bush", "rock", "fence", "flag", "barrel", "traffic_cone"  as the library's
//   "tyres"      a tyre wall: two stacks of three tyres side by side, 1.4 along X
//   "spectator"  a standing figure 1.75 high; the shirt takes the material's colour
//   "hedge"      a clipped hedge 4 along X, 1.5 high, 1 deep
//   "snowbank"   a drift of snow 3 across
//   "dune"       a low sand dune 8 across
//   "cactus"     a desert cactus 2.5 high with two arms
//   "hill"       a rounded hill 1 across at its foot, 0.35 high: scaled up for the horizon
//   "mesa"       a flat-topped butte 1 across, 0.4 high: scaled up for the horizon
//   "rut"        a wheel rut pressed into the ground, 0.3 wide and 4 long along Z
#pragma once
#include <string_view>
#include <vector>

#include "engine/render/MeshData.h"

namespace dl::render {

struct PropModel {
    MeshData nearMesh, farMesh;  // farMesh empty: nothing is drawn past lodDistance
    float lodDistance = 80;      // the far mesh from here on
    float cullDistance = 400;    // nothing from here on
    float radius = 1;            // of a sphere around the model at scale 1, from its origin
};

// The model of a kind, or nullptr for a name no scenery draws.
const PropModel* findPropModel(std::string_view kind);

}  // namespace dl::render
