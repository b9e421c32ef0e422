// Tells the banner service which location's banners the scene it sits in shows: the menu's (Home)
// or the race's (GamePlay). The banner views outlive every scene, so without it a banner shown in
// the menu would stay over the road in every race.
#pragma once
#include "platform/Component.h"

class SceneBanner : public dl::Component {
    DL_COMPONENT(SceneBanner)
public:
    bool isGamePlay = false;

    void start() override;
};
