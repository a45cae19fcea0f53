#include "update/update_manager.h"

#include "install/package_name.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "crypto/digest.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/io/atomic_file.h"
#include "install/md5_hex.h"
#include "install/update_commit.h"
#include "log/log.h"
#include "update/version_list.h"

namespace reef {

namespace {

std::mutex g_instanceMutex;
std::shared_ptr<UpdateManager> g_instance;

bool SharesBit(std::int32_t module, std::int32_t code) {
    return (module & code) != 0;
}

}  // namespace

std::string JoinPackagePath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out = folder;
    if (out.back() != '/' && out.back() != '\\') out += '/';
    out += name;
    return out;
}

bool PackageZipMatches(const std::string& path, const std::string& md5) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    try {
        return SameMd5Hex(Md5FileHex(path), md5);
    } catch (const std::exception&) {
        return false;  // unreadable: fetch it again
    }
}

// One pass over the name without rescanning: "ui.zip.zip" gives "ui", while "a.zi.zipp" gives
// "a.zip".
std::string UnpackedFileName(std::string_view name) {
    static constexpr std::string_view kZip = ".zip";
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = name.find(kZip, pos)) != std::string_view::npos;
         pos = hit + kZip.size())
        out += name.substr(pos, hit - pos);
    out += name.substr(pos);
    return out;
}

UpdateManager& UpdateManager::Instance() {
    return *SharedInstance();
}

std::shared_ptr<UpdateManager> UpdateManager::SharedInstance() {
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance) g_instance = std::make_shared<UpdateManager>();
    return g_instance;
}

void UpdateManager::ResetForTests() {
    // Declared outside the locked block so that the singleton's reference is released after the
    // mutex is.
    std::shared_ptr<UpdateManager> old;
    {
        std::lock_guard lock(g_instanceMutex);
        old = std::move(g_instance);
    }
    allAssetsModule = 2047;
}

void UpdateManager::Start() {
    percent = 0;
    decompressPercent = 0;
    description.clear();
}

void UpdateManager::Complete(std::int32_t module) {
    LOG::Log("update finishend {0}", module);
    UpdateVersion(module);
}

void UpdateManager::UpdateVersion(std::int32_t module) {
    // Base records and those of the installed module come from the remote list; records of
    // other modules keep their local values, in the local list's order, ahead of them.
    auto fromRemote = [&](std::int32_t m) { return m == 0 || SharesBit(m, module); };
    std::unordered_set<std::string_view> installed;
    for (std::size_t i = 0; i < remoteEntities.size(); ++i)
        if (fromRemote(remoteEntities.ModuleAt(i))) installed.insert(remoteEntities.NameAt(i));
    VersionListWriter list;
    std::string md5;
    for (std::size_t i = 0; i < localEntities.size(); ++i)
        if (!fromRemote(localEntities.ModuleAt(i)) && !installed.count(localEntities.NameAt(i)))
            list.Add(localEntities.StoredAt(i, md5));
    for (std::size_t i = 0; i < remoteEntities.size(); ++i)
        if (fromRemote(remoteEntities.ModuleAt(i))) list.Add(remoteEntities.StoredAt(i, md5));

    // Installs the staged packages with the list; a failure leaves the old set and list.
    UpdateCommit::Commit(DataFolders::DataPath(), list.Take());
    update.EraseIf(
        [&](const std::string& name) { return installed.count(std::string_view(name)) != 0; });
    m_cacheModuleSize.clear();
}

void UpdateManager::InsertUpdateBundle(const std::string& filename, const FileEntity& entity) {
    LOG::Log("need update => {0}", filename);
    update.Set(filename, entity);
}

void UpdateManager::ClearUpdateFiles() {
    update.Clear();
    m_cacheModuleSize.clear();  // the sums were of the list just cleared
}

