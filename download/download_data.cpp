/*
 * Tracks one download unit through its attempts: it creates the request, checks the received body
 * against the digests and decides whether a failure is final. OnSuccess turns a digest mismatch
 * into a call to OnFailed, so both kinds of failure share one counter. Until that counter reaches
 * m_totalRetryCount, Status is left unchanged, which the downloader takes as a request to retry.
 */
#include "download/download_data.h"

#include <algorithm>

#include "download/file_check.h"
#include "download/http_request.h"
#include "log/log.h"

namespace reef::Tormik {

DownloadData::DownloadData(std::int32_t retryCount)
    : m_retryCount(retryCount), m_totalRetryCount(2 * retryCount) {}

void DownloadData::AddPackage(std::uint32_t startPos, std::uint32_t endPos, std::string name) {
    m_startPos.push_back(startPos);
    m_endPos.push_back(endPos);
    if (m_saveFiles.empty()) m_saveFileStr.clear();
    m_saveFileStr += name;
    m_saveFiles.push_back(std::move(name));
}

void DownloadData::SetMd5(std::vector<std::string> md5s) {
    m_md5 = std::move(md5s);
    m_totalRetryCount = 3 * m_retryCount;
}

std::int64_t DownloadData::PackageLength(std::size_t i) const {
    const std::int64_t length = std::int64_t(m_endPos[i]) - std::int64_t(m_startPos[i]) + 1;
    return std::max<std::int64_t>(length, 0);
}

std::shared_ptr<Request> DownloadData::CreateRequest(const std::string& host,
                                                     const std::string& fileName) {
    if (host.empty()) {
        AppendReason("https host is null or empty");
        return nullptr;
    }
    DownloadSize = 0;
    m_cdnFileName = fileName;
    auto request =
        std::make_shared<HttpRequest>(host + fileName, fileName, RangeStart(), RangeEnd(), this);
    // Needed because RangeStart and RangeEnd are both 0 without positions, which looks the same as
    // a range holding just byte 0.
    request->m_hasRange = HasPositions();
    return request;
}

void DownloadData::OnSuccess(const std::shared_ptr<const Bytes>& buff,
                             std::optional<bool> digestsMatch) {
    Buff = buff;
    if (!m_md5.empty() && !(digestsMatch ? *digestsMatch : DigestsMatch())) {
        // A wrong digest ends the current tier: the next attempt starts the next one.
        for (std::int32_t tier = 1; tier <= 3; ++tier) {
            const std::int32_t end = tier * m_retryCount;
            if (end > m_currentRetryCount) {
                // One less than the tier's end, because OnFailed adds one. With a retry count of 3
                // and no earlier failures, the first mismatch sets 2 and OnFailed makes it 3;
                // further mismatches lead to 6 and then 9, the total, where the unit fails.
                m_currentRetryCount = end - 1;
                break;
            }
        }
        OnFailed("md5 check failed");
        return;
    }
    Status = DownloadStatus::SUCCESS;
}

void DownloadData::OnFailed(const std::string& reason) {
    ++m_currentRetryCount;
    AppendReason(std::to_string(m_currentRetryCount) + ": " + reason);
    if (m_currentRetryCount >= m_totalRetryCount) {
        LOG::Log("{0}  Data OnFailed max", m_saveFileStr);
        Status = DownloadStatus::FAILED;
    }
}

void DownloadData::AppendReason(const std::string& line) {
    if (!FailedReason.empty()) FailedReason += '\n';
    FailedReason += line;
}

bool DownloadData::DigestsMatch() const {
    if (!Buff) return false;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < m_md5.size(); ++i) {
        if (!HasPositions()) return FileCheck::CheckByMD5(*Buff, m_md5[i]);
        if (i >= m_startPos.size()) break;
        const auto length = std::size_t(PackageLength(i));
        // The body holds the packages back to back, so packages of 100 and 50 bytes are checked at
        // offsets 0 and 100. An empty digest skips the check, but its length must still move the
        // offset.
        if (!m_md5[i].empty() && !FileCheck::CheckByMD5(*Buff, offset, length, m_md5[i]))
            return false;
        offset += length;
    }
    return true;
}

}  // namespace reef::Tormik
