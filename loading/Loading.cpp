/*
 * Adds no fields of its own; the shared helper describes them.
 */
#include "loading/Loading.h"

DL_DESCRIBE(Loading, dl::Component) { describeTimedLoadingScreen(d); }
