/*
 * Turns a level's sky and weather settings into the frame's light, fog and sky colours, then draws
 * a gradient with clouds and a sun or moon disc behind the world. The programs, the grid and the
 * noise texture are made once by init, and draw depends on them. Each frame starts from cleared
 * choices, takes the offers of Sky and Weather, runs apply and then draws. What apply works out
 * goes partly into the FrameView and partly into members (cloud cover, daylight, cloud colours),
 * and draw reads both, so drawing without apply would mix two frames' looks.
 */
#include "engine/render/SkyPass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/GlUtil.h"
#include "platform/Rendering.h"

namespace dl::render {

namespace {

// The sky is a grid over the screen with its colours and cloud coordinates worked out per
// corner, drawn at the far plane so only the pixels nothing else covered pay for it.
const char* kSkyVs = R"(#version 330 core
layout(location = 0) in vec2 aNdc;
uniform mat4 uInvViewProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec2 uDrift;
uniform sampler2D uClouds;
uniform float uCover;
uniform vec3 uCloudLight;
uniform vec3 uCloudShade;
out vec3 vColor;
void main() {
    vec4 w = uInvViewProj * vec4(aNdc, 1.0, 1.0);
    vec3 dir = normalize(w.xyz / w.w);
    float h = dir.y;
    vec3 c = h > 0.0 ? mix(uHorizon, uZenith, pow(h, 0.55)) : uHorizon * (1.0 - min(0.25, -h));
    float s = max(dot(dir, uSunDir), 0.0);
    c += uSunColor * pow(s, 10.0) * 0.12;
    // Clouds lie on a plane overhead: further towards the horizon they shrink and thin out. They
    // are worked out per corner too: soft shapes, and no texture read per sky pixel.
    float up = max(h, 0.0);
    vec2 uv = dir.xz / (up + 0.12) * 0.22 + uDrift;
    float n = textureLod(uClouds, uv, 1.0).r;
    float a = smoothstep(1.0 - uCover - 0.12, 1.0 - uCover + 0.3, n) * smoothstep(0.0, 0.25, up);
    vec3 cloud = mix(uCloudShade, uCloudLight, clamp(n * 0.6 + s * 0.5, 0.0, 1.0));
    vColor = mix(c, cloud, a);
    gl_Position = vec4(aNdc, 1.0, 1.0);
}
)";

// The colour comes interpolated from the grid's corners, so a sky pixel costs no texture read or
// mathematics here.
const char* kSkyFs = R"(#version 330 core
in vec3 vColor;
out vec4 oColor;
void main() { oColor = vec4(vColor, 1.0); }
)";

// The numbers 0 to 5 give the corners (-1,-1), (1,-1), (1,1), (-1,-1), (1,1), (-1,1). With z equal
// to w the quad lies at depth 1, so nearer things already drawn hide it.
const char* kSunVs = R"(#version 330 core
uniform vec2 uCenter;
uniform vec2 uRadius;
out vec2 vUv;
void main() {
    // Two triangles from the vertex number: no buffer to update each frame.
    int i = gl_VertexID;
    vec2 c = vec2((i == 1 || i == 2 || i == 4) ? 1.0 : -1.0, (i == 2 || i == 4 || i == 5) ? 1.0 : -1.0);
    vUv = c;
    gl_Position = vec4(uCenter + c * uRadius, 1.0, 1.0);
}
)";

// The disc is solid up to a distance of 0.195 and fades out by 0.22. The halo around it falls to
// zero at 1, before the quad's corners, so no square outline shows when the result is added to the
// sky.
const char* kSunFs = R"(#version 330 core
in vec2 vUv;
uniform vec3 uSunColor;
out vec4 oColor;
void main() {
    float d = length(vUv);
    float a = clamp((0.22 - d) * 40.0, 0.0, 1.0) + 0.35 * pow(max(1.0 - d, 0.0), 3.0);
    oColor = vec4(uSunColor * a, 1.0);
}
)";

