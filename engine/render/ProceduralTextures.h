// Textures of our own, generated at start-up from seeded noise: no picture files needed. A name
// (a material's texture or name, a terrain layer's texture) picks a kind by the words in it,
// case aside, so "Grass", "arena_green.png" and "textures/GrassField" all give grass:
//   water, grass|green, rockgrass, rock|stone, ground|dirt|earth, mud, sand|desert, snow|ice,
//   wood|plank, concrete|asphalt|road, metal|steel, checker|finish; anything else a plain light grain.
// Every kind tiles seamlessly.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace dl::render {

struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
};

enum class TextureKind { Plain, Water, Grass, RockGrass, Rock, Ground, Mud, Sand, Snow, Wood, Concrete, Metal, Checker };

TextureKind textureKind(std::string_view name);
Pixels proceduralTexture(TextureKind kind, int size = 256);

// A texture as the terrain draws it: its pattern (0..255, a luminance spread over the full range)
// and the two colours the pattern runs between. Four layers' patterns share one texture's four
// channels, so a terrain costs one texture read per pixel on a software renderer.
struct LayerLook {
    int size = 0;
    std::vector<uint8_t> pattern;  // size × size
    Color dark, light;
};
LayerLook layerLook(const Pixels& p, int size = 256);

// The soft round dot (left half) and solid square (right half) particles are drawn with.
Pixels particleAtlas(int size = 64);

}  // namespace dl::render
