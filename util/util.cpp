#include "util/util.h"

#include "core/data_folders.h"
#include "crypto/digest.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"

namespace reef {

namespace {

std::string& TempBuild() {
    static std::string buffer = [] {
        std::string s;
        s.reserve(100);
        return s;
    }();
    return buffer;
}

}  // namespace

std::string Util::DataPath() {
    return DataFolders::DataPath();
}

std::string Util::DataZipPath() {
    return DataFolders::DataZipPath();
}

std::string Util::GetStreamingAssetUrl() {
    return DataFolders::StreamingAssetUrl();
}

std::string Util::BuildString(std::string_view a, std::optional<std::string_view> b) {
    if (!b) return std::string(a);
    std::string& buf = TempBuild();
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
