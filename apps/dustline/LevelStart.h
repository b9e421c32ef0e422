// Starting the game on a chosen level (--mode, --level, --ground): the race scene loaded with the
// level handed over through the preference store as the menu hands it over, and, headless with
// --autoplay, the bot riding it to its end with the result printed: the ranking of a race, the time
// ridden in the other modes, with the time left of a stunt level and the ground's best in the arena.
#pragma once
#include <iosfwd>
#include <string>

#include "apps/dustline/Options.h"
#include "content/GameApp.h"

namespace dl {

// Loads level `o.level` of mode `o.mode` at once. False, with "there is no stunt level 11 (the game
// has 10)" in `message`, when the mode's catalogue has no such level; the race scene's own log line
// about it is kept out of standard error, so the refusal is one line.
bool startLevel(Engine& engine, const Options& o, std::string& message);

// The headless ride: 0 when the level was completed, 1 when it was lost or did not end, 2 when
// there is no such level.
int runAutoplayLevel(Engine& engine, const Options& o, std::ostream& out, std::ostream& err);

}  // namespace dl
