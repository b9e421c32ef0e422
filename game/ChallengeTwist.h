// What makes a challenge level harder than its line (night, mud, rain, the chaser), told to the
// rider on the task panel. It sits on the level's own object, so only the level being played
// starts and writes its words; the other modes leave the line empty.
#pragma once
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/UI.h"

class ChallengeTwist : public dl::Component {
    DL_COMPONENT(ChallengeTwist)
public:
    std::string text;                 // what the rider is told, e.g. "Night: the challenge lamp ..."
    std::vector<std::string> twists;  // what the level holds: "night", "mud", "rain", "chaser"
    dl::Ref<dl::Text> label;   // the task panel's twist line
    void start() override;
};