// Tiling value noise in a few octaves: soft cloud shapes in the red channel.
Pixels cloudNoise(int size) {
    // Unsigned arithmetic wraps on overflow, which the mixing relies on. The low 16 bits become a
    // value from 0 to 1, the same for the same arguments on each run; the octave is mixed in so
    // that the octaves don't share one pattern.
    auto hash = [](int x, int y, int o) {
        uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + static_cast<uint32_t>(o) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
    };
    // Alpha is filled with 255 here and stays so, as the loop writes just the three colour bytes.
    Pixels p{size, size, std::vector<uint8_t>(static_cast<size_t>(size) * size * 4, 255)};
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float v = 0, amp = 0.5f, total = 0;
            for (int o = 0; o < 4; ++o) {
                // The octaves have 4, 8, 16 and 32 cells a side; at size 128 these are 32, 16, 8
                // and 4 texels wide.
                int cells = 4 << o;
                float fx = static_cast<float>(x) * cells / size, fy = static_cast<float>(y) * cells / size;
                int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                float tx = fx - ix, ty = fy - iy;
                // Eases the blend so its slope is zero at both ends of a cell; plain linear
                // weights would leave visible creases along the cell borders.
                tx = tx * tx * (3 - 2 * tx);
                ty = ty * ty * (3 - 2 * ty);
                // Wrapping at the cell count is what makes the noise tile: at x = 127 of 128 the
                // first octave blends cell 3 with cell 4, which wraps to cell 0, the value the
                // left edge starts from.
                auto at = [&](int cx, int cy) { return hash(cx % cells, cy % cells, o); };
                float a = at(ix, iy) * (1 - tx) + at(ix + 1, iy) * tx;
                float b = at(ix, iy + 1) * (1 - tx) + at(ix + 1, iy + 1) * tx;
                v += amp * (a * (1 - ty) + b * ty);
                total += amp;
                amp *= 0.5f;
            }
            // The amplitudes sum to 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375, so dividing by the total
            // stretches the result back to the full 0 to 1.
            uint8_t c = static_cast<uint8_t>(std::clamp(v / total, 0.0f, 1.0f) * 255);
            size_t i = (static_cast<size_t>(y) * size + x) * 4;
            p.rgba[i] = p.rgba[i + 1] = p.rgba[i + 2] = c;
        }
    return p;
}

// Clamping the weight lets callers pass products and sums without checking that they stay within 0
// to 1.
Color mixc(Color a, Color b, float t) { return Color::lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }
// Multiplies the colour channels and keeps the alpha of the first argument.
Color mulc(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a}; }

