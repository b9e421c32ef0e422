// The race scene "GamePlayOffRoad": built from assets/scenes/race.json, which
// tools/gen_race_scene.py makes from the level catalogue in assets/race/.
#include "content/GameApp.h"
#include "engine/scene/SceneFile.h"

namespace {

void buildRaceScene() { dl::SceneFile::load(dl::assetPath("scenes/race.json")); }

}  // namespace

static dl::SceneRegistration reg{"GamePlayOffRoad", 2, &buildRaceScene};
