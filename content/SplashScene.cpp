// The "Splash" scene: the splash screen and its loader (assets/scenes/splash.json), then, when the
// file is there, the objects of the ads and app services (assets/scenes/splash_services.json),
// which start up while the splash bar runs.
#include <filesystem>

#include "ads/ConsentController.h"
#include "content/GameApp.h"
#include "engine/scene/SceneFile.h"
#include "loading/LoadingSplash.h"
#include "platform/GameObject.h"

namespace {

void buildSplash() {
    if (!dl::SceneFile::load(dl::assetPath("scenes/splash.json"))) return;
    dl::GameObject* loaderObject = dl::SceneFile::lastLoaded("splashLoader");
    LoadingSplash* loader = loaderObject ? loaderObject->getComponent<LoadingSplash>() : nullptr;

    std::filesystem::path services = dl::assetPath("scenes/splash_services.json");
    std::error_code ec;
    if (!std::filesystem::exists(services, ec)) return;
    if (!dl::SceneFile::load(services)) return;
    // Ids do not reach from one scene file into another, so the consent hand-off's link to the
    // splash loader is made here, unless the services file set one itself.
    if (auto* consent = dl::findObjectOfType<ConsentController>(true); consent && !consent->splashLoader)
        consent->splashLoader = loader;
}

dl::SceneRegistration reg{"Splash", 0, &buildSplash};

}  // namespace
