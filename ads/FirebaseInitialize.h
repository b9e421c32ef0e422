// Starts the app services at start-up and, once their check has passed, asks RemoteConfig to fetch
// the documents. `initialized` turns true only when the documents have reached the coordinator.
#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"

class RemoteConfig;

// A scene-bound notification that also hands code listeners the failure's text.
class InitializationFailedEvent : public dl::SceneEvent {
public:
    dl::Event<const std::string&> withError;
    void raise(const std::string& error) {
        invoke();
        withError.raise(error);
    }
};

class FirebaseInitialize : public dl::Component {
    DL_COMPONENT(FirebaseInitialize)
public:
    dl::SceneEvent OnInitialized;
    InitializationFailedEvent OnInitializationFailed;
    dl::Ref<RemoteConfig> remoteConfig;
    bool initialized = false;

    void InitializeFirebase();
    void start() override;
};
