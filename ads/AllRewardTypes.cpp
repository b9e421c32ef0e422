/*
 * Registers the component's one field, myPlacement, and adds no behaviour.
 */
#include "ads/AllRewardTypes.h"

DL_DESCRIBE(AllRewardTypes, dl::Component) { d.field("myPlacement", &AllRewardTypes::myPlacement); }
