/*
 * Drives one download run from a list of package records to files on disk. InitDownload checks the
 * records, turns them into a downloader config and starts the downloader; Update then steps it
 * once per frame. Units that arrive are cut into packages and queued on the saver, which is
 * flushed each frame. When the downloader reports its end, the run enters a finishing state and
 * waits for the saver, and Finish alone settles the result and calls the caller back.
 * SetDownloadFiles has to come before a start, which reads the list, URL and folder it stored.
 */
#include "download/hot_res_downloader.h"
#include "install/package_name.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/app_const.h"
#include "download/package_saver.h"
#include "download/url_for_log.h"
#include "engine/base/error.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/io/atomic_file.h"
#include "install/checked_sum.h"
#include "install/update_stage.h"
#include "log/log.h"
#include "util/util.h"

namespace reef::Download {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kRetryUnit = 3;

std::string WithSlash(std::string s) {
    if (s.empty() || s.back() != '/') s += '/';
    return s;
}

}  // namespace

HotResDownloader* HotResDownloader::Get() {
    return Get(GameObject::Create("HotResDownloader"));
}

HotResDownloader* HotResDownloader::Get(GameObject* go) {
    // A null object gives a null driver. An object that already has the component gets that one
    // back, so repeated calls do not stack drivers.
    if (!go) return nullptr;
    if (auto* existing = go->GetComponent<HotResDownloader>()) return existing;
    return go->AddComponent<HotResDownloader>();
}

void HotResDownloader::SetDownloadFiles(std::vector<FileEntity> downloadFiles,
                                        std::string hotResUrl, std::string saveFilePath) {
    m_downloadFiles = std::move(downloadFiles);
    m_hotResUrl = WithSlash(std::move(hotResUrl));
    m_saveFilePath = WithSlash(std::move(saveFilePath));
    m_isSuccess = false;
}

void HotResDownloader::Stop() {
    if (m_downloader) m_downloader->Stop();
}

void HotResDownloader::StartWithCB(std::function<void(bool)> cb) {
    // Stored before the run begins, so the callback is in place whenever the outcome arrives.
    OnComplete = std::move(cb);
    InitDownload();
}

// Waits on m_isDone, which Finish sets, so the component must keep receiving Update while this
// waits. A refused list, too, is only marked done there.
Routine HotResDownloader::StartWithCor() {
    InitDownload();
    while (!m_isDone) co_await NextFrame();
}

std::string HotResDownloader::RefusePackageName(std::string_view name) {
    return PackageNameProblem(name);
}

std::string HotResDownloader::ToByteUnitFormat(std::int64_t size) {
    return Util::ToByteUnitFormat(size);
}

void HotResDownloader::InitDownload() {
    // Clears what an earlier run left. The idle pump goes first because it calls Finish on this
    // object, and dropping the old downloader stops its requests without a report.
    StopIdlePump();
    m_downloader.reset();
    m_isDone = false;
    m_isSuccess = false;
    m_refused = false;
    m_saveFailed = false;
    m_finishing = false;
    m_saver.reset();

    // A name that would land outside the folder ends the run before anything is fetched.
    // So does a record whose bytes or size cannot be right.
    std::int64_t total = 0;
    // Goes through the whole list even after a refusal, so each bad record is logged, with the
    // first problem found in it. Both positions are inclusive, so startPos equal to endPos is a
    // valid range of one byte. AddSize gathers the sum in total as it checks.
    for (const FileEntity& entry : m_downloadFiles) {
        if (std::string why = RefusePackageName(entry.fileName); !why.empty()) {
            LOG::Error("HotResDownloader: refused package name \"{0}\": {1}",
                       PrintableName(entry.fileName), why);
            m_refused = true;
        } else if (entry.startPos > entry.endPos) {
            LOG::Error("HotResDownloader: refused package \"{0}\": startPos {1} is past endPos {2}",
                       PrintableName(entry.fileName), entry.startPos, entry.endPos);
            m_refused = true;
        } else if (!AddSize(total, entry.size)) {
            LOG::Error(
                "HotResDownloader: refused package \"{0}\": size {1} is negative or "
                "the sizes overflow",
                PrintableName(entry.fileName), entry.size);
            m_refused = true;
        }
    }
    // No downloader exists in this case. The next Update sees m_refused and reports the failure,
    // so the callback does not run inside the start call.
    if (m_refused) return;

    std::error_code ec;
    if (!m_saveFilePath.empty() && !fs::is_directory(m_saveFilePath, ec)) {
        fs::create_directories(m_saveFilePath, ec);
        // A failure here is only logged and the run goes on.
        if (ec)
            LOG::Error("HotResDownloader: cannot create {0}: {1}", m_saveFilePath, ec.message());
    }

    std::vector<std::string> names, md5s;
    std::vector<std::uint32_t> starts, ends;
    m_allSize = 0;
    // The four lists run in parallel: index i means the same package in each of them, so they must
    // be filled together.
    for (const FileEntity& entry : m_downloadFiles) {
        names.push_back(entry.fileName);
        md5s.push_back(entry.md5);
        starts.push_back(entry.startPos);
        ends.push_back(entry.endPos);
    }
    m_allSize = total;
    m_currentSize = 0;

    Tormik::DownloaderConfig config(m_hotResUrl, kRetryUnit, std::move(names));
    config.integrationFileName = AppConst::BundleDataName;
    config.Md5s = std::move(md5s);
    config.startPositions = std::move(starts);
    config.endPositions = std::move(ends);
    config.isMergeFile = AppConst::downloadMergeFile == 1;
    // These handlers capture this, so the downloader must not outlive the component; m_downloader
    // owns it.
    config.OnFileComplete = [this](const std::string& fileName, const Tormik::Bytes& buff,
                                   Tormik::DownloadData& data) {
        OnFileCompleteFun(fileName, buff, data);
    };
    config.OnFileError = [this](const std::string& url, const std::string& fileName,
                                const std::string& reason, Tormik::DownloadData& data) {
        OnFileErrorFun(url, fileName, reason, data);
    };
    config.OnProgress = [this](std::int64_t size) { OnProgressFun(size); };
    config.OnComplete = [this](bool ok) { OnCompleteFun(ok); };

    m_downloader = std::make_unique<Tormik::Downloader>(std::move(config));
    // Set before Start, so the limit already holds for the first requests.
    m_downloader->SetConcurrentCount(m_concurrentCount);
    m_downloader->Start();
    m_startTime = Time::realtimeSinceStartup();
    m_allSizeStr = ToByteUnitFormat(m_allSize);
}

