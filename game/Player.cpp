#include "game/Player.h"

#include "core/PrefKeys.h"
#include "game/GameManager.h"
#include "game/TrackCheckpoints.h"
#include "platform/Debug.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"

void Player::start() {
    gameManager = dl::findObjectOfType<GameManager>();
    nameTextbox = gameObject().getComponentInChildren<dl::Text>(true);
    if (nameTextbox) {
        nameTextbox->text = prefs::getString(Keys::PlayerName);
        nameTextbox->setEnabled(false);
    }
    // Only race levels wait for the start countdown; the other modes showed the controls at creation.
    GameManager* gm = gameManager.get();
    // Level indices 0 to 12 pass, with a stored mode of 0 or 1. Otherwise no timer is set here and
    // the name text stays disabled.
    if (gm && gm->Current_Level <= 12 && dl::Prefs::getInt(modeKey) <= 1) {
        // A handle, since this component destroys itself at the finish and the timer may fire
        // later.
        dl::Ref<Player> self(this);
        invoke(3.1f, [self] {
            if (!self) return;
            if (GameManager* g = self->gameManager.get()) g->ActivateControls();
            if (self->nameTextbox) self->nameTextbox->setEnabled(true);
        });
    }
}

void Player::onTriggerEnter(dl::Collider& other) {
    const std::string& tag = other.gameObject().tag;
    int mode = dl::Prefs::getInt(modeKey);
    // An arena run is a time trial: the finish counts only once every checkpoint is behind the
    // rider, so riding straight at it does nothing.
    const TrackCheckpoints* course = mode == 3 ? dl::findObjectOfType<TrackCheckpoints>() : nullptr;
    if (tag == "Finish" && course && !course->AllCheckpointsPassed(&gameObject())) {
        dl::Debug::log("Finish ignored: not every checkpoint passed");
    } else if (tag == "Finish") {
        GameManager* gm = gameManager.get();
        if (gm && (mode != 1 || !gm->aiDecision)) gm->Player_Decision();
        if (GameManager* inst = GameManager::Instance.get(); inst && nameTextbox) inst->StoreAIName(nameTextbox->text);
        if (nameTextbox) nameTextbox->gameObject().setActive(false);
        // The bike stops where it crossed.
        if (auto* rb = gameObject().getComponent<dl::Rigidbody>()) {
            rb->sleep();
            rb->velocity = {};
            rb->isKinematic = true;
        }
        // Gone at the end of the frame, so no later volume reaches it.
        dl::destroy(this);
        if (mode == 2 || mode == 3) other.setEnabled(false);
    }
    if (tag == "water") {
        if (GameManager* gm = gameManager.get()) gm->FailLevel("water");
    }
    if (tag == "rain") {
        GameManager* gm = gameManager.get();
        if (gm) {
            const auto& rain = gm->levelData.RainObject;
            int i = gm->Current_Level;
            if (i >= 0 && static_cast<size_t>(i) < rain.size() && rain[static_cast<size_t>(i)]) rain[static_cast<size_t>(i)]->setActive(true);
        }
    }
}

DL_DESCRIBE(Player, dl::Component) {
    d.field("gameManager", &Player::gameManager).field("nameTextbox", &Player::nameTextbox).field("modeKey", &Player::modeKey);
}
