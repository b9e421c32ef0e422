// The splash screen's read-more button: opens the privacy policy page.
#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"

class SplashManager : public dl::Component {
    DL_COMPONENT(SplashManager)
public:
    dl::Ref<dl::GameObject> loadingPanel;
    std::string privacyUrl;

    void ReadMore();
};
