// Materials take their colour from the designers' library by name; unknown names keep the default.
#include <gtest/gtest.h>

#include "platform/Rendering.h"
#include "support/EngineFixture.h"

namespace {

class MaterialLibraryTest : public dl::test::EngineTest {};

TEST_F(MaterialLibraryTest, NamedMaterialsTakeTheirColourAndOthersStayWhite) {
    auto bike0 = dl::Materials::shared("Bike0");
    auto bike3 = dl::Materials::shared("Bike3");
    EXPECT_EQ(bike0->color, (dl::Color{0.93f, 0.42f, 0.12f, 1}));
    EXPECT_NE(bike0->color, bike3->color);
    EXPECT_EQ(dl::Materials::shared("NoSuchMaterial")->color, dl::Color{});
    // A renderer's own copy starts from the shared colour.
    auto* r = dl::createObject("bike")->addComponent<dl::Renderer>();
    r->sharedMaterials = {"Bike3"};
    ASSERT_NE(r->material(), nullptr);
    EXPECT_EQ(r->material()->color, bike3->color);
}

}  // namespace
