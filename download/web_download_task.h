// One package fetched whole into memory and saved under its path in the zip folder.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "install/base_enumerator.h"
#include "install/file_entity.h"

namespace reef {

class WebRequest;
class WebRequestAsyncOperation;

// Used for one attempt, then disposed; a retry makes a new one. Main thread only.
class WebDownloadTask : public BaseEnumerator {
public:
    // Base time-out in seconds; packages above 2 MiB get four times as long.
    static inline std::int32_t TIMEOUT = 60;
    static constexpr std::int64_t kLargePackage = 2097152;
    // The body is kept in memory only up to twice the listed size, and never refused below
    // 64 MiB, so a server that sends more cannot exhaust memory.
    static inline std::int64_t minBodyLimit = 64 << 20;
    static std::size_t BodyLimit(std::int64_t listedSize);

    std::string url;    // the package's fileUrl
    std::string path;   // the package's filePath
    std::string error;  // empty when none
    std::int64_t fileSize = 0;
    FileEntity fileEntity;
    bool isError = false;           // the request, or its creation, failed
    bool isDone = false;            // nothing more will happen (failed at creation or on error)
    std::int64_t downloadSize = 0;  // bytes saved under `path`
    std::shared_ptr<WebRequest> m_webRequest;
    std::shared_ptr<WebRequestAsyncOperation> asyncOperation;
    bool pathExsit = false;  // this task created the folder of `path`

    // Why a package name cannot be used as a file name inside the zip folder (empty, absolute,
    // with "..", a backslash or a NUL byte); empty when it can.
    static std::string NameProblem(std::string_view fileName);

    // Sends a GET to the package's address with a cache-defeating query. A refused name or a
    // request that cannot be made sets `error`, isError and isDone at once (nothing is sent).
    void Download(const FileEntity& entity);
    // After the request finished: an HTTP error status or a transfer error sets `error`,
    // isError and isDone.
    void CheckError();
    // Saves the body under `path`, whole or not at all (an existing file stays as it was on
    // any failure). A failure is logged; it does not set isError (verification finds the
    // package by its MD5).
    void ProcessWrite();
    // The body; empty without a request.
    const std::string& GetData() const;
    // Aborts the request if it still runs and releases it.
    void Dispose();

protected:
    // Waits until the request has finished.
    Routine DoTask() override;

private:
    void Fail(std::string text);
};

}  // namespace reef
