// The device on the desktop: addresses open in the system browser through xdg-open, started with
// an argument vector (never a shell, so no address can run a command); network reachability from
// the machine's interfaces; quitting ends the main loop. The window work sets the screen size.
#pragma once
#include <string>
#include <sys/types.h>

#include "platform/Device.h"

namespace dl {

class LinuxDevice : public DeviceServices {
public:
    void openUrl(const std::string& url) override;
    void quit() override;
    // True while an interface other than loopback is up.
    bool networkReachable() const override;
    Vec2 screenSize() const override { return size; }

    // Starts `opener url` and returns its process id, or -1 (with a log line) when the address is
    // refused or the program cannot be started.
    pid_t launch(const std::string& url);

    std::string opener = "xdg-open";
    // Children are reaped by a waiting thread, so none is left behind as a zombie; tests that wait
    // for the child themselves switch it off.
    bool reapInBackground = true;
    Vec2 size{1280, 720};
};

}  // namespace dl
