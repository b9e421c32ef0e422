// Terrain data: heights on and between samples, layer weights read and written, and which terrain
// lies under a point.
#include <gtest/gtest.h>

#include "platform/Terrain.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

using TerrainTest = EngineTest;

TerrainData ramp() {
    // 3×3 samples over 20×20 units, height scale 10: rising along x (0, 0.5, 1), flat along z.
    TerrainData d;
    d.size = {20, 10, 20};
    d.heightmapResolution = 3;
    d.heights = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    return d;
}

TEST_F(TerrainTest, HeightsOnAndBetweenSamples) {
    TerrainData d = ramp();
    EXPECT_FLOAT_EQ(d.height(2, 1), 10.0f);
    EXPECT_FLOAT_EQ(d.height(7, -3), 10.0f);  // indices clamp to the grid
    EXPECT_FLOAT_EQ(d.interpolatedHeight(5, 5), 2.5f);
    EXPECT_FLOAT_EQ(d.interpolatedHeight(15, 12), 7.5f);
    EXPECT_FLOAT_EQ(d.interpolatedHeight(-4, 3), 0.0f);  // outside: the nearest edge
    EXPECT_FLOAT_EQ(d.interpolatedHeight(30, 3), 10.0f);
    // One raised corner shows which diagonal splits a cell: the one from (x, z+1) to (x+1, z).
    TerrainData c;
    c.size = {1, 1, 1};
    c.heightmapResolution = 2;
    c.heights = {0, 0, 0, 1};
    EXPECT_FLOAT_EQ(c.interpolatedHeight(0.25f, 0.25f), 0.0f);
    EXPECT_FLOAT_EQ(c.interpolatedHeight(0.75f, 0.75f), 0.5f);
    c.setHeight(0, 0, 1);
    EXPECT_FLOAT_EQ(c.height(0, 0), 1.0f);
    c.resizeHeights(5);
    EXPECT_EQ(c.heights.size(), 25u);
    EXPECT_FLOAT_EQ(c.height(0, 0), 0.0f);
}

TEST_F(TerrainTest, AlphamapWeightsAreReadAndWrittenPerCellAndLayer) {
    TerrainData d;
    d.layers.resize(4);
    d.layers[0].diffuseTexture = "Water";
    d.resizeAlphamap(8, 4);
    EXPECT_EQ(d.alphamaps.size(), 8u * 4u * 4u);
    EXPECT_FLOAT_EQ(d.alphamap(3, 2, 0), 1.0f);  // a fresh map is all the first layer
    EXPECT_FLOAT_EQ(d.alphamap(3, 2, 1), 0.0f);
    d.setAlphamap(7, 3, 2, 0.6f);
    d.setAlphamap(7, 3, 0, 0.4f);
    EXPECT_FLOAT_EQ(d.alphamap(7, 3, 2), 0.6f);
    EXPECT_FLOAT_EQ(d.alphamap(7, 3, 0), 0.4f);
    EXPECT_FLOAT_EQ(d.alphamap(6, 3, 2), 0.0f);
    // Out of the map: reads 0, writes nothing.
    d.setAlphamap(8, 0, 0, 0.9f);
    d.setAlphamap(0, 0, 4, 0.9f);
    EXPECT_FLOAT_EQ(d.alphamap(8, 0, 0), 0.0f);
    EXPECT_FLOAT_EQ(d.alphamap(0, -1, 0), 0.0f);
    EXPECT_EQ(d.alphamaps.size(), 8u * 4u * 4u);
    // Cells are [z][x][layer].
    EXPECT_FLOAT_EQ(d.alphamaps[(3 * 8 + 7) * 4 + 2], 0.6f);
}

TEST_F(TerrainTest, SampleHeightAndTheTerrainUnderAPoint) {
    GameObject* g = createObject("t");
    g->setPosition({100, 5, -10});
    auto* t = g->addComponent<Terrain>();
    t->terrainData = ramp();
    EXPECT_FLOAT_EQ(t->sampleHeight({105, 0, -5}), 7.5f);  // the terrain's own height added
    EXPECT_EQ(Terrain::activeAt({110, 0, 0}), t);
    EXPECT_EQ(Terrain::activeAt({99, 0, 0}), nullptr);
    g->setActive(false);
    EXPECT_EQ(Terrain::activeAt({110, 0, 0}), nullptr);
    g->setActive(true);
    EXPECT_EQ(Terrain::activeAt({110, 0, 0}), t);
}

}  // namespace
}  // namespace dl::test
