// Render state: a renderer's own materials, the main camera, and sky settings per scene.
#include <gtest/gtest.h>

#include "platform/Rendering.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

using RenderingTest = EngineTest;

TEST_F(RenderingTest, ARenderersOwnMaterialsAreCopiesItsCopiesDoNotShare) {
    // Shared materials are looked up by name, so a name used for this test keeps the colour change
    // away from other materials.
    Materials::shared("RenderingTestMud")->color = {0.5f, 0.4f, 0.3f, 1};
    GameObject* g = createObject("river");
    auto* r = g->addComponent<Renderer>();
    r->sharedMaterials = {"RenderingTestMud"};
    ASSERT_NE(r->material(), nullptr);
    EXPECT_EQ(r->material()->color, (Color{0.5f, 0.4f, 0.3f, 1}));
    EXPECT_EQ(r->material()->mainTexture, "RenderingTestMud");
    // The offset goes to the renderer's own material; the shared one must still read zero on the
    // next line.
    r->material()->setTextureOffset("_MainTex", {-0.5f, 0});
    EXPECT_EQ(Materials::shared("RenderingTestMud")->textureOffset("_MainTex"), Vec2{});
    // The copy starts with the offset its source had at this moment, then changes on its own
    // without writing back.
    GameObject* copy = instantiate(*g);
    Material* other = copy->getComponent<Renderer>()->material();
    EXPECT_EQ(other->textureOffset("_MainTex"), (Vec2{-0.5f, 0}));
    other->setTextureOffset("_MainTex", {1, 1});
    EXPECT_EQ(r->material()->textureOffset("_MainTex"), (Vec2{-0.5f, 0}));
}

TEST_F(RenderingTest, MainCameraPrefersTheTaggedOneAndSkipsDisabledCameras) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* first = createObject("a")->addComponent<Camera>();
    GameObject* tagged = createObject("b");
    tagged->tag = "MainCamera";
    auto* main = tagged->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), main);
    // Disabling the tagged camera makes the lookup fall back to the enabled untagged one instead
    // of returning null.
    main->setEnabled(false);
    EXPECT_EQ(Camera::main(), first);
}

TEST_F(RenderingTest, AmbientSkyColourBelongsToTheLoadedScene) {
    engine.scenes().add("Arena", [] { RenderSettings::setAmbientSkyColor({0.6886792f, 0.6529459f, 0.6529459f, 1}); });
    engine.scenes().add("Menu", [] {});
    // Taken before any load, so the last check compares with the starting colour whatever it is.
    // Menu sets no colour itself, so loading it has to undo Arena's.
    Color start = RenderSettings::ambientSkyColor();
    engine.scenes().loadNow("Arena");
    EXPECT_EQ(RenderSettings::ambientSkyColor(), (Color{0.6886792f, 0.6529459f, 0.6529459f, 1}));
    engine.scenes().loadNow("Menu");
    EXPECT_EQ(RenderSettings::ambientSkyColor(), start);
}

}  // namespace
}  // namespace dl::test
