/*
 * Registers the list by name, so scene data can fill it.
 */
#include "game/FloatListHolder.h"

DL_DESCRIBE(FloatListHolder, dl::Component) { d.field("floatDataList", &FloatListHolder::floatDataList); }
