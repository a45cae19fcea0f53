#include "update/update_manager.h"

#include "update/package_name.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "crypto/digest.h"
#include "engine/core/debug.h"
#include "engine/core/error.h"
#include "engine/io/atomic_file.h"
#include "log/log.h"
#include "update/file_check.h"
#include "update/update_commit.h"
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
    // Records of other modules keep their local values.
    std::vector<FileEntity> list;
    std::vector<bool> dropped;
    std::unordered_map<std::string, std::size_t> kept;
    for (const auto& [name, e] : localEntities) {
        if (e.module == 0 || SharesBit(e.module, module)) continue;
        kept[name] = list.size();
        list.push_back(e);
        dropped.push_back(false);
    }
    // Base records and those of the installed module come from the remote list.
    std::unordered_set<std::string> installed;
    for (const auto& [name, r] : remoteEntities) {
        if (r.module != 0 && !SharesBit(r.module, module)) continue;
        installed.insert(name);
        if (auto it = kept.find(name); it != kept.end()) {
            dropped[it->second] = true;
            kept.erase(it);
        }
        list.push_back(r);
        dropped.push_back(false);
    }
    std::vector<FileEntity> records;
    records.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!dropped[i]) records.push_back(std::move(list[i]));

    // Installs the staged packages with the list; a failure leaves the old set and list.
    UpdateCommit::Commit(DataFolders::DataPath(), WriteVersionList(records));
    update.EraseIf([&](const std::string& name) { return installed.count(name) != 0; });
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
    std::uint32_t sum = 0;  // a 32-bit sum that wraps
    for (const auto& [name, e] : update)
        if (SharesBit(e.module, module)) sum += std::uint32_t(e.size);
    const auto size = std::int32_t(sum);
    m_cacheModuleSize[module] = size;
    return size;
}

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

std::string UpdateManager::RecordProblem(const FileEntity& e) {
    if (!IsMd5Hex(e.md5)) return "md5 \"" + PrintableName(e.md5) + "\" is not 32 hex digits";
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
    std::vector<FileEntity> records = ReadVersionList(bytes);
    // A list that does not hold together is refused whole: its ranges drive the downloads.
    for (std::size_t i = 0; i < records.size(); ++i)
        if (const std::string why = RecordProblem(records[i]); !why.empty())
            throw Error("version list record " + std::to_string(i + 1) + " of " +
                        std::to_string(records.size()) + " (\"" +
                        PrintableName(records[i].fileName) + "\"): " + why);
    const std::string zipFolder = DataFolders::DataZipPath();
    const std::string dataFolder = DataFolders::DataPath();
    EntityMap map;
    std::size_t index = 0;
    for (FileEntity& record : records) {
        ++index;
        if (const std::string why = UnsafeNameReason(record.fileName); !why.empty()) {
            Debug::LogError("ParseVersion refuses record " + std::to_string(index) + " of " +
                            std::to_string(records.size()) + " (\"" +
                            PrintableName(record.fileName) + "\"): " + why +
                            ", so it could reach outside the zip or data folder");
            continue;
        }
        FileEntity e = std::move(record);
        e.filePath = JoinPackagePath(zipFolder, e.fileName);
        e.savePath = dataFolder;
        e.fileUrl = url + "/" + e.fileName;
        const std::string name = e.fileName;
        if (map.Set(name, std::move(e)) && !AppConst::IsProd())
            Debug::LogError("ParseVersion fileName AlreadyExist = " + name);
    }
    return map;
}

}  // namespace reef
