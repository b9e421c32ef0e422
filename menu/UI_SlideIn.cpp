/*
 * Eases a panel from an offset start to its resting place. awake() records the laid-out position,
 * enabling shifts startingPosition by a screen length, and update() moves that same field towards
 * anchoredPosition, so it holds the live position rather than a fixed origin.
 */
#include "menu/UI_SlideIn.h"

#include "platform/Device.h"

DL_DESCRIBE(UI_SlideIn, dl::Component) {
    d.field("slideType", &UI_SlideIn::slideType)
        .field("rectObject", &UI_SlideIn::rectObject)
        .field("anchoredPosition", &UI_SlideIn::anchoredPosition)
        .field("startingPosition", &UI_SlideIn::startingPosition)
        .field("smooth", &UI_SlideIn::smooth)
        .op("OpenWindow", &UI_SlideIn::OpenWindow)
        .op("CloseWindow", &UI_SlideIn::CloseWindow);
}

void UI_SlideIn::awake() {
    rectObject = &gameObject();
    anchoredPosition = gameObject().rect.anchoredPosition;
    startingPosition = anchoredPosition;
}

void UI_SlideIn::onEnable() { OpenWindow(); }

void UI_SlideIn::place() {
    if (auto* r = rectObject.get()) r->rect.anchoredPosition = startingPosition;
}

void UI_SlideIn::OpenWindow() {
    dl::Vec2 screen = dl::Device::screenSize();
    // On a screen 1080 high with y at 0, FromTop gives 1080 and FromBottom -1080; the other axis
    // keeps its value.
    switch (slideType) {
        case SlideType::FromBottom: startingPosition.y = -screen.y - startingPosition.y; break;
        case SlideType::FromTop: startingPosition.y = startingPosition.y + screen.y; break;
        case SlideType::FromLeft: startingPosition.x = -screen.x - startingPosition.x; break;
        case SlideType::FromRight: startingPosition.x = startingPosition.x + screen.x; break;
    }
    place();
}

void UI_SlideIn::update() {
    float t = dl::clamp01(smooth);
    // Smoothstep turns the setting into the share of the gap closed per update: 0.1 becomes 0.028,
    // 0 holds the panel still and 1 lands it at once.
    float u = t * t * (3 - 2 * t);
    if (vertical()) startingPosition.y = startingPosition.y * (1 - u) + anchoredPosition.y * u;
    else startingPosition.x = startingPosition.x * (1 - u) + anchoredPosition.x * u;
    place();
}

void UI_SlideIn::CloseWindow() { anchoredPosition.y = 1.25f * dl::Device::screenSize().y; }
