// Text drawn by SDL2_ttf with DejaVu Sans, kept as textures until it has not been drawn for half
// a second, so a label that stays the same costs one texture bind a frame. Texts are rendered white
// and tinted when drawn. Rich text keeps its words and takes <b> and the first <color=...> tag;
// other tags are dropped. `extent` gives the size of the same picture without a GPU, for tools
// that check where texts land (it needs only init()).
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Math.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;

namespace dl::render {

struct RichText {
    std::string plain;
    bool bold = false;
    bool hasColor = false;
    Color color;
};
RichText parseRichText(std::string_view text);

class TextCache {
public:
    ~TextCache();
    // False with a log line when no font can be opened.
    bool init();
    struct Rendered {
        GLuint texture = 0;
        int width = 0, height = 0;
    };
    // The text at a pixel size, wrapped at `wrapWidth` pixels (0: never), its lines aligned
    // 0 left, 1 centre, 2 right. Null for an empty text or when rendering fails.
    const Rendered* get(std::string_view text, int pixelSize, bool bold, int wrapWidth, int align);
    // Width in pixels of a text on one line.
    int measure(std::string_view text, int pixelSize, bool bold);
    // Width and height in pixels of what `get` makes of the same arguments, rendered on the CPU
    // alone, and the box its letters' pixels take in it (a centred or wrapped text's picture is
    // wider than its words); all 0 where `get` gives null.
    struct Extent {
        int width = 0, height = 0;
        int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;
    };
    Extent extent(std::string_view text, int pixelSize, bool bold, int wrapWidth, int align);
    // Drops what has not been asked for in the last half second of frames.
    void endFrame();
    size_t size() const { return entries_.size(); }

private:
    TTF_Font* font(int px, bool bold);
    // The one rendering both `get` and `extent` use, so their sizes cannot differ.
    SDL_Surface* render(const std::string& text, int px, bool bold, int wrap, int align);
    static uint64_t keyOf(std::string_view text, int px, bool bold, int wrap, int align);
    struct Entry {
        std::string text;
        int px, wrap, align;
        bool bold;
        Rendered r;
        int64_t lastUsed;
    };
    std::unordered_map<uint64_t, Entry> entries_;
    struct Measured {
        std::string text;
        int px, wrap, align;
        bool bold;
        Extent e;
    };
    std::unordered_map<uint64_t, Measured> extents_;
    std::unordered_map<int, TTF_Font*> fonts_;
    std::string regularPath_, boldPath_;
    int64_t frame_ = 0;
    bool ready_ = false;
};

}  // namespace dl::render
