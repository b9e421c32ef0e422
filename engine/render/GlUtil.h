// Small OpenGL helpers shared by the scene and UI passes: shader programs, texture upload, and the
// texture cache that turns a name into a picture file from assets/ or a texture of our own.
#pragma once
#include <epoxy/gl.h>

#include <string>
#include <unordered_map>

#include "engine/render/ProceduralTextures.h"

namespace dl::render {

// Compiles and links; on failure logs the compiler's message and returns 0.
GLuint compileProgram(const char* vertexSrc, const char* fragmentSrc, const char* name);

// Uploads RGBA pixels (rows from the top); `repeat` tiles, `mipmaps` for minified surfaces.
GLuint uploadTexture(const Pixels& p, bool repeat, bool mipmaps);

// Reads a PNG or JPEG file into pixels; false when it is missing or unreadable.
bool loadImageFile(const std::string& path, Pixels& out);

class TextureCache {
public:
    ~TextureCache();
    // A surface texture: the file assets/<name> when there is one, else our own of the name's kind.
    GLuint surface(const std::string& name);
    // A UI picture: assets/<name>, assets/ui/<name> or assets/ui/<name>.png; 0 when none exists
    // (the UI then draws a rounded rectangle). Its size in pixels goes to w and h.
    GLuint sprite(const std::string& name, int* w = nullptr, int* h = nullptr);
    // A picture file (absolute, or relative to assets/), read once and kept; 0 when it is missing
    // or unreadable, which is logged the first time it is asked for.
    GLuint picture(const std::string& path, int* w = nullptr, int* h = nullptr);
    GLuint white();
    GLuint particles();

private:
    struct Entry {
        GLuint tex = 0;
        int w = 0, h = 0;
    };
    std::unordered_map<std::string, Entry> surfaces_, sprites_, pictures_;
    GLuint white_ = 0, particles_ = 0;
};

}  // namespace dl::render
