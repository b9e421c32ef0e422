/*
 * Plays or stops the whole list in one call, skipping empty references; both calls are registered
 * as ops.
 */
#include "game/FxPlayer.h"

void FxPlayer::PlayFx() {
    for (auto& fx : FireWorkFx)
        if (fx) fx->play();
}

void FxPlayer::StopFx() {
    for (auto& fx : FireWorkFx)
        if (fx) fx->stop();
}

DL_DESCRIBE(FxPlayer, dl::Component) {
    d.field("FireWorkFx", &FxPlayer::FireWorkFx).op("PlayFx", &FxPlayer::PlayFx).op("StopFx", &FxPlayer::StopFx);
}
