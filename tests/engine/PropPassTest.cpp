// Scenery sorting: which props a frame draws, and in which detail, without a GPU.
#include <gtest/gtest.h>

#include "engine/render/PropPass.h"
#include "engine/render/SkyPass.h"
#include "platform/Rendering.h"

namespace dl::render {
namespace {

struct Sorted {
    int nearCount = 0, farCount = 0;
};

// The camera at the origin looking along +Z; one "tree" kind (slot 0) and one unknown kind.
Sorted sortOne(std::vector<float> props, float detail = 1, float maxDistance = 1000) {
    Scenery s;
    s.kinds = {"tree", "no such prop"};
    s.props = std::move(props);
    Mat4 vp = Mat4::perspective(60, 16.0f / 9.0f, 0.3f, 1000) * Mat4::view({0, 0, 0}, Quat{});
    PropLists out;
    // The unknown kind has a null model and slot -1, which selectProps must skip without drawing
    // anything.
    selectProps(s, {findPropModel("tree"), nullptr}, {0, -1}, {Color{1, 1, 1, 1}, Color{1, 1, 1, 1}}, Frustum(vp), {0, 0, 0}, detail,
                maxDistance, out);
    // Makes both indexes below valid even when selection left fewer than two lists; added ones are
    // empty and count as 0.
    out.lists.resize(2);
    return {static_cast<int>(out.lists[0].size()), static_cast<int>(out.lists[1].size())};
}

TEST(PropPassTest, PropsAreSortedByDistanceAndDroppedOutOfView) {
    const PropModel* tree = findPropModel("tree");
    ASSERT_NE(tree, nullptr);
    ASSERT_FALSE(tree->farMesh.indices.empty());
    // The far mesh must have less than a third of the near mesh's indices, or switching would save
    // little.
    EXPECT_LT(tree->farMesh.indices.size() * 3, tree->nearMesh.indices.size());
    // Distances are read from the model, so the rows below follow when its figures are retuned.
    float lod = tree->lodDistance, cull = tree->cullDistance;
    struct Case {
        const char* what;
        float z;
        float x = 0;
        float kind = 0;
        // At 0.8 of the detail distance, detail 1 still gives the near mesh while 0.5 already
        // gives the far one.
        float detail = 1;
        float maxDistance = 1000;
        int nearCount, farCount;
    } cases[] = {
        {"close ahead", 20, 0, 0, 1, 1000, 1, 0},
        {"past the detail distance", lod + 30, 0, 0, 1, 1000, 0, 1},
        {"behind the camera", -30, 0, 0, 1, 1000, 0, 0},
        {"far off to the side", 30, 400, 0, 1, 1000, 0, 0},
        {"an unknown kind", 20, 0, 1, 1, 1000, 0, 0},
        {"a kind index past the list", 20, 0, 5, 1, 1000, 0, 0},
        {"beyond the fog", 400, 0, 0, 1, 300, 0, 0},
        {"at full detail, near", lod * 0.8f, 0, 0, 1, 1000, 1, 0},
        {"at low detail, switched to the far mesh sooner", lod * 0.8f, 0, 0, 0.5f, 1000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sorted s = sortOne({c.kind, c.x, 0, c.z, 0, 1}, c.detail, c.maxDistance);
        EXPECT_EQ(s.nearCount, c.nearCount);
        EXPECT_EQ(s.farCount, c.farCount);
    }
    // With a cull distance of 1000 or more, the next check could pass through the default distance
    // limit alone.
    EXPECT_LT(cull, 1000.0f);
    Sorted beyond = sortOne({0, 0, 0, cull + 50, 0, 1});
    EXPECT_EQ(beyond.nearCount + beyond.farCount, 0);
}

TEST(PropPassTest, HundredsOfPropsSortInOnePassKeepingTheirPlaceAndSize) {
    std::vector<float> props;
    // Builds 30 rows of 20 props: x runs from -10 to 9 and z from 10 to 184. The last one, i =
    // 599, stands at x 9, z 184.
    for (int i = 0; i < 600; ++i) props.insert(props.end(), {0, static_cast<float>(i % 20) - 10, 0, 10.0f + static_cast<float>(i / 20) * 6, 90, 1.5f});
    Scenery s;
    s.kinds = {"tree"};
    s.props = props;
    Mat4 vp = Mat4::perspective(60, 16.0f / 9.0f, 0.3f, 1000) * Mat4::view({0, 0, 0}, Quat{});
    PropLists out;
    selectProps(s, {findPropModel("tree")}, {0}, {Color{0.5f, 1, 1, 1}}, Frustum(vp), {0, 0, 0}, 1, 1000, out);
    out.lists.resize(2);
    // A total of exactly 600 across both lists shows that no prop was lost or listed twice.
    EXPECT_EQ(out.lists[0].size() + out.lists[1].size(), 600u);
    EXPECT_GT(out.lists[1].size(), 0u);
    const PropInstance& first = out.lists[0].front();
    EXPECT_FLOAT_EQ(first.scale, 1.5f);
    // Yaw goes in as 90 degrees and comes out in radians.
    EXPECT_NEAR(first.yaw, kPi / 2, 1e-5f);
    EXPECT_LT(first.r, first.g);  // the kind's tint, varied a little per prop
}

// The sky follows the clock: a noon sun stands high and white, an evening one low and warm, and
// at night the moon is dim; weather greys the sky and shortens the view.
TEST(PropPassTest, SkyFollowsTheTimeOfDayAndTheWeather) {
    Sky sky;
    sky.clouds = 0.1f;
    sky.timeOfDay = 12;
    SkyLook noon = skyLook(sky, 0);
    sky.timeOfDay = 17.6f;
    SkyLook dusk = skyLook(sky, 0);
    sky.timeOfDay = 1;
    SkyLook night = skyLook(sky, 0);
    sky.timeOfDay = 12;
    // Same hour and same sky.clouds of 0.1 as noon, so the differences checked below come from the
    // weather argument of 0.8.
    SkyLook rain = skyLook(sky, 0.8f);
    // For a unit direction, y is the sine of the sun's height: 0.8 is about 53 degrees up, 0.2
    // about 12.
    EXPECT_GT(noon.sunDir.y, 0.8f);
    EXPECT_LT(dusk.sunDir.y, 0.2f);
    // The blue to red ratio measures warmth apart from brightness; a lower ratio is a warmer
    // light.
    EXPECT_GT(noon.sunColor.b / noon.sunColor.r, 0.85f);
    EXPECT_LT(dusk.sunColor.b / dusk.sunColor.r, 0.7f);
    EXPECT_LT(night.sunColor.r, 0.3f);
    EXPECT_LT(night.daylight, 0.01f);
    EXPECT_GT(noon.zenith.b, noon.zenith.r);
    EXPECT_GT(rain.clouds, 0.7f);
    EXPECT_LT(rain.fogEnd, noon.fogEnd);
    EXPECT_LT(rain.sunColor.r, noon.sunColor.r);
    // The gap between the strongest and weakest channel measures how colourful the zenith is. A
    // pure grey gives 0, while (0.2, 0.4, 0.8) gives 0.6.
    float spread = [](Color c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }(rain.zenith);
    EXPECT_LT(spread, [](Color c) { return std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}); }(noon.zenith));
}

}  // namespace
}  // namespace dl::render
