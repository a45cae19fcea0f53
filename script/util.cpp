#include "script/util.h"

#include "core/app_const.h"
#include "crypto/digest.h"
#include "engine/application.h"
#include "engine/debug.h"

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
    std::string_view p = path;
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.remove_suffix(1);
    if (p.size() < name.size() || p.substr(p.size() - name.size()) != name) return path;
    const std::size_t start = p.size() - name.size();
    if (start > 0 && p[start - 1] != '/' && p[start - 1] != '\\') return path;
    return std::string(p.substr(0, start)) + std::string(replacement);
}

std::string& TempBuild() {
    // Built once on first use. Later clear() calls keep the reserved space, so short joins
    // allocate nothing beyond the copy handed to the caller.
    static std::string buffer = [] {
        std::string s;
        s.reserve(100);
        return s;
    }();
    return buffer;
}

}  // namespace

std::string Util::DataPath() {
    if (!AppConst::UpdateMode) return Application::streamingAssetsPath();
    if (IsWindowsBuild())
        return ReplaceLastElement(Application::streamingAssetsPath(), AppConst::AssetDir,
                                  "_Data/Tormik");
    return Application::persistentDataPath() + "/" + AppConst::AssetDir;
}

std::string Util::DataZipPath() {
    if (!AppConst::UpdateMode)
        return Application::streamingAssetsPath() + "/" + AppConst::ZipDirName;
    if (IsWindowsBuild())
        return ReplaceLastElement(Application::streamingAssetsPath(), AppConst::AssetDir,
                                  "_Data/Zips");
    return Application::persistentDataPath() + "/" + AppConst::ZipDirName;
}

std::string Util::GetStreamingAssetUrl() {
    return Application::streamingAssetsPath() + "/";
}

std::string Util::BuildString(std::string_view a, std::optional<std::string_view> b) {
    if (!b) return std::string(a);
    std::string& buf = TempBuild();
    // Clearing comes first, as the buffer still holds the previous join.
    buf.clear();
    buf.append(a).append(*b);
    return buf;
}

std::string Util::BuildString(std::string_view a, std::string_view b,
                              std::optional<std::string_view> c) {
    if (!c) return std::string(a);
    std::string& buf = TempBuild();
    buf.clear();
    buf.append(a).append(b).append(*c);
    return buf;
}

std::string Util::PathNormalize(std::string path) {
    for (char& ch : path)
        if (ch == '\\') ch = '/';
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        out.push_back(path[i]);
        // Skips the second slash of a pair, so a third one starts a new pair: "a////b" gives
        // "a//b", not "a/b".
        if (path[i] == '/' && i + 1 < path.size() && path[i + 1] == '/') ++i;
    }
    return out;
}

std::string Util::md5(std::string_view source) {
    return Md5Hex(source);
}

void Util::Log(std::string_view str) {
    Debug::Log(str);
}
void Util::LogWarning(std::string_view str) {
    Debug::LogWarning(str);
}
void Util::LogError(std::string_view str) {
    Debug::LogError(str);
}

}  // namespace reef
