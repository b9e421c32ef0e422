/*
 * Checks textures drawn in code by their properties, with no reference pictures to compare
 * against. A name is turned into a kind, a kind and a size into pixels, and pixels into a layer
 * look of two colours plus a pattern. The average colour from mean() is the yardstick both for
 * what a surface should look like and for whether a layer look gives its texture back. A change of
 * shade therefore passes as long as the channel relations and tolerances still hold.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/ProceduralTextures.h"

namespace dl::render {
namespace {

struct Mean {
    double r = 0, g = 0, b = 0;
};
// Averages stay on the 0 to 255 scale of the bytes and leave alpha out. The picture must have
// pixels: with a count of zero the divisions give NaN.
Mean mean(const Pixels& p) {
    Mean m;
    size_t n = static_cast<size_t>(p.width) * p.height;
    for (size_t i = 0; i < n; ++i) {
        m.r += p.rgba[i * 4];
        m.g += p.rgba[i * 4 + 1];
        m.b += p.rgba[i * 4 + 2];
    }
    m.r /= n, m.g /= n, m.b /= n;
    return m;
}

// Names come bare or as a path with an extension. "RockGrass" also contains "Grass", so its row
// fails if the shorter word wins.
TEST(ProceduralTextures, NamesPickTheirKind) {
    struct Case {
        const char* name;
        TextureKind kind;
    } cases[] = {{"Water", TextureKind::Water},   {"RockGrass", TextureKind::RockGrass}, {"Grass", TextureKind::Grass},
                 {"Ground", TextureKind::Ground}, {"textures/arena_green.png", TextureKind::Grass},
                 {"textures/arena_snow.png", TextureKind::Snow}, {"arena_desert", TextureKind::Sand}, {"ArenaGround", TextureKind::Ground},
                 {"Wood", TextureKind::Wood},     {"Concrete", TextureKind::Concrete}, {"Finish", TextureKind::Checker},
                 {"Bike0", TextureKind::Plain},   {"", TextureKind::Plain}};
    for (const Case& c : cases) EXPECT_EQ(textureKind(c.name), c.kind) << c.name;
}

TEST(ProceduralTextures, SurfacesLookLikeWhatTheyAreAndTileWithoutSeams) {
    struct Case {
        TextureKind kind;
        bool (*looks)(const Mean&);
    } cases[] = {
        {TextureKind::Water, [](const Mean& m) { return m.b > m.r + 40 && m.b > m.g; }},
        {TextureKind::Grass, [](const Mean& m) { return m.g > m.r + 20 && m.g > m.b + 40; }},
        {TextureKind::Ground, [](const Mean& m) { return m.r > m.g && m.g > m.b + 15; }},
        {TextureKind::Snow, [](const Mean& m) { return m.r > 200 && m.b > 220; }},
        {TextureKind::Sand, [](const Mean& m) { return m.r > m.b + 40 && m.r > 170; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Pixels p = proceduralTexture(c.kind, 128);
        // Stops here on a wrong size, because px below indexes the buffer without a bounds check.
        ASSERT_EQ(p.rgba.size(), 128u * 128u * 4u);
        Mean m = mean(p);
        EXPECT_TRUE(c.looks(m)) << m.r << " " << m.g << " " << m.b;
        // The step from the last column to the first (and bottom row to top) is no bigger than a
        // typical step between neighbours inside the picture.
        auto px = [&](int x, int y, int ch) { return static_cast<int>(p.rgba[(static_cast<size_t>(y) * 128 + x) * 4 + ch]); };
        // Each sum covers 128 positions times 3 channels, 384 differences. For seamY the loop
        // variable y walks along x.
        double inner = 0, seamX = 0, seamY = 0;
        for (int y = 0; y < 128; ++y)
            for (int ch = 0; ch < 3; ++ch) {
                inner += std::abs(px(64, y, ch) - px(63, y, ch));
                seamX += std::abs(px(0, y, ch) - px(127, y, ch));
                seamY += std::abs(px(y, 0, ch) - px(y, 127, ch));
            }
        // An inner sum of 384, one level per sample, allows 832, about 2.2 levels. The added 64
        // leaves a flat picture some room when inner is 0.
        EXPECT_LE(seamX, inner * 2 + 64);
        EXPECT_LE(seamY, inner * 2 + 64);
    }
    // Two calls with the same kind and size must give identical bytes.
    EXPECT_EQ(proceduralTexture(TextureKind::Grass, 64).rgba, proceduralTexture(TextureKind::Grass, 64).rgba);
}

TEST(ProceduralTextures, ALayerLookRebuildsItsTexture) {
    Pixels p = proceduralTexture(TextureKind::RockGrass, 128);
    LayerLook look = layerLook(p, 128);
    ASSERT_EQ(look.pattern.size(), 128u * 128u);
    int lo = 255, hi = 0;
    for (uint8_t v : look.pattern) lo = std::min<int>(lo, v), hi = std::max<int>(hi, v);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 255);
    auto lum = [](Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
    EXPECT_LT(lum(look.dark), lum(look.light));
    // The pattern run between the two colours keeps the texture's mean colour.
    Mean m = mean(p), rebuilt;
    for (uint8_t v : look.pattern) {
        Color c = Color::lerp(look.dark, look.light, v / 255.0f);
        // Color channels run from 0 to 1, so they are scaled by 255 to compare with mean().
        rebuilt.r += c.r * 255, rebuilt.g += c.g * 255, rebuilt.b += c.b * 255;
    }
    double n = static_cast<double>(look.pattern.size());
    EXPECT_NEAR(rebuilt.r / n, m.r, 12);
    EXPECT_NEAR(rebuilt.g / n, m.g, 12);
    EXPECT_NEAR(rebuilt.b / n, m.b, 12);
    // A picture of another size is resampled; an empty one gives a flat pattern.
    EXPECT_EQ(layerLook(proceduralTexture(TextureKind::Grass, 64), 256).pattern.size(), 256u * 256u);
    EXPECT_EQ(layerLook(Pixels{}, 16).pattern, std::vector<uint8_t>(256, 128));
}

}  // namespace
}  // namespace dl::render
