// The process-wide record of the hot update: the local and remote version lists, the module
// packages still to fetch, and the progress values the loading screens read.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "install/file_entity.h"
#include "install/md5_hex.h"
#include "update/entity_map.h"
#include "update/version_list.h"

namespace reef {

class UpdateManager {
public:
    // The bit set of all modules (eleven bits).
    static inline std::int32_t allAssetsModule = 2047;

    // The singleton, created on first use.
    static UpdateManager& Instance();
    // The same object, for holders that must keep it alive (the scripts).
    static std::shared_ptr<UpdateManager> SharedInstance();
    // Drops the singleton and restores allAssetsModule (tests); the next Instance() is new.
    static void ResetForTests();

    // Base address of the hot-resource server directory.
    std::string hotresUpdateUrl;
    EntityMap remoteEntities;
    EntityMap localEntities;
    // Download progress 0..1 and its text (e.g. "3M/10M").
    float percent = 0;
    std::string description;
    std::int64_t updateSize = 0;
    // Unpacking progress 0..1; written from a worker thread.
    std::atomic<float> decompressPercent{0};
    // Pending module packages (changed or new, module != 0) by name.
    EntityMap update;
    // GetUpdateModuleAssetsSize results by argument, until the next UpdateVersion.
    std::map<std::int32_t, std::int32_t> m_cacheModuleSize;
    // Total size of all module packages of the remote list.
    std::int32_t m_allDownloadHotresSize = 0;

    // Progress back to 0 and an empty description.
    void Start();
    // Logs the module and rewrites version.txt for it (UpdateVersion).
    void Complete(std::int32_t module);
    // Rewrites version.txt after the packages of `module` were installed (0: the base
    // content): base records and those sharing a bit with `module` come from the remote list,
    // other module records keep their local values. Drains those names from `update` and
    // clears m_cacheModuleSize.
    void UpdateVersion(std::int32_t module);
    void InsertUpdateBundle(const std::string& filename, const FileEntity& entity);
    // Empties `update` and the cached module sums of it.
    void ClearUpdateFiles();
    // Sum of the sizes (each cut to 32 bits) of the pending packages sharing a bit with
    // `module`; cached per argument until UpdateVersion.
    std::int32_t GetUpdateModuleAssetsSize(std::int32_t module);
    // The same sum over the packages whose zip is missing from the zip folder or has another
    // MD5; never cached.
    std::int32_t GetRealUpdateModuleSize(std::int32_t module) const;
    std::int32_t GetTotalHotresSize() const { return m_allDownloadHotresSize; }
    void SetTotalHotresSize(std::int32_t size) { m_allDownloadHotresSize = size; }
    // Whether some pending package shares a bit with `code`; false for 0.
    bool NeedUpdate(std::int32_t code) const;
    // Resets the progress (as Start) and returns the pending packages sharing a bit with
    // `code`, in the map's order.
    std::vector<FileEntity> GetModuleFileEntity(std::int32_t code);
    void SetRemoteVersion(EntityMap map) { remoteEntities = std::move(map); }
    void SetLocalVersion(EntityMap map) { localEntities = std::move(map); }

    // Parses a version list into records by name, with filePath (zip folder + name), savePath
    // (data folder) and fileUrl (url + "/" + name). A later record of a name replaces the
    // earlier one (logged outside "PROD"); a record whose name could leave the zip or data
    // folder is refused with a logged error. Data that ends inside a record, more than
    // kMaxVersionRecords records, or a record with a RecordProblem throws reef::Error naming it.
    static EntityMap ParseVersion(std::string_view bytes, const std::string& url);

    // Why a record cannot be used ("" when it can): an md5 that is not 32 hex digits, startPos
    // past endPos, or a size other than endPos - startPos + 1. `digits`, when given, receives
    // the md5's digits as read for the check.
    static std::string RecordProblem(const VersionRecord& e, Md5Digits* digits = nullptr);

    // Why a package name is unsafe to join to a folder ("" when it is safe): empty,
    // absolute, containing "..", a backslash or a NUL.
    static std::string UnsafeNameReason(std::string_view name);
};

// folder + "/" + name (no second separator when the folder ends with one).
std::string JoinPackagePath(const std::string& folder, std::string_view name);
// Whether the package file exists as a regular file with that MD5 (an unreadable one does not).
bool PackageZipMatches(const std::string& path, const std::string& md5);
// The name of the file a package unpacks to: the name with every ".zip" removed.
std::string UnpackedFileName(std::string_view name);

}  // namespace reef
