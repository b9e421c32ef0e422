// A recorded ride written as a scenario script: the store as the ride began, the same level and
// seed, the recorded controls a run of equal frames at a time with the clicks and resets between
// them, then expectations on the recorded result. A player's bad ride becomes a headless test
// that fails the same way.
#pragma once
#include <string>

#include "game/ReplayFile.h"

namespace dl::script {

// The script's text; `source` names the replay in its first comment.
std::string rideScript(const replay::Ride& ride, const std::string& source);

}  // namespace dl::script
