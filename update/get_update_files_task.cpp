/*
 * Decides what an update has to fetch and unpack. DoTask runs Work, turns a thrown exception or a
 * failure text into one error and then calls the completion callback. Work takes the cached remote
 * list if its number still matches, otherwise fetches a new one, parses it and stores it; it then
 * hands the remote and installed lists to UpdateManager, whose maps Compare walks. Compare fills
 * the task's two lists and total for base packages and leaves module packages in the manager's
 * pending set.
 */
#include "update/get_update_files_task.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "download/url_for_log.h"
#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/io/atomic_file.h"
#include "engine/io/regular_file.h"
#include "engine/io/web_request.h"
#include "install/checked_sum.h"
#include "log/log.h"
#include "update/list_signature.h"
#include "update/local_ticks.h"
#include "update/update_manager.h"

namespace reef {

namespace {

// A remote version list larger than this is refused (a list of 100,000 packages is ~10 MiB).
constexpr std::size_t kMaxVersionListBytes = 64u << 20;
// Packages the comparison names one by one in the log before it only counts them.
constexpr std::size_t kLoggedPackages = 1000;

namespace fs = std::filesystem;

double Since() {
    return Time::realtimeSinceStartup();
}

// The whole file, or nothing when it does not exist (a folder or FIFO there throws).
std::optional<std::string> ReadIfPresent(const std::string& path) {
    // An error other than "not found", such as a denied permission, goes on to ReadRegularFile
    // instead of passing for a missing file.
    std::error_code ec;
    if (fs::status(path, ec).type() == fs::file_type::not_found) return std::nullopt;
    return ReadRegularFile(path);
}

std::string WithoutBom(std::string text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// Comparison notes, outside "PROD" only.
void Note(const std::string& text) {
    if (!AppConst::IsProd()) Debug::Log(text);
}

}  // namespace

GetUpdateFilesTask::GetUpdateFilesTask(std::string url_, std::string zipPath,
                                       std::string remoteVersionNum_)
    : url(std::move(url_)),
      dataZipPath(std::move(zipPath)),
      remoteVersionNum(std::move(remoteVersionNum_)) {}

Routine GetUpdateFilesTask::DoTask() {
    std::string failure;
    try {
        co_await Work(failure);
    } catch (const std::exception& e) {
        failure = e.what();
        // An empty text means success to the callback, so an exception without a message gets one
        // here.
        if (failure.empty()) failure = "the update list could not be prepared";
    } catch (...) {
        failure = "the update list could not be prepared (unknown error)";
    }
    if (!failure.empty()) {
        error = failure;
        LOG::Error("GetUpdateFilesTask = {0}", error);
    }
    if (OnCompelete) OnCompelete(failure);
}

Routine GetUpdateFilesTask::Work(std::string& failure) {
    const std::string dataPath = DataFolders::DataPath();
    const std::string numPath = JoinPackagePath(dataPath, AppConst::HotresVersionNum);
    const std::string remotePath = JoinPackagePath(dataPath, AppConst::HotresRemoteVersion);
    const std::string localPath = JoinPackagePath(dataPath, AppConst::HotresVersion);

    LOG::Log("start version 1, {0}", Since());
    // A missing number counts as changed.
    const std::optional<std::string> localNum = ReadIfPresent(numPath);
    std::optional<EntityMap> remote;
    // A matching number and a cached list that parses are both needed; otherwise remote stays
    // empty and the fetch below runs. The stored number may begin with a UTF-8 byte order mark,
    // which would make equal numbers differ.
    if (localNum && WithoutBom(*localNum) == remoteVersionNum) {
        // A cached list that is missing or unreadable is fetched again.
        if (auto cached = ReadIfPresent(remotePath)) {
            version = std::move(*cached);
            LOG::Log("start version 2, {0}", Since());
            try {
                remote = UpdateManager::ParseVersion(version, url);
            } catch (const Error& e) {
                Debug::LogError(remotePath + " is damaged (" + e.what() +
                                "): fetching the list again");
            }
        } else {
            LOG::Warn("{0} is missing: fetching the list again", remotePath);
        }
    }
    if (!remote) {
        LOG::Log("start version 3, {0}", Since());
        co_await Fetch(failure);
        if (!failure.empty()) co_return;
        LOG::Log("start version 4, {0}", Since());
        // Parsed before it is stored: a damaged download never becomes the cached list.
        try {
            remote = UpdateManager::ParseVersion(version, url);
        } catch (const Error& e) {
            throw Error("the remote version list from " + UrlForLog(url) +
                        " is damaged: " + e.what());
        }
        // The list goes first, the number second. If the second write fails, a changed number is
        // not yet on disk and the next run fetches again; in the reverse order a failed list write
        // would pair the new number with the old list, which would then be reused as current.
        WriteFileAtomically(remotePath, version);
        WriteFileAtomically(numPath, remoteVersionNum);
        LOG::Log("start version 5, {0}", Since());
    }

    UpdateManager& manager = UpdateManager::Instance();
    manager.remoteEntities = std::move(*remote);
    LOG::Log("start version 5.1, {0}", Since());

    // A missing or damaged installed list reads as empty: everything is installed again.
    EntityMap local;
    {
        const std::optional<std::string> localBytes = ReadIfPresent(localPath);
        LOG::Log("start version 5.3 {0}", Since());
        if (localBytes) {
            try {
                local = UpdateManager::ParseVersion(*localBytes, url);
            } catch (const Error& e) {
                Debug::LogError(localPath + " is damaged (" + e.what() +
                                "): every package counts as new");
            }
        }
    }  // the bytes go before the comparison
    LOG::Log("start version 6 {0}", Since());
    manager.localEntities = std::move(local);

    manager.ClearUpdateFiles();
    Compare(manager.remoteEntities, manager.localEntities);
    LOG::Log("totalsize {0}", totalSize);
    LOG::Log("start version 7 {0}", Since());
}

Routine GetUpdateFilesTask::Fetch(std::string& failure) {
    const std::string listUrl = url + "/" + AppConst::HotresVersion;
    co_await FetchInto(listUrl, kMaxVersionListBytes, version, failure);
    if (!failure.empty()) co_return;
    const std::string key = ListSignature::PublicKey();
    if (key.empty()) co_return;
    std::string signature;
    const std::string sigUrl = listUrl + ListSignature::kFileSuffix;
    // The 4096-byte cap only bounds the transfer; Verify insists on the exact length.
    co_await FetchInto(sigUrl, 4096, signature, failure);
    if (!failure.empty()) {
        failure = "the signature of the version list " + UrlForLog(listUrl) +
                  " could not be fetched: " + failure;
    } else {
        try {
            ListSignature::Verify(key, version, signature, listUrl);
        } catch (const Error& e) {
            failure = e.what();
        }
    }
    // A list that failed the signature step is not left behind in the public version member.
    if (!failure.empty()) version.clear();
}

Routine GetUpdateFilesTask::FetchInto(std::string address, std::size_t maxBytes, std::string& body,
                                      std::string& failure) {
    // The address is a value parameter, so the coroutine frame owns it across the wait; body and
    // failure are references and must outlive it, which holds because the callers await this call.
    // The tick count makes the address differ from earlier ones, so a cache in between does not
    // answer with an old list.
    auto request = WebRequest::Get(address + "?t=" + std::to_string(LocalTicksNow()));
    request->timeout = timeOut;
    request->SetDownloadHandler(std::make_shared<DownloadHandlerBuffer>(maxBytes));
    auto op = request->SendWebRequest();
    co_await op;
    // An error text counts as failure even beside a Success result. The body is assigned only
    // after success and otherwise keeps its former content.
    if (request->result() != WebRequestResult::Success || !request->error().empty()) {
        failure = request->error();
        if (failure.empty()) failure = WebRequestResultName(request->result());
        co_return;
    }
    body = request->data();
}

void GetUpdateFilesTask::AddToTotal(const FileEntity& r) {
    // Throwing ends the whole task: the error passes through Compare and Work to the catch in
    // DoTask.
    if (!AddSize(totalSize, r.size))
        throw Error("the remote version list's sizes do not add up (package " + r.fileName +
                    ", size " + std::to_string(r.size) + ")");
}

void GetUpdateFilesTask::Compare(const EntityMap& remote, const EntityMap& local) {
    UpdateManager& manager = UpdateManager::Instance();
    const std::string dataPath = DataFolders::DataPath();
    std::uint32_t moduleTotal = 0;  // a 32-bit sum that wraps
    // Per-package lines for the first packages only; a summary covers the rest.
    std::size_t logged = 0, quiet = 0;
    auto note = [&](const std::string& text) {
        if (logged < kLoggedPackages) {
            ++logged;
            Note(text);
        } else {
            ++quiet;
        }
    };
    // Shares its budget with note: after 990 notes, ten more pending packages go through
    // InsertUpdateBundle and later ones straight into manager.update.
    auto pending = [&](const std::string& name, const FileEntity& r) {
        if (logged < kLoggedPackages) {
            ++logged;
            manager.InsertUpdateBundle(name, r);
        } else {
            ++quiet;
            manager.update.Set(name, r);
        }
    };
    for (const auto& [name, r] : remote) {
        const bool base = r.module == 0;
        // Added before the lookup, so module packages that are already installed count too.
        if (!base) moduleTotal += std::uint32_t(r.size);

        const std::optional<FileEntity> l = local.Find(name);
        if (!l) {
            note("update=> new " + name);
            if (base) {
                needUncompressFiles.push_back(r);
                updateFiles.push_back(r);
                AddToTotal(r);
            } else {
                pending(name, r);
            }
            continue;
        }
        // Module packages only count as installed while their unpacked file is there.
        std::error_code ec;
        // An equal check settles it for a package that is base in both lists, without touching the
        // disk. A package that is a module in either list also needs its unpacked file. The
        // overload with ec reports a file-system error as "no file" rather than throwing.
        if (l->check == r.check &&
            ((base && l->module == 0) ||
             fs::is_regular_file(JoinPackagePath(dataPath, UnpackedFileName(name)), ec)))
            continue;

        if (!base) {
            pending(name, r);
            continue;  // fetched later, on demand
        }
        needUncompressFiles.push_back(r);
        // A zip already there with the listed md5 is only unpacked, not downloaded again, so
        // needUncompressFiles holds every package of updateFiles and possibly more.
        if (PackageZipMatches(JoinPackagePath(dataZipPath, name), r.md5)) continue;
        note("update=> modify " + name);
        updateFiles.push_back(r);
        AddToTotal(r);
    }
    if (quiet)
        LOG::Log(
            "update=> {0} more packages not listed: {1} to download, {2} to unpack, {3} "
            "module packages pending",
            quiet, updateFiles.size(), needUncompressFiles.size(), manager.update.size());
    manager.m_allDownloadHotresSize = std::int32_t(moduleTotal);
}

}  // namespace reef
