// Where the game's data files are: $DUSTLINE_ASSETS when set; else share/dustline/assets of the
// install the executable belongs to (bin/../share/dustline/assets), so an installed game runs from
// any working directory; else, for a program of the build folder, the source tree's assets/. An
// executable outside both finds nothing rather than a source tree it does not belong to.
#pragma once
#include <filesystem>
#include <string_view>

namespace dl {

const std::filesystem::path& assetsDir();
std::filesystem::path assetPath(std::string_view relative);

// The rule itself, for a given executable path, $DUSTLINE_ASSETS value (null or empty: unset),
// build folder and source assets folder. The path it returns may not exist.
std::filesystem::path findAssetsDir(const std::filesystem::path& exe, const char* env, const std::filesystem::path& buildTree,
                                    const std::filesystem::path& sourceAssets);

}  // namespace dl
