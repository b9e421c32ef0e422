/*
 * Once the selected bike no longer carries a Player component, the view passes from Bike_Cam to
 * cam, which is then re-posed each frame from the bike's pose. The hand-over happens once: framing
 * latches it. In mode 1 it is immediate; in the others it waits for the fade image to turn nearly
 * opaque.
 */
#include "game/FinishCamera.h"

#include <algorithm>

#include "game/GameManager.h"
#include "game/Player.h"
#include "platform/Terrain.h"
#include "platform/UI.h"

void FinishCamera::lateUpdate() {
    GameManager* gm = GameManager::Instance.get();
    dl::GameObject* bike = gm ? gm->m_selectedPlayer.get() : nullptr;
    if (!bike || !cam || bike->getComponent<Player>()) return;
    if (!framing) {
        if (gm->gameMode != 1) {
            // Taken over only once the fade has covered the move to the finish pose.
            dl::Image* fadeImage = gm->m_fadeInImage.get();
            bool fading = fadeImage && fadeImage->gameObject().activeSelf();
            auto* group = fadeImage ? fadeImage->gameObject().getComponent<dl::AlphaGroup>() : nullptr;
            // Lets a fade that was seen and has since ended count as covered, so a missed opaque
            // frame cannot hold the camera back.
            if (fading) sawFade_ = true;
            bool covered = fading && group && group->alpha >= 0.99f;
            if (fadeImage && !covered && !(sawFade_ && !fading)) return;
        }
        framing = true;
        if (gm->Bike_Cam) gm->Bike_Cam->setActive(false);
        cam->setActive(true);
    }
    dl::Vec3 at = bike->position() + bike->rotation() * offset;
    if (dl::Terrain* ground = dl::Terrain::activeAt(at)) at.y = std::max(at.y, ground->sampleHeight(at) + clearance);
    dl::Vec3 target = bike->position() + dl::Vec3::up() * lookHeight;
    cam->setPose(at, dl::Quat::lookRotation(target - at));
}

DL_DESCRIBE(FinishCamera, dl::Component) {
    d.field("cam", &FinishCamera::cam)
        .field("offset", &FinishCamera::offset)
        .field("lookHeight", &FinishCamera::lookHeight)
        .field("clearance", &FinishCamera::clearance)
        .field("framing", &FinishCamera::framing);
}
