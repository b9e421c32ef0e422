// The sky pass: works out the frame's sun, sky colours and fog from the level's Sky (time of day,
// clouds, haze, how far one sees) and any active Weather, then draws the sky behind everything:
// a gradient from horizon to zenith, drifting clouds lit from the sun's side, and the sun's disc.
// Without a Sky the camera's background is the zenith and the scene's fog colour the horizon.
#pragma once
#include <epoxy/gl.h>

#include "engine/render/FrameView.h"

namespace dl {
class Sky;
class Weather;
}  // namespace dl

namespace dl::render {

struct SkyLook {
    Vec3 sunDir;      // towards the sun (the moon at night)
    Color sunColor;   // what it shines with, intensity folded in
    Color zenith, horizon, cloudLight, cloudShade;
    float daylight = 1;  // 0 at night to 1 by day
    float clouds = 0;
    float fogEnd = 650;
};

// The look of a sky at its time of day and weather; `overcast` is the active weather's (0 without).
SkyLook skyLook(const Sky& sky, float overcast);

class SkyPass {
public:
    bool init();
    void beginFrame() { sky_ = nullptr; weather_ = nullptr; }
    // The first Sky whose ground condition holds, the first Weather met.
    void offer(const Sky& s);
    void offer(const Weather& w);
    const Weather* weather() const { return weather_; }
    const Sky* sky() const { return sky_; }
    // Sets the frame's sun, ambient, fog and sky colours in `v`. `lightSun` is the scene's first
    // directional light when there is one (it keeps its direction and colour without a Sky).
    void apply(FrameView& v, bool haveLight, Color background, Color fogSetting, float drawDistance);
    void draw(const FrameView& v);
    float clouds() const { return clouds_; }

private:
    GLuint skyProgram_ = 0, sunProgram_ = 0, gridVao_ = 0, sunVao_ = 0, cloudTex_ = 0;
    GLsizei gridIndices_ = 0;
    const Sky* sky_ = nullptr;
    const Weather* weather_ = nullptr;
    float clouds_ = 0, daylight_ = 1;
    Color cloudLight_{1, 1, 1, 1}, cloudShade_{0.7f, 0.72f, 0.78f, 1};
};

}  // namespace dl::render
