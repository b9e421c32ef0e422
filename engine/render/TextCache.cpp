/*
 * Rasterises strings on the CPU with SDL_ttf, uploads them as GL textures and keeps them under a
 * hash of the text and its layout arguments. A request goes from `get` through `keyOf` to a stored
 * entry or, on a miss, through `render` to a new texture stamped with the current frame.
 * `endFrame` advances that frame count and deletes textures whose stamp has grown old. `extent`
 * takes the same path through `render` but stops at the surface, so it makes no GL call. `init`
 * has to succeed first, because the font paths come from it.
 */
#include "engine/render/TextCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "engine/scene/SceneFile.h"
#include "platform/Debug.h"

namespace dl::render {

namespace {

const char* const kFontDirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/", "/usr/local/share/fonts/dejavu/"};

// Returns an empty string when no candidate exists. The error_code form of `exists` makes an
// unreadable folder count as absent instead of throwing.
std::string findFont(const char* file) {
    std::error_code ec;
    // A font shipped in assets/fonts wins, so a build can carry its own.
    auto own = assetPath(std::string("fonts/") + file);
    if (std::filesystem::exists(own, ec)) return own.string();
    for (const char* d : kFontDirs) {
        std::string p = std::string(d) + file;
        if (std::filesystem::exists(p, ec)) return p;
    }
    return {};
}

// Gives -1 for a character that is no hex digit, which `parseColor` takes as a malformed colour.
float hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<float>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<float>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<float>(c - 'A' + 10);
    return -1;
}

// Reads #RRGGBB, #RRGGBBAA or one of the names below, in lower case only. `out` is written only on
// success, so a caller's colour survives a bad tag.
bool parseColor(std::string_view v, Color& out) {
    static const std::pair<const char*, Color> kNamed[] = {
        {"white", {1, 1, 1}}, {"black", {0, 0, 0}}, {"red", {1, 0, 0}}, {"green", {0, 0.5f, 0}}, {"blue", {0, 0, 1}},
        {"yellow", {1, 0.92f, 0.016f}}, {"orange", {1, 0.65f, 0}}, {"grey", {0.5f, 0.5f, 0.5f}}, {"gray", {0.5f, 0.5f, 0.5f}}};
    // A quoted value loses its first and last character. A lone quote is handled apart because its
    // unsigned size minus 2 would wrap around; it becomes empty and matches nothing.
    if (!v.empty() && v[0] == '"') v = v.substr(1, v.size() >= 2 ? v.size() - 2 : 0);
    if (!v.empty() && v[0] == '#' && (v.size() == 7 || v.size() == 9)) {
        float c[4] = {1, 1, 1, 1};
        // Seven characters give three channels and nine give four, so alpha stays 1 unless it is
        // written out. #FF8000 gives 255/255 = 1, 128/255 = 0.502 and 0.
        for (size_t k = 0; 2 * k + 2 < v.size() && k < 4; ++k) {
            float hi = hexDigit(v[1 + 2 * k]), lo = hexDigit(v[2 + 2 * k]);
            if (hi < 0 || lo < 0) return false;
            c[k] = (hi * 16 + lo) / 255.0f;
        }
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    for (auto& [name, col] : kNamed)
        if (v == name) {
            out = col;
            return true;
        }
    return false;
}

// The box of the pixels that show (alpha above a trace), empty when none do.
void inkBox(SDL_Surface* surf, TextCache::Extent& e) {
    // One known format puts alpha in the fourth byte of a pixel on a little-endian machine,
    // whatever format the text came in. If the conversion fails, the ink box keeps its zeros.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0);
    if (!rgba) return;
    // The box starts inside out, so the first visible pixel sets all four sides and a blank
    // picture fails the test at the end. The far sides are exclusive: a single pixel at (5, 2)
    // gives 5, 2, 6, 3.
    int x0 = rgba->w, y0 = rgba->h, x1 = 0, y1 = 0;
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x)
            if (row[4 * x + 3] > 8) {
                x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
                y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
            }
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    if (x1 > x0 && y1 > y0) e.inkX0 = x0, e.inkY0 = y0, e.inkX1 = x1, e.inkY1 = y1;
}

}  // namespace

