/*
 * Binds the three nested rate-us records to their JSON keys, from the root through rateus down to
 * the in-game review settings.
 */
#include "ads/RootReview.h"

DL_DESCRIBE_RECORD(IngameReview) {
    d.field("enabled", &IngameReview::enabled)
        .field("level_number", &IngameReview::level_number)
        .field("stars_count", &IngameReview::stars_count);
}

DL_DESCRIBE_RECORD(Rateus) { d.field("enabled", &Rateus::enabled).field("ingame_review", &Rateus::ingame_review); }

DL_DESCRIBE_RECORD(RootReview) { d.field("rateus", &RootReview::rateus); }
