#include "game/CheckedFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace dl::checked {

namespace {

constexpr size_t kFixedHeader = 4 + 2 + 4;  // magic, format, whole length
constexpr size_t kChecksum = 4;

// 32-bit FNV-1a. The multiplication is meant to wrap, which unsigned arithmetic guarantees.
uint32_t checksum(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

}  // namespace

Writer begin(const Kind& kind, const std::string& version) {
    Writer w;
    w.raw(kind.magic, 4);
    w.u16(kind.format);
    w.u32(0);  // the whole length, filled in by finish()
    w.str(version);
    return w;
}

std::vector<uint8_t> finish(Writer& w) {
    // The length includes the checksum not yet appended: 30 bytes so far give 34. It must be
    // filled in before the sum is taken, because the sum covers it too. The Writer's bytes are
    // moved out at the end, so it is not to be used again.
    uint32_t whole = static_cast<uint32_t>(w.b.size() + kChecksum);
    std::memcpy(w.b.data() + 6, &whole, 4);
    w.u32(checksum(w.b.data(), w.b.size()));
    return std::move(w.b);
}

bool open(const Kind& kind, const uint8_t* data, size_t size, Reader& r, std::string& version, std::string& error) {
    const std::string word = kind.word;
    if (size < 4 && size > 0 && std::memcmp(data, kind.magic, size) == 0) {
        error = "truncated " + word + ": " + std::to_string(size) + " bytes, the header alone is " + std::to_string(kFixedHeader);
        return false;
    }
    if (size < 4 || std::memcmp(data, kind.magic, 4) != 0) {
        error = "not a Dustline " + word + " (bad header)";
        return false;
    }
    if (size < kFixedHeader) {
        error = "truncated " + word + ": " + std::to_string(size) + " bytes, the header alone is " + std::to_string(kFixedHeader);
        return false;
    }
    uint16_t format;
    uint32_t whole;
    std::memcpy(&format, data + 4, 2);
    std::memcpy(&whole, data + 6, 4);
    if (format != kind.format) {
        error = word + " format " + std::to_string(format) + " is not one this game reads (it reads format " + std::to_string(kind.format) + ")";
        return false;
    }
    if (size < whole) {
        error = "truncated " + word + ": " + std::to_string(size) + " of " + std::to_string(whole) + " bytes";
        return false;
    }
    if (size != whole || whole < kFixedHeader + kChecksum) {
        error = "damaged " + word + ": its length is " + std::to_string(size) + " bytes, its header says " + std::to_string(whole);
        return false;
    }
    uint32_t sum;
    std::memcpy(&sum, data + size - kChecksum, 4);
    if (sum != checksum(data, size - kChecksum)) {
        error = "damaged " + word + ": the checksum does not match";
        return false;
    }
    r = Reader{data, size - kChecksum, kFixedHeader};
    version = r.str();
    if (r.ok && version != DL_VERSION) {
        // The version is the file's own text: one short line of it, whatever the file holds.
        std::string shown = version.substr(0, 40);
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        error = word + " recorded by Dustline " + shown + (version.size() > 40 ? "..." : "") + ", this is Dustline " DL_VERSION;
        return false;
    }
    return true;
}

bool writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    std::filesystem::path tmp = file;
    // The suffix is added to the full name, so "a.ghost" becomes "a.ghost.part" in the same folder
    // and the rename stays within one file system.
    tmp += ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the test, since a full disk may show only when the buffer is written out.
        // The block then closes the stream before the rename.
        f.flush();
        if (!f) {
            error = "cannot write " + tmp.string();
            f.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = "cannot rename " + tmp.string() + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool readFile(const std::filesystem::path& file, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        error = "cannot read " + file.string();
        return false;
    }
    // Replaces what the vector held. An empty file succeeds here and is refused by open().
    bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace dl::checked
