// One unit of work: the packages that one request fetches.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/file_writer_buffer.h"

namespace reef::Tormik {

class Request;

enum class DownloadStatus : std::int32_t { NONE = 0, DOWNLOADING = 1, SUCCESS = 2, FAILED = 3 };

class DownloadData : public std::enable_shared_from_this<DownloadData> {
public:
    // retryCount is the tier length: 2 tiers without digests, 3 with them (SetMd5).
    explicit DownloadData(std::int32_t retryCount);

    DownloadStatus Status = DownloadStatus::NONE;
    // One entry per package, in file order.
    std::vector<std::uint32_t> m_startPos;
    std::vector<std::uint32_t> m_endPos;
    std::vector<std::string> m_saveFiles;
    std::vector<std::string> m_md5;  // empty: not checked

    std::string FailedReason;       // every attempt's cause, one per line
    std::int64_t DownloadSize = 0;  // bytes of the current attempt
    // The body of the last successful response; released once the unit has been reported.
    std::shared_ptr<const Bytes> Buff;

    std::int32_t m_retryCount = 0;
    std::int32_t m_totalRetryCount = 0;
    std::int32_t m_currentRetryCount = 0;
    std::string m_cdnFileName;
    std::string m_saveFileStr = "null";  // the package names run together, for logs

    void AddPackage(std::uint32_t startPos, std::uint32_t endPos, std::string name);
    // The digests to check; raises the budget to three tiers.
    void SetMd5(std::vector<std::string> md5s);
    bool HasPositions() const { return !m_startPos.empty(); }
    // Bytes of package i (end - start + 1); 0 for a range that ends before it starts.
    std::int64_t PackageLength(std::size_t i) const;
    // First start to last end of the packages; 0 and 0 without positions.
    std::uint32_t RangeStart() const { return HasPositions() ? m_startPos.front() : 0; }
    std::uint32_t RangeEnd() const { return HasPositions() ? m_endPos.back() : 0; }

    // A request for host + fileName, ranged over the packages when it has positions. Null,
    // with the cause added to FailedReason, when the host is empty.
    std::shared_ptr<Request> CreateRequest(const std::string& host, const std::string& fileName);

    // Handlers of the unit's requests.
    void OnReceiveData(std::int64_t size) { DownloadSize += size; }
    // digestsMatch: the verdict of a check made as the body arrived; empty: check it here.
    void OnSuccess(const std::shared_ptr<const Bytes>& buff,
                   std::optional<bool> digestsMatch = std::nullopt);
    void OnFailed(const std::string& reason);

private:
    void AppendReason(const std::string& line);
    // Whether Buff holds every package with its expected digest.
    bool DigestsMatch() const;
};

}  // namespace reef::Tormik