// Bold and colour hold for the whole text, wherever their tags stand or close. An unknown tag, or
// a '<' with no '>' after it, stays as written: "a<b>c</b> <3" gives "ac <3" in bold.
RichText parseRichText(std::string_view t) {
    RichText r;
    r.plain.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        if (t[i] == '<') {
            size_t end = t.find('>', i);
            if (end != std::string_view::npos) {
                std::string_view tag = t.substr(i + 1, end - i - 1);
                bool known = true;
                if (tag == "b") r.bold = true;
                else if (tag.rfind("color=", 0) == 0) {
                    Color c;
                    // The first colour that parses wins. One that does not parse is still removed
                    // from the text and leaves the place open for a later tag.
                    if (!r.hasColor && parseColor(tag.substr(6), c)) r.hasColor = true, r.color = c;
                } else if (tag == "/b" || tag == "/color" || tag == "i" || tag == "/i" || tag == "/size" || tag.rfind("size=", 0) == 0) {
                } else {
                    known = false;
                }
                if (known) {
                    i = end + 1;
                    continue;
                }
            }
        }
        r.plain.push_back(t[i]);
        ++i;
    }
    return r;
}

// The GL context has to be current here if any texture was made. Fonts are closed before TTF_Quit,
// which runs only when TTF_Init succeeded.
TextCache::~TextCache() {
    for (auto& [k, e] : entries_)
        if (e.r.texture) glDeleteTextures(1, &e.r.texture);
    for (auto& [k, f] : fonts_)
        if (f) TTF_CloseFont(f);
    if (ready_) TTF_Quit();
}

bool TextCache::init() {
    if (TTF_Init() != 0) {
        Debug::error(std::string("Text cannot be drawn: ") + TTF_GetError());
        return false;
    }
    // Set before the fonts are looked for, so the destructor balances TTF_Init even when this
    // returns false for want of a font.
    ready_ = true;
    regularPath_ = findFont("DejaVuSans.ttf");
    boldPath_ = findFont("DejaVuSans-Bold.ttf");
    // Without the bold face, bold text is drawn in the regular one rather than not at all.
    if (boldPath_.empty()) boldPath_ = regularPath_;
    if (regularPath_.empty()) {
        Debug::error("Text cannot be drawn: DejaVuSans.ttf was not found (install fonts-dejavu-core)");
        return false;
    }
    return true;
}

// Size and weight share one key: 16 regular is 32, 16 bold is 33. A failed open is stored as null
// too, so the error is logged once per key and not every frame.
TTF_Font* TextCache::font(int px, bool bold) {
    int key = px * 2 + (bold ? 1 : 0);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    TTF_Font* f = ready_ ? TTF_OpenFont((bold ? boldPath_ : regularPath_).c_str(), px) : nullptr;
    if (!f && ready_) Debug::error(std::string("Font could not be opened: ") + TTF_GetError());
    fonts_[key] = f;
    return f;
}

// Different arguments can fold to the same value, so a match on this key proves nothing until the
// caller has compared the stored text and arguments.
uint64_t TextCache::keyOf(std::string_view text, int px, bool bold, int wrap, int align) {
    uint64_t h = std::hash<std::string_view>{}(text);
    return h ^ (static_cast<uint64_t>(px) << 1) ^ (static_cast<uint64_t>(wrap) << 12) ^ (static_cast<uint64_t>(align) << 40) ^
           (bold ? 1ull << 63 : 0);
}

// The caller owns the surface and frees it. The alignment is a setting of the shared font, so it
// is set again before every wrapped rendering.
SDL_Surface* TextCache::render(const std::string& s, int px, bool bold, int wrap, int align) {
    TTF_Font* f = font(px, bold);
    if (!f) return nullptr;
    SDL_Color white{255, 255, 255, 255};
    if (wrap > 0) {
        TTF_SetFontWrappedAlign(f, align == 1 ? TTF_WRAPPED_ALIGN_CENTER : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT : TTF_WRAPPED_ALIGN_LEFT);
        return TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), white, static_cast<Uint32>(wrap));
    }
    return TTF_RenderUTF8_Blended(f, s.c_str(), white);
}

