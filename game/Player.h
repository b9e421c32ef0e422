// On the player's bike: shows the profile name, starts the controls after the start countdown and
// reports the finish, water and rain volumes the bike enters.
#pragma once
#include <string>

#include "platform/GameObject.h"
#include "platform/UI.h"

class GameManager;

class Player : public dl::Component {
    DL_COMPONENT(Player)
public:
    dl::Ref<GameManager> gameManager;
    dl::Ref<dl::Text> nameTextbox;
    std::string modeKey = "GameMode";

    void start() override;
    void onTriggerEnter(dl::Collider& other) override;
};
