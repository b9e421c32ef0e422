/*
 * Copies the parent button's interactable flag, inverted, to this object's image; if either
 * component is missing, nothing changes.
 */
#include "menu/LockIcon.h"

#include "platform/GameObject.h"
#include "platform/UI.h"

DL_DESCRIBE(LockIcon, dl::Component) {}

void LockIcon::show() {
    dl::GameObject* parent = gameObject().parent();
    dl::Button* button = parent ? parent->getComponent<dl::Button>() : nullptr;
    dl::Image* image = gameObject().getComponent<dl::Image>();
    if (button && image) image->setEnabled(!button->interactable);
}
