// Fetches the two remote documents, reads them into their records and hands them to the ads
// coordinator. The documents are read once per run; a failed fetch leaves `fetched` false so a
// later start-up may try again.
#pragma once
#include "ads/RootConfig.h"
#include "ads/RootReview.h"
#include "platform/Component.h"

class RemoteConfig : public dl::Component {
    DL_COMPONENT(RemoteConfig)
public:
    RootConfig configData;
    RootReview reviewData;
    bool fetched = false;

    void StartFetching();

private:
    void onActivated();
};