// The pointer leads into the cache: it holds until `endFrame` drops the entry or a colliding key
// replaces it, so use it within the frame.
const TextCache::Rendered* TextCache::get(std::string_view text, int px, bool bold, int wrap, int align) {
    if (text.empty() || !ready_) return nullptr;
    // Clamped before the key is made, so sizes 1 and 4 share one entry.
    px = std::clamp(px, 4, 400);
    uint64_t h = keyOf(text, px, bold, wrap, align);
    auto it = entries_.find(h);
    if (it != entries_.end() && it->second.text == text && it->second.px == px && it->second.wrap == wrap &&
        it->second.align == align && it->second.bold == bold) {
        it->second.lastUsed = frame_;
        // A text that failed to render stays cached without a texture, so it is not tried again
        // each frame while it is still asked for.
        return it->second.r.texture ? &it->second.r : nullptr;
    }
    if (!font(px, bold)) return nullptr;
    std::string s(text);
    SDL_Surface* surf = render(s, px, bold, wrap, align);
    Entry e{s, px, wrap, align, bold, {}, frame_};
    if (surf) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(surf);
        if (rgba) {
            GLuint t = 0;
            glGenTextures(1, &t);
            glBindTexture(GL_TEXTURE_2D, t);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // Rows may be padded, so GL is told their true length in pixels. It is set back to 0
            // below because the setting belongs to the context and would skew later uploads.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            // There are no mipmaps, and GL's default minifying filter would treat the texture as
            // incomplete without them.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            e.r = {t, rgba->w, rgba->h};
            SDL_FreeSurface(rgba);
        }
    }
    // Another text held this key; its texture has to go before the entry is overwritten, or its
    // handle would be lost.
    if (it != entries_.end()) {
        if (it->second.r.texture) glDeleteTextures(1, &it->second.r.texture);
        it->second = std::move(e);
    } else {
        it = entries_.emplace(h, std::move(e)).first;
    }
    return it->second.r.texture ? &it->second.r : nullptr;
}

int TextCache::measure(std::string_view text, int px, bool bold) {
    TTF_Font* f = font(std::clamp(px, 4, 400), bold);
    if (!f || text.empty()) return 0;
    int w = 0, h = 0;
    std::string s(text);
    TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return w;
}

// Renders the whole text once to read its size. A failed rendering is remembered as zeros.
TextCache::Extent TextCache::extent(std::string_view text, int px, bool bold, int wrap, int align) {
    if (text.empty() || !ready_) return {};
    px = std::clamp(px, 4, 400);
    uint64_t h = keyOf(text, px, bold, wrap, align);
    auto it = extents_.find(h);
    if (it != extents_.end() && it->second.text == text && it->second.px == px && it->second.wrap == wrap && it->second.align == align &&
        it->second.bold == bold)
        return it->second.e;
    std::string s(text);
    Extent e;
    if (SDL_Surface* surf = render(s, px, bold, wrap, align)) {
        e.width = surf->w;
        e.height = surf->h;
        inkBox(surf, e);
        SDL_FreeSurface(surf);
    }
    // Sizes are small; a changing clock text must not grow this for ever.
    if (extents_.size() > 4096) extents_.clear();
    extents_[h] = {std::move(s), px, wrap, align, bold, e};
    return e;
}

void TextCache::endFrame() {
    ++frame_;
    // Half a second unused: a clock's text of a moment ago, which never comes back (each frame's
    // new one kept for seconds took a dozen megabytes of the driver's memory); a label that shows
    // again after that is drawn again at the cost of one text rendering.
    if (frame_ % 10 != 0) return;
    // The sweep runs every tenth frame, so a text last drawn in frame 100 is 30 frames old at 130
    // and stays, then goes at 140.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (frame_ - it->second.lastUsed > 30) {
            if (it->second.r.texture) glDeleteTextures(1, &it->second.r.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace dl::render
