/*
 * Logs link and quit requests, and supplies the prefix check that decides which addresses count as
 * web links.
 */
#include "engine/devices/HeadlessDevice.h"

#include "engine/core/Engine.h"
#include "platform/Debug.h"

namespace dl {

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

void HeadlessDevice::openUrl(const std::string& url) {
    if (!isWebAddress(url)) {
        Debug::warning("Refused to open an address that is not http:// or https://: " + url);
        return;
    }
    Debug::log("Open URL: " + url);
}

void HeadlessDevice::quit() {
    ++quitCalls;
    Debug::log("Application quit requested");
    Engine::current().quitRequested = true;
}

}  // namespace dl