void HotResDownloader::Update() {
    // Ends a refused run. With no saver to wait for, OnCompleteFun goes straight to Finish, which
    // sets m_isDone and so keeps this branch from running again. The start time is set here
    // because InitDownload returned before reaching it.
    if (m_refused && !m_isDone && !m_finishing) {
        m_startTime = Time::realtimeSinceStartup();
        OnCompleteFun(false);
        return;
    }
    if (m_downloader && !m_finishing) m_downloader->Update();
    // What arrived this frame is saved as one batch, off the main thread.
    if (m_saver) m_saver->Flush();
    // Comes after the downloader's step, so a run whose last save is already finished can end in
    // this same frame.
    if (m_finishing && (!m_saver || m_saver->Poll())) Finish();
}

void HotResDownloader::OnDestroy() {
    // The downloader itself goes with the component: this may run inside one of its events.
    StopIdlePump();
    Stop();
}

void HotResDownloader::ResetDefaults() {
    progressSink = nullptr;
    Tormik::Downloader::ResetDefaults();
}

void HotResDownloader::OnFileCompleteFun(const std::string&, const Tormik::Bytes& buff,
                                         Tormik::DownloadData& data) {
    try {
        // The unit's body is shared with the saver; a body of another origin is copied once.
        std::shared_ptr<const Tormik::Bytes> unit =
            data.Buff.get() == &buff ? data.Buff : std::make_shared<const Tormik::Bytes>(buff);
        // Created with the first unit that arrives. A null saver therefore means there is nothing
        // to wait for, which is how Update, OnCompleteFun and the idle pump read it.
        if (!m_saver) m_saver = std::make_unique<PackageSaver>(m_saveFilePath);
        std::size_t offset = 0;
        // The packages lie back to back in the unit's body, in the order of m_saveFiles. Lengths
        // of 100 and 50 give offsets 0 and 100, and the body must hold at least 150 bytes.
        for (std::size_t i = 0; i < data.m_saveFiles.size(); ++i) {
            const auto count = std::size_t(data.PackageLength(i));
            // Written as a subtraction so that offset plus count cannot overflow.
            if (offset > buff.size() || count > buff.size() - offset)
                throw Error("package " + data.m_saveFiles[i] + " needs bytes " +
                            std::to_string(offset) + ".." + std::to_string(offset + count) +
                            " of a unit of " + std::to_string(buff.size()));
            const std::string& name = data.m_saveFiles[i];
            if (RefusedToSave(name))
                m_saveFailed = true;
            else  // a unit with digests reached here only with every digest matched
                m_saver->Add(name, unit, offset, count,
                             i < data.m_md5.size() ? data.m_md5[i] : std::string());
            // Advances for a refused name too; otherwise the packages after it would be cut from
            // the wrong place.
            offset += count;
        }
    } catch (const std::exception& e) {
        LOG::Error("OnFileCompleteFun 写入失败: {0}", e.what());
        // Packages queued before the exception stay with the saver, but the flag makes Finish
        // report the run as failed.
        m_saveFailed = true;
    }
}

