// Where the game finds its data files: the override, an install's own share/dustline/assets, the
// source tree for a program of the build folder, and nothing borrowed for a program elsewhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/storage/AssetsDir.h"

namespace {

namespace fs = std::filesystem;

TEST(AssetsDir, EachKindOfExecutableFindsItsOwnData) {
    // The process id in the folder name keeps test runs going on at the same time apart, and the
    // removal clears what an earlier process with the same id may have left.
    const fs::path base = fs::temp_directory_path() / ("dl-assets-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "prefix/bin");
    fs::create_directories(base / "prefix/share/dustline/assets");
    fs::create_directories(base / "build/tests");
    // Neither src/assets, build-other nor stray is ever created on disk, so the cases that name
    // them are decided from the paths alone.
    const fs::path build = base / "build", source = base / "src/assets";
    struct Case {
        const char* what;
        fs::path exe;
        const char* env;
        fs::path want;
    };
    // A null env stands for an unset variable. In the build-other case the text of the build path
    // is a prefix of the executable's path, so only a comparison by whole path components tells
    // the two folders apart.
    const Case cases[] = {
        {"installed", base / "prefix/bin/dustline", nullptr, base / "prefix/bin/../share/dustline/assets"},
        {"override wins", base / "prefix/bin/dustline", "/data/elsewhere", "/data/elsewhere"},
        {"empty override is unset", base / "build/dustline", "", source},
        {"the build folder's game", base / "build/dustline", nullptr, source},
        {"a test program of the build folder", base / "build/tests/test_engine", nullptr, source},
        {"a folder that only starts like the build folder", base / "build-other/dustline", nullptr,
         base / "build-other/../share/dustline/assets"},
        {"a copy outside both", base / "stray/bin/dustline", nullptr, base / "stray/bin/../share/dustline/assets"},
        {"no executable path", fs::path(), nullptr, source},
    };
    // Both sides are normalised, so prefix/bin/../share and prefix/share count as equal.
    for (const Case& c : cases)
        EXPECT_EQ(dl::findAssetsDir(c.exe, c.env, build, source).lexically_normal(), c.want.lexically_normal()) << c.what;
    fs::remove_all(base);
}

}  // namespace
