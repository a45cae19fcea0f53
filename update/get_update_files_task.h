// Fetches the remote version list (or reuses the cached one when the version number is
// unchanged), compares it with the installed list and sorts the packages into those to
// download now, those to unpack after the download, and the pending module packages
// (UpdateManager.update).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "install/base_enumerator.h"
#include "install/file_entity.h"

namespace reef {

class EntityMap;

class GetUpdateFilesTask : public BaseEnumerator {
public:
    // Called once when the task ends: the error text, or empty on success.
    using OnCompleteEvent = std::function<void(const std::string& error)>;

    GetUpdateFilesTask(std::string url, std::string zipPath, std::string remoteVersionNum);

    // Hot-resource base address.
    std::string url;
    // The remote version list in use (bytes).
    std::string version;
    // The zip folder.
    std::string dataZipPath;
    // Error text of a failed task.
    std::string error;
    // Base packages to download now, and to unpack after the download.
    std::vector<FileEntity> updateFiles;
    std::vector<FileEntity> needUncompressFiles;
    // Sum of the sizes of updateFiles.
    std::int64_t totalSize = 0;
    OnCompleteEvent OnCompelete;
    // Time-out of the list request in seconds.
    std::int32_t timeOut = 20;
    // The remote version number the caller fetched.
    std::string remoteVersionNum;

    bool hasUpdate() const { return !needUncompressFiles.empty(); }

protected:
    Routine DoTask() override;

private:
    // The steps up to the comparison; sets `failure` for a failed list request.
    Routine Work(std::string& failure);
    // Fetches the list into `version`; sets `failure` when the request fails.
    Routine Fetch(std::string& failure);
    // Fetches `address` with a time suffix into `body`; sets `failure` when the request fails.
    Routine FetchInto(std::string address, std::size_t maxBytes, std::string& body,
                      std::string& failure);
    void Compare(const EntityMap& remote, const EntityMap& local);
    // totalSize += r.size, refusing a sum that overflows.
    void AddToTotal(const FileEntity& r);
};

}  // namespace reef
