// A fixed level picker with its own keys: buttons 0 up to "ClassicValue" are open; Play loads the
// race scene at once, without a loading screen.
#pragma once
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"

class Classic_Level : public dl::Component {
    DL_COMPONENT(Classic_Level)
public:
    // Each carries a button; its first child is the lock icon.
    std::vector<dl::Ref<dl::GameObject>> Levels_Buttons;
    int32_t Temp = 0;

    void OnClickLevelButton(int i);
    void OnClickPlay();

    void start() override;
    void update() override;

private:
    void lockAll();
    void open(size_t index);
};
