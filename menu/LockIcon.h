// A level button's padlock: its image shows only while the button cannot be pressed, so an open
// level never wears a lock. It sits on the lock icon, a child of the button.
#pragma once
#include "platform/Component.h"

class LockIcon : public dl::Component {
    DL_COMPONENT(LockIcon)
public:
    void start() override { show(); }
    void lateUpdate() override { show(); }

private:
    void show();
};
