// What the game asks of the device: links, quitting, network reachability, quality and frame rate,
// the screen. The engine provides one implementation for the window and one for headless runs.
#pragma once
#include <string>

#include "platform/Math.h"

namespace dl {

class DeviceServices {
public:
    virtual ~DeviceServices() = default;
    // Opens an http:// or https:// address in the system browser; anything else is refused with a log line.
    virtual void openUrl(const std::string& url) = 0;
    virtual void quit() = 0;
    virtual bool networkReachable() const = 0;
    virtual Vec2 screenSize() const = 0;
    int qualityLevel = 3;
    int targetFrameRate = -1;  // -1: the display's rate
};

namespace Device {
DeviceServices& services();
inline void openUrl(const std::string& url) { services().openUrl(url); }
inline void quit() { services().quit(); }
inline bool networkReachable() { return services().networkReachable(); }
inline Vec2 screenSize() { return services().screenSize(); }
inline int qualityLevel() { return services().qualityLevel; }
inline int targetFrameRate() { return services().targetFrameRate; }
inline void setTargetFrameRate(int fps) { services().targetFrameRate = fps; }
}  // namespace Device

}  // namespace dl
