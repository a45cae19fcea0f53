/*
 * Hands the downloader's events to optional handlers and keeps their exceptions from reaching the
 * caller. Each Raise method does nothing when its handler is empty and otherwise calls it at once
 * through one shared wrapper. The constructor stores three settings and checks two of them.
 */
#include "download/downloader_config.h"

#include <exception>
#include <string>

#include "engine/base/error.h"
#include "log/log.h"

namespace reef::Tormik {

namespace {

// Catches whatever f throws, not just std::exception, and logs it with the event's name. With
// plainLog the text goes to the ordinary log instead of the error log; only OnProgress asks for
// that.
template <class F>
void Guarded(const char* event, bool plainLog, F&& f) {
    try {
        f();
    } catch (...) {
        const std::string text =
            std::string(event) + " handler failed: " + ExceptionText(std::current_exception());
        if (plainLog)
            LOG::Log(text);
        else
            LOG::Error(text);
    }
}

}  // namespace

DownloaderConfig::DownloaderConfig(std::string httpHost, std::int32_t retryCount,
                                   std::vector<std::string> fileNames)
    : HttpHost(std::move(httpHost)), RetryCount(retryCount), FileNames(std::move(fileNames)) {
    // Tests the members, because the parameters have already been moved from.
    LOG::Assert(!HttpHost.empty() && !FileNames.empty(),
                "httpurl and fileNames can not be empty or null!");
}

void DownloaderConfig::RaiseProgress(std::int64_t size) const {
    if (OnProgress) Guarded("OnProgress", true, [&] { OnProgress(size); });
}

void DownloaderConfig::RaiseFileComplete(const std::string& fileName, const Bytes& buff,
                                         DownloadData& data) const {
    if (OnFileComplete)
        Guarded("OnFileComplete", false, [&] { OnFileComplete(fileName, buff, data); });
}

void DownloaderConfig::RaiseFileError(const std::string& url, const std::string& fileName,
                                      const std::string& reason, DownloadData& data) const {
    if (OnFileError)
        Guarded("OnFileError", false, [&] { OnFileError(url, fileName, reason, data); });
}

void DownloaderConfig::RaiseComplete(bool isSucces) const {
    if (OnComplete) Guarded("OnComplete", false, [&] { OnComplete(isSucces); });
}

}  // namespace reef::Tormik