bool HotResDownloader::RefusedToSave(const std::string& name) {
    const std::string why = RefusePackageName(name);
    if (!why.empty())
        LOG::Error("写入失败: {0}", "refused package name \"" + PrintableName(name) + "\": " + why);
    return !why.empty();
}

// Works in two stages with different log texts: the first covers creating the folders and opening
// the file, the second writing and committing. A name may contain subfolders, which are created as
// needed.
bool HotResDownloader::SaveToFile(const std::string& name, const std::uint8_t* bytes,
                                  std::size_t offset, std::size_t count) {
    if (RefusedToSave(name)) return false;
    const fs::path path = m_saveFilePath + name;
    std::unique_ptr<AtomicFile> file;
    try {
        if (path.has_parent_path()) fs::create_directories(path.parent_path());
        file = std::make_unique<AtomicFile>(path);
    } catch (const std::exception& e) {
        LOG::Error("写入失败: {0}", e.what());
        return false;
    }
    try {
        file->Write(bytes + offset, count);
        file->Commit();
    } catch (const std::exception& e) {
        LOG::Error(std::string("写入失败2:") + e.what());
        return false;
    }
    return true;
}

// Only logs. The result of the run comes separately, through OnCompleteFun.
void HotResDownloader::OnFileErrorFun(const std::string& url, const std::string& fileName,
                                      const std::string& reason, Tormik::DownloadData& data) {
    LOG::Error("OnFileError {0}, {1}, {2}, {3}", UrlForLog(url), fileName, reason,
               data.m_saveFileStr);
}

void HotResDownloader::OnProgressFun(std::int64_t size) {
    // Compares for equality, not growth, because the count can fall when an abandoned attempt is
    // taken back out.
    if (size == m_currentSize) return;
    m_currentSize = size;
    // With a total of 200, a size of 50 gives 0.25. A size above the total is held at 1, and a
    // total of 0 counts as complete, which also avoids the division.
    const double fraction =
        m_allSize > 0 ? std::clamp(double(size) / double(m_allSize), 0.0, 1.0) : 1.0;
    const std::string text = ToByteUnitFormat(size) + "M/" + m_allSizeStr + "M";
    if (progressSink) {
        try {
            progressSink(float(fraction), text);
        } catch (const std::exception& e) {
            LOG::Error("HotResDownloader progress: {0}", e.what());
        }
    }
}

void HotResDownloader::OnCompleteFun(bool isSucces) {
    // The run ends once every package that arrived is on disk.
    m_finishing = true;
    // Kept aside, not reported yet: a failed save can still turn a success into a failure in
    // Finish.
    m_downloadResult = isSucces;
    if (m_saver) m_saver->Flush();
    if (!m_saver || m_saver->Poll()) {
        Finish();
    } else if (!m_idlePump) {
        // Lets the run end between frames. Update polls as well; whichever sees the saves done
        // first calls Finish, and the cleared m_finishing holds the other back.
        m_idlePump = Loop::AddIdlePump([this] {
            if (m_finishing && (!m_saver || m_saver->Poll())) Finish();
        });
    }
}

void HotResDownloader::StopIdlePump() {
    // An id of 0 means no pump, so calling this twice does no harm.
    if (m_idlePump) Loop::RemoveIdlePump(m_idlePump);
    m_idlePump = 0;
}

void HotResDownloader::Finish() {
    StopIdlePump();
    m_finishing = false;
    bool isSucces = m_downloadResult;
    // Must be read before the saver is released on the next step.
    if (m_saver && m_saver->Failed()) m_saveFailed = true;
    m_saver.reset();
    // A package that could not be saved (a full disk) fails the run; the outcome is decided
    // before it is logged.
    if (isSucces && m_saveFailed) {
        LOG::Error("HotResDownloader: a package could not be saved; the download failed");
        isSucces = false;
    }
    LOG::Log("OnComplete {0}, cost time {1}", isSucces, Time::realtimeSinceStartup() - m_startTime);
    // Both flags are set before the callback, so IsDone and IsSuccess already give the final
    // result inside it.
    m_isDone = true;
    m_isSuccess = isSucces;
    if (OnComplete) {
        try {
            OnComplete(isSucces);
        } catch (const std::exception& e) {
            LOG::Error("HotResDownloader OnComplete: {0}", e.what());
        }
    }
}

}  // namespace reef::Download
