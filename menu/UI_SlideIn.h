// Slides a panel into view from one edge of the screen each time the panel is shown, closing a
// fixed share of the remaining distance every frame.
#pragma once
#include "platform/Component.h"
#include "platform/GameObject.h"

enum class SlideType { FromBottom = 0, FromTop = 1, FromLeft = 2, FromRight = 3 };
DL_ENUM(SlideType, FromBottom, FromTop, FromLeft, FromRight)

class UI_SlideIn : public dl::Component {
    DL_COMPONENT(UI_SlideIn)
public:
    SlideType slideType = SlideType::FromBottom;
    dl::Ref<dl::GameObject> rectObject;
    dl::Vec2 anchoredPosition;
    dl::Vec2 startingPosition;
    float smooth = 0;

    void OpenWindow();
    void CloseWindow();

    void awake() override;
    void onEnable() override;
    void update() override;

private:
    void place();
    bool vertical() const { return slideType == SlideType::FromBottom || slideType == SlideType::FromTop; }
};
