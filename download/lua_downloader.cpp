/*
 * Exposes the segmented downloader, its config, data and file checks, and the hot-resource driver
 * to Lua scripts. BindTormik and BindHotResDownloader declare the classes on a Lua state, and
 * BindDownloader runs both. Script functions travel as ScriptEvent objects inside the config's
 * std::function events: SetEvent wraps one on assignment, and FunctionOf takes it out again on
 * reading.
 */
#include "download/lua_downloader.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "binding/script_ref.h"
#include "download/download_data.h"
#include "download/downloader.h"
#include "download/downloader_config.h"
#include "download/file_check.h"
#include "download/hot_res_downloader.h"
#include "engine/core/game_object.h"
#include "lua/bindings.h"
#include "lua/class.h"

namespace reef {

namespace {

using Download::HotResDownloader;
using Tormik::Bytes;
using Tormik::DownloadData;
using Tormik::Downloader;
using Tormik::DownloaderConfig;
using Tormik::FileCheck;

// A config event that calls a script function; its type lets the getter find the function.
struct ScriptEvent {
    ScriptFunction fn;
    // The signature of the event picks the overload: a size for progress, a flag for completion,
    // the longer lists for a finished or failed file.
    void operator()(std::int64_t size) const { fn.Call(size); }
    void operator()(bool ok) const { fn.Call(ok); }
    // Hands the script a shared_ptr instead of the reference, so it may keep the data after the
    // event returns. That needs data to be owned by a shared_ptr already; otherwise
    // shared_from_this throws std::bad_weak_ptr.
    void operator()(const std::string& fileName, const Bytes& buff, DownloadData& data) const {
        fn.Call(fileName, buff, data.shared_from_this());
    }
    void operator()(const std::string& url, const std::string& fileName, const std::string& reason,
                    DownloadData& data) const {
        fn.Call(url, fileName, reason, data.shared_from_this());
    }
};

// target gives null both for an unset event and for one holding some other callable, such as a C++
// lambda; the script then reads an empty function. The match is on the exact stored type, which is
// why SetEvent stores a ScriptEvent and not a lambda.
template <class F>
ScriptFunction FunctionOf(const std::function<F>& event) {
    const ScriptEvent* e = event.template target<ScriptEvent>();
    return e ? e->fn : ScriptFunction();
}

// An empty function clears the event. Wrapping it all the same would leave a std::function that
// tests as set but has nothing to call.
template <class F>
void SetEvent(std::function<F>& event, ScriptFunction fn) {
    if (fn) {
        event = ScriptEvent{std::move(fn)};
    } else {
        event = nullptr;
    }
}

void BindTormik(lua_State* L) {
    lua::Enum<Tormik::DownloadStatus>(L, "Tormik.DownloadStatus",
                                      {{"NONE", Tormik::DownloadStatus::NONE},
                                       {"DOWNLOADING", Tormik::DownloadStatus::DOWNLOADING},
                                       {"SUCCESS", Tormik::DownloadStatus::SUCCESS},
                                       {"FAILED", Tormik::DownloadStatus::FAILED}});

    lua::Class<FileCheck>(L, "Tormik.FileCheck")
        .Static("GetMD5", [](const Bytes& b) { return FileCheck::GetMD5(b); })
        .Static(
            "CheckByMD5",
            [](const Bytes& b, const std::string& md5) { return FileCheck::CheckByMD5(b, md5); },
            [](const Bytes& b, std::int64_t offset, std::int64_t count, const std::string& md5) {
                // Checked before the casts: -1 as a std::size_t would become the largest value it
                // can hold. The script sees a negative argument as a plain mismatch, not an error.
                if (offset < 0 || count < 0) return false;
                return FileCheck::CheckByMD5(b, std::size_t(offset), std::size_t(count), md5);
            })
        .Static("CheckMD5", [](const Bytes& b, std::int64_t offset, std::int64_t count,
                               std::string recordMD5) {
            // recordMD5 is a by-value copy that goes back as the second result. With a negative
            // offset or count the && stops before CheckMD5, so the script gets false and its own
            // string unchanged. The call stands apart from make_tuple because the order in which
            // arguments are evaluated is unspecified.
            bool same = offset >= 0 && count >= 0 &&
                        FileCheck::CheckMD5(b, std::size_t(offset), std::size_t(count), recordMD5);
            return std::make_tuple(same, recordMD5);
        });

    // Configs are created under a shared_ptr, so several holders can share one. The plain fields
    // bind straight to members, while the four events need a getter and a setter to convert
    // between ScriptFunction and std::function.
    lua::Class<DownloaderConfig>(L, "Tormik.DownloaderConfig")
        .Static(
            "New", [] { return std::make_shared<DownloaderConfig>(); },
            [](const std::string& host, std::int32_t retryCount, std::vector<std::string> names) {
                return std::make_shared<DownloaderConfig>(host, retryCount, std::move(names));
            })
        .Field("HttpHost", &DownloaderConfig::HttpHost)
        .Field("RetryCount", &DownloaderConfig::RetryCount)
        .Field("FileNames", &DownloaderConfig::FileNames)
        .Field("Md5s", &DownloaderConfig::Md5s)
        .Field("startPositions", &DownloaderConfig::startPositions)
        .Field("endPositions", &DownloaderConfig::endPositions)
        .Field("integrationFileName", &DownloaderConfig::integrationFileName)
        .Field("isMergeFile", &DownloaderConfig::isMergeFile)
        .Field("TcpHosts", &DownloaderConfig::TcpHosts)
        .Method("SetTcpHosts", &DownloaderConfig::SetTcpHosts)
        .Property(
            "OnProgress", [](DownloaderConfig& c) { return FunctionOf(c.OnProgress); },
            [](DownloaderConfig& c, ScriptFunction fn) { SetEvent(c.OnProgress, std::move(fn)); })
        .Property(
            "OnFileComplete", [](DownloaderConfig& c) { return FunctionOf(c.OnFileComplete); },
            [](DownloaderConfig& c, ScriptFunction fn) {
                SetEvent(c.OnFileComplete, std::move(fn));
            })
        .Property(
            "OnFileError", [](DownloaderConfig& c) { return FunctionOf(c.OnFileError); },
            [](DownloaderConfig& c, ScriptFunction fn) { SetEvent(c.OnFileError, std::move(fn)); })
        .Property(
            "OnComplete", [](DownloaderConfig& c) { return FunctionOf(c.OnComplete); },
            [](DownloaderConfig& c, ScriptFunction fn) { SetEvent(c.OnComplete, std::move(fn)); });

    // Each getter returns by value, so a read of Buff copies the whole body; a script that needs
    // it repeatedly does better to keep it in a local. A null Buff reads as empty Bytes, which a
    // script cannot tell from a body of zero length.
    lua::Class<DownloadData>(L, "Tormik.DownloadData")
        .Property("Status", [](DownloadData& d) { return d.Status; })
        .Property("m_startPos", [](DownloadData& d) { return d.m_startPos; })
        .Property("m_endPos", [](DownloadData& d) { return d.m_endPos; })
        .Property("m_saveFiles", [](DownloadData& d) { return d.m_saveFiles; })
        .Property("m_md5", [](DownloadData& d) { return d.m_md5; })
        .Property("FailedReason", [](DownloadData& d) { return d.FailedReason; })
        .Property("DownloadSize", [](DownloadData& d) { return d.DownloadSize; })
        .Property("Buff", [](DownloadData& d) { return d.Buff ? *d.Buff : Bytes(); })
        .Property("m_retryCount", [](DownloadData& d) { return d.m_retryCount; })
        .Property("m_totalRetryCount", [](DownloadData& d) { return d.m_totalRetryCount; })
        .Property("m_currentRetryCount", [](DownloadData& d) { return d.m_currentRetryCount; })
        .Property("m_cdnFileName", [](DownloadData& d) { return d.m_cdnFileName; })
        .Property("m_saveFileStr", [](DownloadData& d) { return d.m_saveFileStr; });

    // ConcurrentCount and MaxMergeCount are static members, so a value written by a script applies
    // to the class and not to one downloader.
    lua::Class<Downloader>(L, "Tormik.Downloader")
        .Static("New",
                [](const DownloaderConfig& config) { return std::make_shared<Downloader>(config); })
        .StaticField("ConcurrentCount", &Downloader::ConcurrentCount)
        .StaticField("MaxMergeCount", &Downloader::MaxMergeCount)
        .Method("SetConcurrentCount", &Downloader::SetConcurrentCount)
        .Method("Start", &Downloader::Start)
        .Method("Stop", &Downloader::Stop)
        .Method("Update", &Downloader::Update);
}

void BindHotResDownloader(lua_State* L) {
    lua::Class<HotResDownloader>(L, "Download.HotResDownloader")
        .Base<Component>()
        .Static(
            "Get", [] { return HotResDownloader::Get(); },
            [](GameObject* go) { return HotResDownloader::Get(go); })
        .Method(
            "SetDownloadFiles",
            [](HotResDownloader& d, std::vector<FileEntity> files, const std::string& url,
               const std::string& folder) { d.SetDownloadFiles(std::move(files), url, folder); })
        .Method("SetConcurrentCount", &HotResDownloader::SetConcurrentCount)
        .Method("Stop", &HotResDownloader::Stop)
        .Method("StartWithCB",
                [](HotResDownloader& d, ScriptFunction fn) {
                    // An empty function becomes nullptr, so the driver is given no callback rather
                    // than a wrapper around nothing. A lambda is enough here, as no property reads
                    // the function back.
                    if (fn) {
                        d.StartWithCB([fn = std::move(fn)](bool ok) { fn.Call(ok); });
                    } else {
                        d.StartWithCB(nullptr);
                    }
                })
        // The routine runs on the driver's object; a script routine waits for IsDone.
        .Method("StartWithCor",
                [](HotResDownloader& d) {
                    d.StartCoroutine(d.StartWithCor());
                    return &d;
                })
        .Property("IsDone", &HotResDownloader::IsDone)
        .Property("AllSize", &HotResDownloader::AllSize)
        .Property("CurrentSize", &HotResDownloader::CurrentSize)
        .Property("IsSuccess", &HotResDownloader::IsSuccess);
}

}  // namespace

void BindDownloader(lua_State* L) {
    BindTormik(L);
    BindHotResDownloader(L);
}

// Hands over the function's address; no class is declared until BindDownloader is called with a
// state.
void RegisterDownloaderBindings() {
    lua::Bindings::Add("downloader", &BindDownloader);
}

}  // namespace reef
