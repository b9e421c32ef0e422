/*
 * Computes surfaces from formulas: a hashed grid of values is blended into noise, noise is summed
 * in octaves or used to scatter points, and shade turns these into the colour of one point on a
 * unit square. textureKind chooses the formula from a name and proceduralTexture runs it once per
 * texel. layerLook works the other way, splitting finished pixels into a brightness pattern and
 * two end colours. Nothing is kept between calls and the seeds are constants, so the same kind and
 * size give the same pixels.
 */
#include "engine/render/ProceduralTextures.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace dl::render {

namespace {

// The arithmetic is unsigned so that overflow wraps instead of being undefined; the shifts carry
// high bits down into the low 16 that lattice keeps.
uint32_t hash2(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// A repeatable value from 0 to 1 for one grid corner. % keeps the sign, so the period is added and
// the remainder taken again: with period 4, x = -1 gives 3 and x = 4 gives 0, which joins the far
// edge to the near one. The period must not be 0.
float lattice(int x, int y, int period, uint32_t seed) {
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    return static_cast<float>(hash2(x, y, seed) & 0xFFFF) / 65535.0f;
}

// Value noise that repeats every `period` cells, smoothly interpolated.
float noise(float u, float v, int period, uint32_t seed) {
    float x = u * period, y = v * period;
    int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // Smoothstep weights level the slope at the grid lines, so cell borders do not show as
    // creases: 0.25 becomes 0.0625 * 2.5 = 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = lattice(x0, y0, period, seed), b = lattice(x0 + 1, y0, period, seed);
    float c = lattice(x0, y0 + 1, period, seed), d = lattice(x0 + 1, y0 + 1, period, seed);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Each octave has twice the frequency and half the strength of the one before. Dividing by the
// summed strengths (0.9375 for 4 octaves) keeps the result within 0 to 1; with no octaves it would
// divide 0 by 0.
float fbm(float u, float v, int basePeriod, int octaves, uint32_t seed) {
    float sum = 0, amp = 0.5f, norm = 0;
    int p = basePeriod;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(u, v, p, seed + static_cast<uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5f;
        p *= 2;
    }
    return sum / norm;
}

// Distance to the nearest of a tiled scatter of points: cells of stones and pebbles.
float cells(float u, float v, int period, uint32_t seed) {
    float x = u * period, y = v * period;
    int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    float best = 9;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            int gx = cx + i, gy = cy + j;
            // The position uses the unwrapped cell while lattice wraps it for the jitter, so cell
            // -1 repeats the last cell's point one tile to the left and distances carry on across
            // the edge.
            float px = gx + lattice(gx, gy, period, seed), py = gy + lattice(gx, gy, period, seed + 7);
            best = std::min(best, std::hypot(x - px, y - py));
        }
    return best;
}

struct Col {
    float r, g, b;
};
Col mix(Col a, Col b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Col scale(Col a, float s) { return {a.r * s, a.g * s, a.b * s}; }

// Sine waves make whole numbers of turns across the square so that they meet at its edges, and
// noise added to the phase bends them. A result may pass 1, as snow's blue can at 1.0 * 1.02; the
// caller clamps it.
Col shade(TextureKind k, float u, float v) {
    switch (k) {
        case TextureKind::Water: {
            float n = fbm(u, v, 4, 4, 11);
            float ripple = 0.5f + 0.5f * std::sin((u * 6 + n * 3) * 2 * 3.14159265f);
            return mix({0.12f, 0.36f, 0.55f}, {0.3f, 0.58f, 0.75f}, 0.6f * n + 0.25f * ripple);
        }
        case TextureKind::Grass: {
            float n = fbm(u, v, 4, 5, 21), blades = noise(u, v, 128, 22);
            return scale(mix({0.22f, 0.42f, 0.13f}, {0.42f, 0.62f, 0.22f}, n), 0.85f + 0.3f * blades);
        }
        case TextureKind::RockGrass: {
            float stones = cells(u, v, 10, 31), n = fbm(u, v, 4, 4, 32);
            Col grass = scale(mix({0.25f, 0.42f, 0.16f}, {0.4f, 0.55f, 0.24f}, n), 0.9f + 0.2f * noise(u, v, 96, 33));
            Col rock = scale({0.5f, 0.49f, 0.46f}, 0.8f + 0.4f * fbm(u, v, 16, 3, 34));
            // Distance from a stone's centre picks the surface: rock up to 0.3 of a cell, grass
            // from 0.55, a blend between. At 0.4 the grass weight is 0.1 * 4 = 0.4.
            return mix(rock, grass, std::clamp((stones - 0.3f) * 4, 0.0f, 1.0f));
        }
        case TextureKind::Rock: {
            float n = fbm(u, v, 4, 5, 41), crack = cells(u, v, 6, 42);
            return scale(mix({0.38f, 0.37f, 0.35f}, {0.6f, 0.58f, 0.55f}, n), 0.7f + 0.3f * std::min(1.0f, crack * 3));
        }
        case TextureKind::Ground: {
            float n = fbm(u, v, 4, 5, 51), peb = cells(u, v, 24, 52);
            Col dirt = mix({0.42f, 0.3f, 0.19f}, {0.6f, 0.46f, 0.3f}, n);
            // Pebbles are bright spots 0.18 of a cell in radius, about 2 texels when 24 cells span
            // 256.
            return peb < 0.18f ? scale(dirt, 1.25f) : scale(dirt, 0.9f + 0.2f * noise(u, v, 64, 53));
        }
        case TextureKind::Mud: {
            float n = fbm(u, v, 4, 4, 61);
            return mix({0.22f, 0.15f, 0.09f}, {0.36f, 0.26f, 0.16f}, n);
        }
        case TextureKind::Sand: {
            float n = fbm(u, v, 4, 4, 71), dune = 0.5f + 0.5f * std::sin((v * 5 + n) * 2 * 3.14159265f);
            return scale(mix({0.78f, 0.66f, 0.43f}, {0.9f, 0.8f, 0.58f}, n), 0.92f + 0.08f * dune + 0.08f * noise(u, v, 128, 72));
        }
        case TextureKind::Snow: {
            // Wind ripples, blue hollows and a fine grain: snow that holds the light, not paper.
            float n = fbm(u, v, 4, 5, 81);
            float ripple = 0.5f + 0.5f * std::sin((u * 9 + v * 3 + n * 2.5f) * 2 * 3.14159265f);
            float grain = noise(u, v, 128, 82);
            // Widens the contrast: noise below about 0.115 is fully blue and above 0.885 fully
            // white.
            Col c = mix({0.72f, 0.78f, 0.9f}, {0.97f, 0.98f, 1.0f}, std::clamp(n * 1.3f - 0.15f, 0.0f, 1.0f));
            return scale(c, 0.92f + 0.05f * ripple + 0.05f * grain);
        }
        case TextureKind::Wood: {
            float plank = std::floor(u * 4);
            // Each of the four planks reads the noise at its own offset, so the grain breaks at
            // the joints.
            float grain = fbm(u * 0.25f + plank * 0.37f, v, 8, 4, 91);
            float line = 0.5f + 0.5f * std::sin((v * 24 + grain * 6) * 3.14159265f);
            // Darkens the outer 3% on both sides of a plank: 2 of its 64 texels per side at size
            // 256.
            float edge = std::fabs(u * 4 - plank - 0.5f) > 0.47f ? 0.55f : 1.0f;
            return scale(mix({0.45f, 0.3f, 0.16f}, {0.66f, 0.48f, 0.28f}, 0.5f * grain + 0.3f * line), edge);
        }
        case TextureKind::Concrete: {
            float n = fbm(u, v, 8, 4, 101), speck = noise(u, v, 128, 102);
            return scale(mix({0.5f, 0.5f, 0.5f}, {0.66f, 0.65f, 0.63f}, n), 0.9f + 0.15f * speck);
        }
        case TextureKind::Metal: {
            // u crosses 6.4 noise cells where v crosses 128, which draws the values out into long
            // thin streaks.
            float brush = noise(u * 0.05f, v, 128, 111);
            return scale({0.62f, 0.64f, 0.67f}, 0.85f + 0.2f * brush);
        }
        case TextureKind::Checker: {
            bool white = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 == 0;
            return white ? Col{0.95f, 0.95f, 0.95f} : Col{0.08f, 0.08f, 0.08f};
        }
        case TextureKind::Plain:
        default: {
            float n = fbm(u, v, 8, 3, 121);
            return scale({1, 1, 1}, 0.9f + 0.1f * n);
        }
    }
}

}  // namespace

// The first match wins, so the order matters: rockgrass must be tested before grass and rock, both
// of which it contains, and "sandstone" gives Rock because stone comes before sand.
TextureKind textureKind(std::string_view name) {
    std::string s(name);
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto has = [&](const char* w) { return s.find(w) != std::string::npos; };
    if (has("water")) return TextureKind::Water;
    if (has("rockgrass") || has("rock_grass")) return TextureKind::RockGrass;
    if (has("grass") || has("green")) return TextureKind::Grass;
    if (has("rock") || has("stone")) return TextureKind::Rock;
    if (has("mud")) return TextureKind::Mud;
    if (has("sand") || has("desert")) return TextureKind::Sand;
    if (has("snow") || has("ice")) return TextureKind::Snow;
    if (has("ground") || has("dirt") || has("earth")) return TextureKind::Ground;
    if (has("wood") || has("plank")) return TextureKind::Wood;
    if (has("concrete") || has("asphalt") || has("road")) return TextureKind::Concrete;
    if (has("metal") || has("steel")) return TextureKind::Metal;
    if (has("checker") || has("finish")) return TextureKind::Checker;
    return TextureKind::Plain;
}

Pixels proceduralTexture(TextureKind kind, int size) {
    Pixels p;
    p.width = p.height = size;
    p.rgba.resize(static_cast<size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sampling at texel centres keeps u and v strictly inside 0 to 1, so the two edges of
            // a repeating tile are not the same sample drawn twice.
            Col c = shade(kind, (x + 0.5f) / size, (y + 0.5f) / size);
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * size + x) * 4];
            px[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            px[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            px[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            px[3] = 255;
        }
    return p;
}

// Takes two passes, because the brightness range must be known before a texel can be scaled to it.
// Missing or short pixel data returns a flat 128 pattern with the default colours. size must be
// positive, since the percentiles index the sorted samples.
LayerLook layerLook(const Pixels& p, int size) {
    LayerLook look;
    look.size = size;
    look.pattern.assign(static_cast<size_t>(size) * size, 128);
    if (p.width <= 0 || p.height <= 0 || p.rgba.size() < static_cast<size_t>(p.width) * p.height * 4) return look;
    // Nearest texel of the source for each pattern texel, so any picture size fits.
    std::vector<float> lum(look.pattern.size());
    // Multiplying before dividing keeps the index in range: from 64 texels to 256, x = 255 reads
    // column 255 * 64 / 256 = 63, the last.
    auto src = [&](int x, int y) { return &p.rgba[(static_cast<size_t>(y * p.height / size) * p.width + static_cast<size_t>(x * p.width / size)) * 4]; };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint8_t* c = src(x, y);
            lum[static_cast<size_t>(y) * size + x] = 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
        }
    // The 2nd and 98th percentiles bound the pattern, so a few stray texels do not flatten it.
    std::vector<float> sorted = lum;
    std::sort(sorted.begin(), sorted.end());
    // At size 256 these are entries 1310 and 64225 of 65536.
    float lo = sorted[sorted.size() / 50], hi = sorted[sorted.size() - 1 - sorted.size() / 50];
    // The minimum of 1 avoids dividing by zero when the samples share one brightness.
    float span = std::max(hi - lo, 1.0f);
    double dark[3] = {0, 0, 0}, light[3] = {0, 0, 0};
    double wd = 0, wl = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            size_t i = static_cast<size_t>(y) * size + x;
            float t = std::clamp((lum[i] - lo) / span, 0.0f, 1.0f);
            look.pattern[i] = static_cast<uint8_t>(t * 255 + 0.5f);
            const uint8_t* c = src(x, y);
            // Each texel adds to the dark and light ends as far as it sits towards them.
            for (int k = 0; k < 3; ++k) {
                dark[k] += (1 - t) * c[k];
                light[k] += t * c[k];
            }
            wd += 1 - t;
            wl += t;
        }
    auto colour = [](const double* sum, double w) {
        if (w <= 0) return Color{0.5f, 0.5f, 0.5f, 1};
        return Color{static_cast<float>(sum[0] / w / 255), static_cast<float>(sum[1] / w / 255), static_cast<float>(sum[2] / w / 255), 1};
    };
    Color meanDark = colour(dark, wd), meanLight = colour(light, wl);
    // Weighted means pull both ends towards the middle; push them back out to the pattern's range.
    look.dark = Color::lerp(meanLight, meanDark, 1.6f);
    // Both pushes start from the means, not from the look.dark just set, so they are equal: means
    // of 0.33 and 0.67 move to about 0.13 and 0.87.
    look.light = Color::lerp(meanDark, meanLight, 1.6f);
    auto clampC = [](Color c) { return Color{std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f), 1}; };
    // The push can carry a channel outside 0 to 1.
    look.dark = clampC(look.dark);
    look.light = clampC(look.light);
    return look;
}

// The buffer starts as opaque white, which already is the square; the loop only lowers alpha in
// the left half, so the dot stays white out to its rim.
Pixels particleAtlas(int size) {
    Pixels p;
    p.width = size * 2;
    p.height = size;
    p.rgba.assign(static_cast<size_t>(p.width) * p.height * 4, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
            float d = std::sqrt(dx * dx + dy * dy);
            float a = std::clamp(1 - d, 0.0f, 1.0f);
            // Squaring softens the falloff: halfway out alpha is 0.25 * 255, stored as 63, and the
            // corners, beyond distance 1, get 0.
            p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + 3] = static_cast<uint8_t>(a * a * 255);
        }
    return p;
}

}  // namespace dl::render
