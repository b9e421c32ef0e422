// The "MainMenu" scene: every panel of the menu, the garage, the level list, the audio settings,
// the daily reward and the loading screen into the race, all from assets/scenes/mainmenu*.json.
#include "content/GameApp.h"
#include "engine/scene/SceneFile.h"

namespace {

void buildMainMenu() { dl::SceneFile::load(dl::assetPath("scenes/mainmenu.json")); }

dl::SceneRegistration reg{"MainMenu", 1, &buildMainMenu};

}  // namespace
