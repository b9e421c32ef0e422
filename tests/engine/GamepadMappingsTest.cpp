// A player's own gamepad mappings file in the data folder: read when it is there, skipped quietly
// when it is not, refused with a log line when it is not a mappings file.
#include <gtest/gtest.h>

#include <SDL.h>

#include <fstream>

#include "engine/window/GameWindow.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

class GamepadMappingsTest : public EngineTest {
protected:
    GamepadMappingsTest() { started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0; }
    ~GamepadMappingsTest() override {
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
    bool started_ = false;
    TempDir dir_{"pad-mappings"};
};

TEST_F(GamepadMappingsTest, ReadsThePlayersFileAndSkipsAMissingOrBadOne) {
    ASSERT_TRUE(started_) << SDL_GetError();
    auto file = dir_.path() / "gamecontrollerdb.txt";
    std::ofstream(file) << "# a pad of the player's own\n"
                           "03000000d11800000094000000010000,Workbench Pad,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,"
                           "lefttrigger:a2,righttrigger:a5,start:b7,platform:Linux,\n";
    EXPECT_EQ(addGamepadMappings(file), 1);
    EXPECT_EQ(addGamepadMappings(dir_.path() / "none.txt"), 0);
    EXPECT_FALSE(logged("Gamepad mappings in " + (dir_.path() / "none.txt").string() + " could not be read: "));
    auto bad = dir_.path() / "bad.txt";
    std::ofstream(bad) << "not a mapping\n";
    EXPECT_EQ(addGamepadMappings(bad), 0);
}

}  // namespace
}  // namespace dl::test
