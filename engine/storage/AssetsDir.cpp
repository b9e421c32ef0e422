#include "engine/storage/AssetsDir.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <system_error>

namespace dl {

namespace {

// True when `p` is `dir` or lies inside it (both made absolute and normal, without touching the disk).
bool inside(const std::filesystem::path& p, const std::filesystem::path& dir) {
    auto a = p.lexically_normal(), d = dir.lexically_normal();
    auto mismatch = std::mismatch(d.begin(), d.end(), a.begin(), a.end());
    // A trailing separator leaves an empty last element in `d`.
    return mismatch.first == d.end() || (std::next(mismatch.first) == d.end() && mismatch.first->empty());
}

}  // namespace

std::filesystem::path findAssetsDir(const std::filesystem::path& exe, const char* env, const std::filesystem::path& buildTree,
                                    const std::filesystem::path& sourceAssets) {
    if (env && *env) return env;
    std::error_code ec;
    auto installed = exe.parent_path().parent_path() / "share" / "dustline" / "assets";
    if (!exe.empty() && std::filesystem::is_directory(installed, ec)) return installed;
    if (exe.empty() || (!buildTree.empty() && inside(exe, buildTree))) return sourceAssets;
    return installed;
}

const std::filesystem::path& assetsDir() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec) exe.clear();
        return findAssetsDir(exe, std::getenv("DUSTLINE_ASSETS"), DL_BUILD_TREE, DL_SOURCE_ASSETS);
    }();
    return dir;
}

std::filesystem::path assetPath(std::string_view relative) { return assetsDir() / std::string(relative); }

}  // namespace dl