std::int32_t UpdateManager::GetUpdateModuleAssetsSize(std::int32_t module) {
    if (auto it = m_cacheModuleSize.find(module); it != m_cacheModuleSize.end()) return it->second;
    // Unsigned because signed overflow is undefined in C++. The total is turned back to signed at
    // the end, so three packages of 1073741824 bytes come out as -1073741824.
    std::uint32_t sum = 0;  // a 32-bit sum that wraps
    for (const auto& [name, e] : update)
        if (SharesBit(e.module, module)) sum += std::uint32_t(e.size);
    const auto size = std::int32_t(sum);
    m_cacheModuleSize[module] = size;
    return size;
}

// Hashes the zip of each matching package on every call, so the cost grows with their size; the
// bit test comes first to spare other modules' files.
std::int32_t UpdateManager::GetRealUpdateModuleSize(std::int32_t module) const {
    const std::string zipFolder = DataFolders::DataZipPath();
    std::uint32_t sum = 0;
    for (const auto& [name, e] : update)
        if (SharesBit(e.module, module) &&
            !PackageZipMatches(JoinPackagePath(zipFolder, e.fileName), e.md5))
            sum += std::uint32_t(e.size);
    return std::int32_t(sum);
}

bool UpdateManager::NeedUpdate(std::int32_t code) const {
    if (code == 0) return false;
    for (const auto& [name, e] : update)
        if (SharesBit(e.module, code)) return true;
    return false;
}

std::vector<FileEntity> UpdateManager::GetModuleFileEntity(std::int32_t code) {
    Start();
    std::vector<FileEntity> out;
    for (const auto& [name, e] : update)
        if (SharesBit(e.module, code)) out.push_back(e);
    return out;
}

std::string UpdateManager::UnsafeNameReason(std::string_view name) {
    return PackageNameProblem(name);
}

std::string UpdateManager::RecordProblem(const VersionRecord& e, Md5Digits* digits) {
    Md5Digits read;
    if (!(digits ? *digits : read).Read(e.md5))
        return "md5 \"" + PrintableName(e.md5) + "\" is not 32 hex digits";
    if (e.startPos > e.endPos)
        return "startPos " + std::to_string(e.startPos) + " is past endPos " +
               std::to_string(e.endPos);
    const std::int64_t span = std::int64_t(e.endPos) - std::int64_t(e.startPos) + 1;
    if (e.size != span)
        return "size " + std::to_string(e.size) + " disagrees with its bytes " +
               std::to_string(e.startPos) + "-" + std::to_string(e.endPos) + " (" +
               std::to_string(span) + " bytes)";
    return {};
}

EntityMap UpdateManager::ParseVersion(std::string_view bytes, const std::string& url) {
    const std::string zipFolder = DataFolders::DataZipPath();
    const std::string dataFolder = DataFolders::DataPath();
    const std::string urlBase = url + "/";
    // What JoinPackagePath puts before a name.
    const std::string pathHead = JoinPackagePath(zipFolder, "");
    EntityMap map;
    EntityMap::RecordPaths paths;
    // Refused whole when one record does not hold together: its ranges drive the downloads.
    ForEachVersionRecord(bytes, [&](const VersionRecord& r, std::int32_t index,
                                    std::int32_t count) {
        if (index == 1) {
            const std::size_t rows =
                std::min<std::size_t>(count, bytes.size() / kMinVersionRecordBytes);
            map.Reserve(rows, bytes.size() - std::min(bytes.size(), rows * kMinVersionRecordBytes));
            paths = map.PathsFor(pathHead, urlBase, dataFolder);
        }
        const auto where = [&] {
            return "record " + std::to_string(index) + " of " + std::to_string(count) + " (\"" +
                   PrintableName(r.fileName) + "\")";
        };
        Md5Digits md5;
        if (const std::string why = RecordProblem(r, &md5); !why.empty())
            throw Error("version list " + where() + ": " + why);
        if (const std::string why = UnsafeNameReason(r.fileName); !why.empty()) {
            Debug::LogError("ParseVersion refuses " + where() + ": " + why +
                            ", so it could reach outside the zip or data folder");
            return;
        }
        if (map.SetRecord(r, paths, &md5) && !AppConst::IsProd())
            Debug::LogError("ParseVersion fileName AlreadyExist = " + std::string(r.fileName));
    });
    return map;
}

}  // namespace reef
