/*
 * Chooses the folders for installed resources and downloaded packages. UpdateMode is tested before
 * the platform, so with it off even a Windows player uses the packaged folder. Otherwise Windows
 * rewrites the end of the packaged path, and other platforms build on the persistent folder.
 */
#include "core/data_folders.h"

#include <string_view>

#include "core/app_const.h"
#include "engine/core/application.h"

namespace reef {

namespace {

bool IsWindowsBuild() {
    return Application::platform() == RuntimePlatform::WindowsPlayer;
}

// The path with its final element replaced when that element is `name`; other occurrences of
// `name` (say "/x/StreamingAssets-games/StreamingAssets") are left alone. A path not ending in
// `name` comes back unchanged.
std::string ReplaceLastElement(const std::string& path, std::string_view name,
                               std::string_view replacement) {
    // Trailing separators are trimmed on a view only, so the early returns still give back the
    // path exactly as passed.
    std::string_view p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
    if (p.size() < name.size() || p.substr(p.size() - name.size()) != name) return path;
    const std::size_t start = p.size() - name.size();
    // The match must be a whole path element: "C:/g/MyStreamingAssets" stays as it is, while
    // "C:/g/StreamingAssets/" has start 5 and becomes "C:/g/_Data/Tormik".
    if (start > 0 && p[start - 1] != '/' && p[start - 1] != '\\') return path;
    return std::string(p.substr(0, start)) + std::string(replacement);
}

}  // namespace

std::string DataFolders::DataPath() {
    if (!AppConst::UpdateMode) return Application::streamingAssetsPath();
    if (IsWindowsBuild())
        return ReplaceLastElement(Application::streamingAssetsPath(), AppConst::AssetDir,
                                  "_Data/Tormik");
    return Application::persistentDataPath() + "/" + AppConst::AssetDir;
}

std::string DataFolders::DataZipPath() {
    if (!AppConst::UpdateMode)
        return Application::streamingAssetsPath() + "/" + AppConst::ZipDirName;
    if (IsWindowsBuild())
        return ReplaceLastElement(Application::streamingAssetsPath(), AppConst::AssetDir,
                                  "_Data/Zips");
    return Application::persistentDataPath() + "/" + AppConst::ZipDirName;
}

std::string DataFolders::StreamingAssetUrl() {
    return Application::streamingAssetsPath() + "/";
}

}  // namespace reef
