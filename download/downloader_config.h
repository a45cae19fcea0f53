// What a Downloader fetches and whom it tells.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "download/file_writer_buffer.h"

namespace reef::Tormik {

class DownloadData;

struct DownloaderConfig {
    DownloaderConfig() = default;
    // Logs an assertion error when the host or the names are missing.
    DownloaderConfig(std::string httpHost, std::int32_t retryCount,
                     std::vector<std::string> fileNames);

    std::string HttpHost;  // base URL, ending with "/"
    std::int32_t RetryCount = 0;
    std::vector<std::string> FileNames;
    // Expected digest of each package (32 hex digits, any case); empty: not checked.
    std::vector<std::string> Md5s;
    // First and last byte (inclusive) of each package in the remote file; empty: no ranges.
    std::vector<std::uint32_t> startPositions;
    std::vector<std::uint32_t> endPositions;
    std::string integrationFileName;  // the remote file, appended to HttpHost
    bool isMergeFile = true;
    std::vector<std::string> TcpHosts;  // kept only

    void SetTcpHosts(std::vector<std::string> hosts) { TcpHosts = std::move(hosts); }

    // Bytes received so far, net of abandoned attempts.
    std::function<void(std::int64_t size)> OnProgress;
    // A unit arrived whole: its bytes, its packages in `data`.
    std::function<void(const std::string& fileName, const Bytes& buff, DownloadData& data)>
        OnFileComplete;
    // A unit failed for good; reason holds every attempt's cause.
    std::function<void(const std::string& url, const std::string& fileName,
                       const std::string& reason, DownloadData& data)>
        OnFileError;
    std::function<void(bool isSucces)> OnComplete;

    // Raise the events; an exception from a handler is logged and goes no further.
    void RaiseProgress(std::int64_t size) const;
    void RaiseFileComplete(const std::string& fileName, const Bytes& buff,
                           DownloadData& data) const;
    void RaiseFileError(const std::string& url, const std::string& fileName,
                        const std::string& reason, DownloadData& data) const;
    void RaiseComplete(bool isSucces) const;
};

}  // namespace reef::Tormik