// General 4×4 inverse (cofactors); the sky needs the view-projection's.
Mat4 inverse(const Mat4& m) {
    // The formula holds for row-major and column-major storage alike, because the inverse of a
    // transposed matrix is the transposed inverse.
    const float* a = m.m;
    Mat4 inv;
    float* o = inv.m;
    o[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    o[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    o[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    o[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    o[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    o[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    o[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    o[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    o[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    o[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    o[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    o[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    o[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    o[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    o[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    o[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first four elements, reusing the cofactors already stored in o[0], o[4],
    // o[8] and o[12].
    float det = a[0] * o[0] + a[1] * o[4] + a[2] * o[8] + a[3] * o[12];
    // With a determinant this close to zero the cofactors are returned undivided, which avoids
    // infinities. A common factor doesn't matter to the sky shader, since it divides by w.
    if (std::fabs(det) > 1e-20f)
        for (float& v : inv.m) v /= det;
    return inv;
}

// glUniform calls act on the program in use, so `p` must be current before this is called. Alpha
// is dropped.
void uniform3(GLuint p, const char* n, Color c) { glUniform3f(glGetUniformLocation(p, n), c.r, c.g, c.b); }

}  // namespace

// Depends on its arguments alone. The hour gives the sun's elevation, and from that come two
// weights, `day` and `low`, which steer the colour mixes below. `overcast` is used unclamped in
// several factors, so it has to be within 0 to 1, as apply makes it.
SkyLook skyLook(const Sky& sky, float overcast) {
    SkyLook l;
    // The second fmod brings negative times into range: -3 becomes 21, while 25 becomes 1.
    float hour = std::fmod(std::fmod(sky.timeOfDay, 24.0f) + 24.0f, 24.0f);
    // The sun rises at 6, stands highest (60°) at 12 and sets at 18.
    float elevation = std::sin((hour - 6.0f) / 12.0f * kPi) * 60.0f;
    // An elevation of -4° gives 0, the horizon 0.25 and 12° gives 1, so daylight outlasts the
    // sunset a little.
    float day = std::clamp((elevation + 4.0f) / 16.0f, 0.0f, 1.0f);   // 0 under the horizon, 1 from 12° up
    // This is 1 at or below the horizon and 0 from 25° up. At 7 o'clock the sun stands at about
    // 15.5°, which gives roughly 0.38.
    float low = 1.0f - std::clamp(elevation / 25.0f, 0.0f, 1.0f);     // the warm light of a low sun
    l.daylight = day;
    float az = sky.sunAzimuth * kDeg2Rad;
    // Kept at 6° or more, so in the twilight after sunset the light still comes from above the
    // ground.
    float el = std::max(elevation, 6.0f) * kDeg2Rad;
    // The comma joins both assignments under the one condition; as two statements, the half turn
    // would apply by day as well.
    if (day <= 0) el = 40 * kDeg2Rad, az += kPi;  // the moon, high on the other side
    // An azimuth of 0 points along +Z and 90° along +X.
    l.sunDir = Vec3{std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)}.normalized();
    float cloudy = std::clamp(std::max(sky.clouds, overcast), 0.0f, 1.0f);
    l.clouds = cloudy;
    Color noon{1.0f, 0.96f, 0.9f, 1}, dusk{1.0f, 0.58f, 0.32f, 1}, moon{0.22f, 0.27f, 0.42f, 1};
    Color sun = day > 0 ? mixc(noon, dusk, low) : moon;
    // A clear noon gives 1.1. Full overcast with no clouds of the sky's own cuts that to 0.44, and
    // with clouds at 1 too it is 0.33.
    float strength = (day > 0 ? 1.1f * (0.45f + 0.55f * day) : 1.0f) * (1.0f - 0.6f * overcast) * (1.0f - 0.25f * sky.clouds);
    l.sunColor = {sun.r * strength, sun.g * strength, sun.b * strength, 1};
    Color zDay{0.3f, 0.5f, 0.86f, 1}, zDusk{0.3f, 0.32f, 0.55f, 1}, zNight{0.02f, 0.04f, 0.1f, 1};
    Color hDay{0.74f, 0.82f, 0.92f, 1}, hDusk{0.98f, 0.62f, 0.42f, 1}, hNight{0.07f, 0.09f, 0.16f, 1};
    // The inner mix picks between day and dusk by the sun's height, and the outer one then fades
    // the result to night.
    Color z = mixc(zNight, mixc(zDay, zDusk, low), day);
    Color h = mixc(hNight, mixc(hDay, hDusk, low), day);
    // The overcast grey darkens with the daylight to a fifth of its value, or a cloudy night would
    // glow.
    Color grey{0.58f * (0.2f + 0.8f * day), 0.6f * (0.2f + 0.8f * day), 0.64f * (0.2f + 0.8f * day), 1};
    z = mixc(z, grey, cloudy * 0.75f);
    // Cloud and haze don't add up: the stronger one sets the weight, and 0.6 is the most it
    // reaches.
    h = mixc(h, mixc(grey, {0.8f, 0.8f, 0.82f, 1}, 0.5f * day), std::max(cloudy * 0.6f, sky.haze * 0.6f));
    l.zenith = mulc(z, sky.tint);
    l.horizon = mulc(h, sky.tint);
    l.cloudLight = mulc(mixc({0.25f, 0.27f, 0.35f, 1}, mixc({1, 1, 1, 1}, {1, 0.8f, 0.65f, 1}, low), day), sky.tint);
    // Starts from the lit colour, which already carries the tint. The weight runs from 0.45 to
    // 0.85, so heavier weather makes the undersides darker.
    l.cloudShade = mixc(l.cloudLight, {0.35f, 0.37f, 0.42f, 1}, 0.45f + 0.4f * overcast);
    // For example, a visibility of 650 with overcast and haze both at 0.5 gives 650 × 0.775 × 0.8
    // = 403. The floor of 60 applies before the factors, so the result can fall below it.
    l.fogEnd = std::max(sky.visibility, 60.0f) * (1.0f - 0.45f * overcast) * (1.0f - 0.4f * sky.haze);
    return l;
}

// Needs a current GL context. A program that fails to build ends it with false before any buffer
// or texture is made.
bool SkyPass::init() {
    skyProgram_ = compileProgram(kSkyVs, kSkyFs, "sky");
    sunProgram_ = compileProgram(kSunVs, kSunFs, "sun");
    if (!skyProgram_ || !sunProgram_) return false;
    const int gx = 64, gy = 40;
    std::vector<float> grid;
    std::vector<uint32_t> gi;
    // Both ends are included, giving 65 × 41 corners for 64 × 40 cells, spread from -1 to 1 over
    // the screen.
    for (int y = 0; y <= gy; ++y)
        for (int x = 0; x <= gx; ++x) grid.insert(grid.end(), {x * 2.0f / gx - 1, y * 2.0f / gy - 1});
    for (int y = 0; y < gy; ++y)
        for (int x = 0; x < gx; ++x) {
            uint32_t i0 = static_cast<uint32_t>(y * (gx + 1) + x);
            gi.insert(gi.end(), {i0, i0 + 1, i0 + gx + 2, i0, i0 + gx + 2, i0 + gx + 1});
        }
    gridIndices_ = static_cast<GLsizei>(gi.size());
    glGenVertexArrays(1, &gridVao_);
    glBindVertexArray(gridVao_);
    GLuint vbo = 0, ibo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(grid.size() * sizeof(float)), grid.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    // The vertex array records this binding, so it must be made while gridVao_ is bound; draw then
    // binds just the array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(gi.size() * sizeof(uint32_t)), gi.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    // Has no attributes, but a core profile context won't draw without a vertex array bound.
    glGenVertexArrays(1, &sunVao_);
    glBindVertexArray(0);
    cloudTex_ = uploadTexture(cloudNoise(128), true, true);
    return true;
}

// Keeps a pointer, so the Sky must outlive its use in this frame. Once one is held, later offers
// are ignored until beginFrame clears it.
void SkyPass::offer(const Sky& s) {
    if (!sky_ && groundMatches(s.whenMaterial, s.whenTexture)) sky_ = &s;
}

void SkyPass::offer(const Weather& w) {
    if (!weather_) weather_ = &w;
}

// With a Sky, its look replaces the sun and the light, background and fog setting arguments go
// unused. Without one, those arguments decide. Ambient and, on the second route, the sun's colour
// are scaled in place, so `v` needs fresh values each frame or they would darken again and again.
void SkyPass::apply(FrameView& v, bool haveLight, Color background, Color fogSetting, float drawDistance) {
    float overcast = weather_ ? std::clamp(weather_->overcast, 0.0f, 1.0f) : 0.0f;
    if (sky_) {
        SkyLook l = skyLook(*sky_, overcast);
        v.sunDir = l.sunDir;
        v.sunColor = l.sunColor;
        v.zenith = l.zenith;
        v.horizon = l.horizon;
        // The scene's ambient stays its own (the arena sets one); night and cloud only dim it.
        float dim = (0.35f + 0.65f * l.daylight) * (1.0f - 0.2f * overcast);
        v.ambient = {v.ambient.r * dim, v.ambient.g * dim, v.ambient.b * dim, 1};
        // Fog is complete no later than the draw distance, so things cut off there have already
        // faded out.
        v.fogEnd = std::min(drawDistance, l.fogEnd);
        clouds_ = l.clouds;
        daylight_ = l.daylight;
        cloudLight_ = l.cloudLight;
        cloudShade_ = l.cloudShade;
    } else {
        // With a light in the scene, the direction and colour already in `v` stay.
        if (!haveLight) {
            v.sunDir = Vec3{0.3f, 0.8f, 0.2f}.normalized();
            v.sunColor = {1, 0.96f, 0.9f, 1};
        }
        v.zenith = background;
        // Half fog, half background, then 30% towards white: channels of 0.5 and 0.3 give 0.4,
        // then 0.58.
        v.horizon = mixc(mixc(fogSetting, background, 0.5f), {1, 1, 1, 1}, 0.3f);
        v.fogEnd = drawDistance * (1.0f - 0.4f * overcast);
        clouds_ = overcast;
        daylight_ = 1;
        cloudLight_ = {1, 1, 1, 1};
        cloudShade_ = {0.6f, 0.62f, 0.68f, 1};
        if (overcast > 0) {
            Color grey{0.55f, 0.57f, 0.6f, 1};
            v.zenith = mixc(v.zenith, grey, overcast);
            v.horizon = mixc(v.horizon, grey, overcast * 0.7f);
            float dim = 1.0f - 0.5f * overcast;
            v.sunColor = {v.sunColor.r * dim, v.sunColor.g * dim, v.sunColor.b * dim, 1};
        }
    }
    // Fog takes the final horizon colour, so distant ground melts into the sky's lower edge; this
    // has to follow both branches.
    v.fog = v.horizon;
    v.fogStart = v.fogEnd * 0.2f;
}

// Meant to run after the opaque world, so covered pixels fail the depth test. Depth writes are
// still off on return, so a pass that writes depth has to turn them on itself.
void SkyPass::draw(const FrameView& v) {
    // Behind everything drawn so far: at the far plane, tested but not written.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // The sky ignores where the eye is: its rays come from a view turned the same way at the origin.
    Mat4 viewRot = v.view;
    // Clears the translation column.
    viewRot.at(0, 3) = viewRot.at(1, 3) = viewRot.at(2, 3) = 0;
    Mat4 vp = v.proj * viewRot;
    Mat4 inv = inverse(vp);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(glGetUniformLocation(skyProgram_, "uInvViewProj"), 1, GL_FALSE, inv.m);
    // Darkens the zenith for the drawn sky alone; `v` keeps its own value.
    Color zen{v.zenith.r * 0.85f, v.zenith.g * 0.85f, v.zenith.b * 0.85f, 1};
    uniform3(skyProgram_, "uZenith", zen);
    uniform3(skyProgram_, "uHorizon", v.horizon);
    glUniform3f(glGetUniformLocation(skyProgram_, "uSunDir"), v.sunDir.x, v.sunDir.y, v.sunDir.z);
    uniform3(skyProgram_, "uSunColor", v.sunColor);
    // The clouds drift slowly with the wind; the wrap keeps the numbers small on a long run.
    float drift = static_cast<float>(std::fmod(v.time * 0.004, 1.0));
    glUniform2f(glGetUniformLocation(skyProgram_, "uDrift"), drift, drift * 0.4f);
    glUniform1f(glGetUniformLocation(skyProgram_, "uCover"), clouds_);
    uniform3(skyProgram_, "uCloudLight", cloudLight_);
    uniform3(skyProgram_, "uCloudShade", cloudShade_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, cloudTex_);
    glUniform1i(glGetUniformLocation(skyProgram_, "uClouds"), 0);
    glBindVertexArray(gridVao_);
    glDrawElements(GL_TRIANGLES, gridIndices_, GL_UNSIGNED_INT, nullptr);

    // The sun's disc, hidden by heavy cloud: a small quad where its direction lands on screen.
    float clip[4];
    // As the view has no translation, the direction can be projected like a point one unit from
    // the eye. A w that isn't positive means it lies behind the camera, where the division would
    // mirror it onto the screen.
    vp.transform4(v.sunDir, clip);
    float show = (1.0f - clouds_ * 0.85f) * (daylight_ > 0 ? 1.0f : 0.5f);
    if (clip[3] > 0.01f && show > 0.05f) {
        float cx = clip[0] / clip[3], cy = clip[1] / clip[3];
        // Narrowed by the aspect so the disc is round: at 1600 × 900, rx is 0.22 × 0.5625, about
        // 0.124.
        float ry = 0.22f, rx = ry * static_cast<float>(v.height) / static_cast<float>(v.width);
        if (cx > -1 - rx && cx < 1 + rx && cy > -1 - ry && cy < 1 + ry) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE);
            glUseProgram(sunProgram_);
            // The moon gets a pale colour of its own, because the light it casts is far too dim
            // for a disc.
            Color c = daylight_ > 0 ? v.sunColor : Color{0.8f, 0.85f, 0.95f, 1};
            float k = 0.9f * show;
            glUniform3f(glGetUniformLocation(sunProgram_, "uSunColor"), c.r * k, c.g * k, c.b * k);
            glUniform2f(glGetUniformLocation(sunProgram_, "uCenter"), cx, cy);
            glUniform2f(glGetUniformLocation(sunProgram_, "uRadius"), rx, ry);
            glBindVertexArray(sunVao_);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            glDisable(GL_BLEND);
            // Puts back ordinary alpha blending for code that enables blending without choosing a
            // function.
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
    }
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
}

}  // namespace dl::render
