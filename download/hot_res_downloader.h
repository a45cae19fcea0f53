// Turns the update list into one run of the segmented downloader and saves what arrives.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "download/downloader.h"
#include "download/package_saver.h"
#include "engine/core/component.h"
#include "engine/core/routine.h"
#include "install/file_entity.h"

namespace reef {
class GameObject;
}

namespace reef::Download {

// Fetches the update entries as byte ranges of the server's "res_bundle_data.dat", saves each
// package as <save folder>/<fileName> and reports the result. Steps its downloader once per
// frame. One object per run.
class HotResDownloader : public Component {
public:
    // Where every run's progress goes (fraction 0..1, "{0}M/{1}M"): the loading panel and
    // UpdateManager's percent and description. Empty until the update manager connects it.
    using ProgressSink = std::function<void(float percent, const std::string& description)>;
    static inline ProgressSink progressSink;

    std::string TypeName() const override { return "HotResDownloader"; }

    // A new scene object "HotResDownloader" with the driver on it.
    static HotResDownloader* Get();
    // The driver on go, added when missing.
    static HotResDownloader* Get(GameObject* go);

    // Adds the missing "/" to the URL and the folder; clears IsSuccess.
    void SetDownloadFiles(std::vector<FileEntity> downloadFiles, std::string hotResUrl,
                          std::string saveFilePath);
    void SetConcurrentCount(std::int32_t count) { m_concurrentCount = count; }
    void Stop();
    void StartWithCB(std::function<void(bool)> cb);
    // Starts the run and waits, a frame at a time, until it is done.
    Routine StartWithCor();

    std::int64_t AllSize() const { return m_allSize; }
    std::int64_t CurrentSize() const { return m_currentSize; }
    bool IsSuccess() const { return m_isSuccess; }
    bool IsDone() const { return m_isDone; }
    const std::string& hotResUrl() const { return m_hotResUrl; }
    const std::string& saveFilePath() const { return m_saveFilePath; }
    Tormik::Downloader* downloader() const { return m_downloader.get(); }

    // The caller's completion callback (StartWithCB sets it).
    std::function<void(bool isSucces)> OnComplete;
    // Kept for callers; this class does not raise them.
    std::function<void(std::int64_t size)> OnProgress;
    std::function<void(const std::string& fileName, const Tormik::Bytes& buff,
                       Tormik::DownloadData& data)>
        OnFileComplete;
    std::function<void(const std::string& url, const std::string& fileName,
                       const std::string& reason, Tormik::DownloadData& data)>
        OnFileError;

    // The downloader's events.
    void OnFileCompleteFun(const std::string& fileName, const Tormik::Bytes& buff,
                           Tormik::DownloadData& data);
    void OnFileErrorFun(const std::string& url, const std::string& fileName,
                        const std::string& reason, Tormik::DownloadData& data);
    void OnProgressFun(std::int64_t size);
    void OnCompleteFun(bool isSucces);

    // Writes count bytes from bytes[offset] as m_saveFilePath + name, through a temporary
    // file, replacing an existing one, at once. Failures are logged; false then. (The run
    // itself saves what arrives in batches on the worker pool, PackageSaver, and reports its
    // completion once they are on disk.)
    bool SaveToFile(const std::string& name, const std::uint8_t* bytes, std::size_t offset,
                    std::size_t count);
    // Why a package name cannot be saved inside the folder (empty, absolute, "..", a
    // backslash or a NUL); "" when it can.
    static std::string RefusePackageName(std::string_view name);
    // Megabytes with one decimal, at least 0.1.
    static std::string ToByteUnitFormat(std::int64_t size);

    void Update() override;
    void OnDestroy() override;

    // Forgets the progress sink and puts the downloader's statics back (tests).
    static void ResetDefaults();

private:
    void InitDownload();
    // Reports the run's result once the saves are done.
    void Finish();
    void StopIdlePump();
    // Logs and returns true when the name cannot be saved inside the folder.
    static bool RefusedToSave(const std::string& name);

    std::vector<FileEntity> m_downloadFiles;
    std::string m_hotResUrl;
    std::string m_saveFilePath;
    std::unique_ptr<Tormik::Downloader> m_downloader;
    std::int32_t m_concurrentCount = Tormik::Downloader::ConcurrentCount;
    std::int64_t m_allSize = 0;
    std::string m_allSizeStr;
    std::int64_t m_currentSize = 0;
    double m_startTime = 0;
    bool m_isDone = false;
    bool m_isSuccess = false;
    bool m_refused = false;     // the list held a name that cannot be saved
    bool m_saveFailed = false;  // a package of this run could not be saved
    bool m_finishing = false;   // the downloader is done; saves may still be running
    bool m_downloadResult = false;
    std::unique_ptr<PackageSaver> m_saver;
    int m_idlePump = 0;  // while finishing: ends the run between frames once the saves are done
};

}  // namespace reef::Download
