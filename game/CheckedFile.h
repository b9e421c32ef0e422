// The frame of the game's own binary files (recorded rides, arena ghosts): a header of a magic,
// a format number, the whole length and the game's version, the contents, and a checksum at the
// end; written under a temporary name and renamed, so no half file is ever left. A file from
// elsewhere, of another version, cut short or damaged is refused with one line naming its kind.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace dl::checked {

// Little-endian, as the machines the game runs on store them.
struct Writer {
    std::vector<uint8_t> b;
    void raw(const void* p, size_t n) {
        auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void u64(uint64_t v) { raw(&v, 8); }
    void f32(float v) { raw(&v, 4); }
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
};

// Reads what a Writer wrote; any read past the end clears `ok` and gives zeros from then on.
struct Reader {
    const uint8_t* p;
    size_t n, at = 0;
    bool ok = true;
    bool take(void* out, size_t k) {
        if (!ok || n - at < k) return ok = false;
        std::memcpy(out, p + at, k);
        at += k;
        return true;
    }
    uint8_t u8() { uint8_t v = 0; take(&v, 1); return v; }
    uint16_t u16() { uint16_t v = 0; take(&v, 2); return v; }
    uint32_t u32() { uint32_t v = 0; take(&v, 4); return v; }
    int32_t i32() { int32_t v = 0; take(&v, 4); return v; }
    uint64_t u64() { uint64_t v = 0; take(&v, 8); return v; }
    float f32() { float v = 0; take(&v, 4); return v; }
    std::string str() {
        uint32_t k = u32();
        if (!ok || n - at < k) { ok = false; return {}; }
        std::string s(reinterpret_cast<const char*>(p + at), k);
        at += k;
        return s;
    }
    // A count must fit in what is left, at `each` bytes at least per item: a damaged count
    // cannot make us reserve gigabytes.
    uint32_t count(size_t each) {
        uint32_t k = u32();
        if (ok && k > (n - at) / each) ok = false;
        return ok ? k : 0;
    }
};

// The kind of file: its magic and format, and the word its messages call it by ("replay").
struct Kind {
    char magic[4];
    uint16_t format;
    const char* word;
};

// A new file's header: the magic, the format, room for the whole length, then `version`.
Writer begin(const Kind& kind, const std::string& version);
// The length filled in and the checksum appended: the file's bytes.
std::vector<uint8_t> finish(Writer& w);
// Checks the header, the format, the length, the checksum and that the version is this game's;
// true with `version` read and `r` at the contents, or false with one line in `error`.
bool open(const Kind& kind, const uint8_t* data, size_t size, Reader& r, std::string& version, std::string& error);

bool writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, std::string& error);
bool readFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace dl::checked
