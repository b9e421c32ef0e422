// A ride fed from a script, as a recorded ride is fed back: the bike's controls and the keys held
// put on at the start of each frame the script holds them, and the clicks a bot makes inside a
// frame made in this component's update, which runs where the bot's ran. Installed before the
// level loads, so its place in the update order is the one a replay's player has.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/UI.h"

namespace dl {
class Engine;
class InputState;
}

namespace dl::script {

struct HeldControls {
    float throttle = 0;
    float steer = 0;
    bool brake = false;
    bool nitro = false;
    uint64_t keys = 0;  // one bit a key, as the input state counts them
};

// What a ride does beside holding controls: click a button (by its object path), reset the bike
// where it lies, or take it back to the track.
struct RideAct {
    enum class Kind { Click, Reset, BackToTrack } kind = Kind::Click;
    std::string path;
};

// The first button whose object path from its root ("Canvas/Panel/Button") matches: an active one
// first, as a player sees them, else an inactive one.
Button* findButtonByPath(Engine& engine, const std::string& path);

class ScriptRideFeed : public Component {
    DL_COMPONENT(ScriptRideFeed)
public:
    // On its own object that survives scene loads, hooked to the frame's start; once a run.
    static ScriptRideFeed* install(Engine& engine);
    static ScriptRideFeed* active() { return active_; }

    // The controls for the next frame only: the script sets them before every frame it holds.
    void holdNextFrame(const HeldControls& c) { controls_ = c, armed_ = true; }
    void queueInFrame(RideAct a) { queued_.push_back(std::move(a)); }
    // Why the last frame's queued clicks could not all be made; empty when they were.
    std::string takeFailure();

    void update() override;
    void onDestroy() override;

private:
    static void onFrameStart(void* self, InputState& in);
    static inline ScriptRideFeed* active_ = nullptr;
    Engine* engine_ = nullptr;
    HeldControls controls_;
    bool armed_ = false;
    std::vector<RideAct> queued_;
    std::string failure_;
};

// Does it now; false with the reason.
bool act(Engine& engine, const RideAct& a, std::string& why);

}  // namespace dl::script
