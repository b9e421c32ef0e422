/*
 * Copies its text into the label once, at start; without a label nothing happens.
 */
#include "game/ChallengeTwist.h"

void ChallengeTwist::start() {
    if (dl::Text* t = label.get()) t->text = text;
}

DL_DESCRIBE(ChallengeTwist, dl::Component) { d.field("text", &ChallengeTwist::text).field("twists", &ChallengeTwist::twists).field("label", &ChallengeTwist::label); }
