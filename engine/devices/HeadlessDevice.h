// The device without a window: links and quitting are logged (a headless run goes on), network
// reachability comes from a setting.
#pragma once
#include "platform/Device.h"

namespace dl {

class HeadlessDevice : public DeviceServices {
public:
    void openUrl(const std::string& url) override;
    void quit() override;
    bool networkReachable() const override { return reachable; }
    Vec2 screenSize() const override { return size; }
    bool reachable = true;
    Vec2 size{1280, 720};
    int quitCalls = 0;
};

// True for the addresses the game may hand to a browser.
bool isWebAddress(const std::string& url);

}  // namespace dl
