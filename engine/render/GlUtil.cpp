/*
 * Builds shader programs, uploads pixels as textures and keeps the textures found by name. Each
 * cache lookup tries its map first, then reads a file through loadImageFile and hands the pixels
 * to uploadTexture. Surfaces fall back to a generated texture, while sprites and pictures remember
 * a failure as texture 0. All of it needs a current GL context.
 */
#include "engine/render/GlUtil.h"

#include <stb/stb_image.h>

#include <filesystem>
#include <vector>

#include "engine/scene/SceneFile.h"
#include "platform/Debug.h"

namespace dl::render {

namespace {

GLuint compileShader(GLenum kind, const char* src, const char* name) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A longer log is cut to fit; GL still ends it with a null.
        char buf[2048];
        glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
        Debug::error(std::string("Shader '") + name + "' did not compile: " + buf);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint compileProgram(const char* vs, const char* fs, const char* name) {
    // Both stages are compiled before either is checked, so one run reports the errors of both.
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, name), f = compileShader(GL_FRAGMENT_SHADER, fs, name);
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Only marks the shaders for deletion: they stay attached and go when the program is deleted.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char buf[2048];
        glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
        Debug::error(std::string("Shader '") + name + "' did not link: " + buf);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The pixels must hold width * height * 4 bytes. The new texture is left bound to the active unit,
// and the caller owns it.
GLuint uploadTexture(const Pixels& p, bool repeat, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // GL's default minifying filter expects mipmaps; without them the texture would be incomplete,
    // so both branches set the filter.
    if (mipmaps) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    return t;
}

// A missing file fails silently, which lets sprite() probe several paths without filling the log;
// a file that exists but cannot be decoded is logged. `out` is untouched on failure.
bool loadImageFile(const std::string& path, Pixels& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds; n receives the file's own channel count and is
    // not needed.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        Debug::warning("Picture '" + path + "' could not be read: " + stbi_failure_reason());
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

TextureCache::~TextureCache() {
    // The GL context may already be gone when the process exits; textures die with it.
}

// The first answer is kept, so a file added later under the same name is not picked up. Surfaces
// repeat, whereas sprites and pictures clamp at their edges.
GLuint TextureCache::surface(const std::string& name) {
    auto it = surfaces_.find(name);
    if (it != surfaces_.end()) return it->second.tex;
    Pixels p;
    bool fromFile = !name.empty() && loadImageFile(assetPath(name).string(), p);
    if (!fromFile) p = proceduralTexture(textureKind(name));
    Entry e{uploadTexture(p, true, true), p.width, p.height};
    surfaces_[name] = e;
    return e.tex;
}

// A name with no file is stored too, with texture 0 and size 0 by 0, so the disk is searched once
// per name and not every frame.
GLuint TextureCache::sprite(const std::string& name, int* w, int* h) {
    auto it = sprites_.find(name);
    if (it == sprites_.end()) {
        Entry e;
        Pixels p;
        for (const std::string& candidate : {name, "ui/" + name, "ui/" + name + ".png"}) {
            if (loadImageFile(assetPath(candidate).string(), p)) {
                e = {uploadTexture(p, false, true), p.width, p.height};
                break;
            }
        }
        it = sprites_.emplace(name, e).first;
    }
    if (w) *w = it->second.w;
    if (h) *h = it->second.h;
    return it->second.tex;
}

GLuint TextureCache::picture(const std::string& path, int* w, int* h) {
    auto it = pictures_.find(path);
    if (it == pictures_.end()) {
        Entry e;
        Pixels p;
        std::string file = assetPath(path).string();
        std::error_code ec;
        // Checked here because loadImageFile says nothing about a missing file. The failed entry
        // is stored below, which keeps the warning to one per path.
        if (!std::filesystem::is_regular_file(file, ec)) Debug::warning("Picture '" + file + "' is missing");
        else if (loadImageFile(file, p)) e = {uploadTexture(p, false, true), p.width, p.height};
        it = pictures_.emplace(path, e).first;
    }
    if (w) *w = it->second.w;
    if (h) *h = it->second.h;
    return it->second.tex;
}

// Made on first use, when a GL context is sure to be needed anyway. One opaque white texel leaves
// a colour multiplied by it unchanged.
GLuint TextureCache::white() {
    if (!white_) {
        Pixels p{1, 1, {255, 255, 255, 255}};
        white_ = uploadTexture(p, true, false);
    }
    return white_;
}

GLuint TextureCache::particles() {
    if (!particles_) particles_ = uploadTexture(particleAtlas(), false, true);
    return particles_;
}

}  // namespace dl::render
