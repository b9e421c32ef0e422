/*
 * Opens web addresses by spawning the opener program, passes quit requests to the engine, and
 * scans the network interfaces for reachability. openUrl relies on launch to check the address and
 * hand back a process id, then leaves the waiting to a detached thread so the caller does not
 * block.
 */
#include "engine/devices/LinuxDevice.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/devices/HeadlessDevice.h"
#include "platform/Debug.h"

extern char** environ;

namespace dl {

pid_t LinuxDevice::launch(const std::string& url) {
    if (!isWebAddress(url)) {
        Debug::warning("Refused to open an address that is not http:// or https://: " + url);
        return -1;
    }
    std::vector<char*> argv{const_cast<char*>(opener.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = -1;
    // The spawn call returns its error code instead of setting errno, so the message below uses
    // rc.
    int rc = posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Debug::error("Cannot start " + opener + " to open " + url + ": " + std::strerror(rc));
        return -1;
    }
    return pid;
}

void LinuxDevice::openUrl(const std::string& url) {
    pid_t pid = launch(url);
    if (pid > 0 && reapInBackground) {
        std::thread([pid] {
            int status = 0;
            // A signal can interrupt the wait before the child exits; only that case is retried.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
}

void LinuxDevice::quit() {
    Debug::log("Application quit requested");
    if (Engine::exists()) Engine::current().quitRequested = true;
}

bool LinuxDevice::networkReachable() const {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool up = false;
    for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, which must be skipped before
        // reading the family.
        if (!a->ifa_addr) continue;
        int family = a->ifa_addr->sa_family;
        bool ip = family == AF_INET || family == AF_INET6;
        up = ip && (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    }
    freeifaddrs(list);
    return up;
}

}  // namespace dl
