// A mode picker that stores the index of the pressed mode button under "GameModeIndex".
#pragma once
#include "platform/Component.h"
#include "platform/UI.h"

class Mode_Selection : public dl::Component {
    DL_COMPONENT(Mode_Selection)
public:
    static dl::Ref<Mode_Selection> ins;
    int32_t Coins = 0;
    dl::Ref<dl::Text> Coin_Text;

    void OnClickMode(int i);

    void awake() override;
    void start() override;
};
