// What decides the behaviour of the local services, instead of a remote server and a viewer: the
// start-up check, fetches and the documents served, the network, and the house-ad network's fill,
// latency, viewer and consent status. Scenario scripts and tests change these; the game never does.
// Read and written on the main thread only; work handed to a worker takes a copy of what it needs.
#pragma once
#include <map>
#include <string>

#include "platform/Ads.h"

namespace dl {

enum class AdViewer {
    Watch,   // a full-screen ad is watched to its end (a reward is earned), then closes
    Close,   // the viewer closes it at once, before any reward
    Player,  // the player decides, through the drawn close control (the window)
};

struct ServiceSettings {
    // App services.
    bool initOk = true;
    bool fetchOk = true;
    // Where remote configuration comes from: empty for the bundled documents, or an http(s):// address.
    std::string remoteSource;
    // When set, served in place of the source: value name to text.
    bool documentsGiven = false;
    std::map<std::string, std::string> documents;
    // Transport limits of a fetch from an http(s) source, so a server that accepts and never answers
    // cannot hold the fetch for ever: seconds to connect, and for the whole request.
    double fetchConnectTimeout = 10;
    double fetchTimeout = 30;

    // The connectivity probe and reachability of headless runs.
    bool networkUp = true;

    // House-ad network.
    bool fill = true;
    double latency = 0;  // seconds of unscaled time from a load request to its result
    AdViewer viewer = AdViewer::Watch;
    double fullScreenSeconds = 5;
    ads::ConsentStatus consent = ads::ConsentStatus::NotRequired;
};

}  // namespace dl
