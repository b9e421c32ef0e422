// Owns every running tween; stepped once a frame after the routines.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Tween.h"

namespace dl {

struct TweenData;

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    // Advances scaled tweens by dt and unscaled ones by unscaledDt.
    void update(float dt, float unscaledDt);
    TweenData* find(uint64_t id);
    TweenHandle add(std::unique_ptr<TweenData> t);
    size_t activeCount() const;
    void killAll(bool complete);

private:
    void advance(TweenData& t, float dt);
    // Drops killed and completed tweens; only when no pass or killAll is running, so indices stay valid.
    void compact();

    std::vector<std::unique_ptr<TweenData>> tweens_;  // in id order
    std::vector<std::unique_ptr<TweenData>> dead_;     // reused buffer for compact()
    uint64_t nextId_ = 1;
    int busy_ = 0;
};

}  // namespace dl
