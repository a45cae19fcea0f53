/*
 * Splits the configured files into DownloadData units and fetches them with a limited number of
 * concurrent requests. The constructor queues the units, Start fills the slots and installs the
 * loop pumps, and each finished request passes through Finished, which reports its unit or queues
 * it for a retry and then starts the next one. Requests move from m_addList to m_downloadingList
 * and, once finished, through m_removeList, with PollRequests doing the moves so that handlers
 * don't change the list being polled. CheckDone ends the run when every unit has succeeded or
 * failed. Stop puts interrupted units back in the queue, so a later Start resumes the work.
 */
#include "download/downloader.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "engine/core/loop.h"
#include "log/log.h"

namespace reef::Tormik {

Downloader::Downloader(DownloaderConfig config) : m_config(std::move(config)) {
    const std::size_t count = m_config.FileNames.size();
    // Positions count only when both lists have one entry per file. An empty file list gives
    // false, which also keeps BuildMerged from calling front() on an empty vector.
    const bool withPositions = count > 0 && m_config.startPositions.size() == count &&
                               m_config.endPositions.size() == count;
    LOG::Assert(withPositions || (m_config.startPositions.empty() && m_config.endPositions.empty()),
                "position count does not match the file count. file count: {0} start count: "
                "{1} end count: {2}",
                std::int64_t(count), std::int64_t(m_config.startPositions.size()),
                std::int64_t(m_config.endPositions.size()));
    if (m_config.isMergeFile && withPositions) {
        BuildMerged();
    } else {
        BuildSingle(withPositions);
    }
}

void Downloader::ResetDefaults() {
    ConcurrentCount = 10;
    MaxMergeCount = 1048576;
    Request::TIMEOUT = 60;
}

Downloader::~Downloader() {
    // The pumps and request handlers capture this, so they must be stopped before the members go
    // away.
    Stop();
}

// Joins neighbouring ranges into one unit so that a single request fetches several files. A unit
// is closed when the next file does not fit, which leaves the last unit to be closed after the
// loop.
void Downloader::BuildMerged() {
    const auto& names = m_config.FileNames;
    const auto& md5s = m_config.Md5s;
    LOG::Assert(md5s.empty() || md5s.size() == names.size(),
                "文件个数与md5个数不一致. file count: {0} md5 count: {1}",
                std::int64_t(names.size()), std::int64_t(md5s.size()));
    const std::int64_t maxMerge = MaxMergeCount;

    auto unit = std::make_shared<DownloadData>(m_config.RetryCount);
    std::vector<std::string> unitMd5;
    std::int64_t merged = 0;
    std::int64_t previousEnd = m_config.startPositions.front();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::int64_t start = m_config.startPositions[i];
        const std::int64_t end = m_config.endPositions[i];
        const std::int64_t length = end - start + 1;
        // The size is tested before the file is added, so a unit can pass the limit. With a limit
        // of 1000, adjacent files of 400, 500 and 200 bytes share a unit of 1100, and the next
        // file starts a new one. A file of 1000 bytes or more gets a unit of its own, since the
        // file after it finds the limit already reached.
        if (!unit->m_saveFiles.empty() &&
            (std::llabs(start - previousEnd) > 1 || merged >= maxMerge || length >= maxMerge)) {
            if (!md5s.empty()) unit->SetMd5(std::move(unitMd5));
            unitMd5.clear();
            CloseUnit(std::move(unit), true);
            unit = std::make_shared<DownloadData>(m_config.RetryCount);
            merged = 0;
        }
        // A missing digest becomes an empty string to keep the digests aligned with the packages
        // by index; for a unit with positions, DigestsMatch skips it.
        if (!md5s.empty()) unitMd5.push_back(i < md5s.size() ? md5s[i] : std::string());
        unit->AddPackage(m_config.startPositions[i], m_config.endPositions[i], names[i]);
        merged += length;
        previousEnd = end;
    }
    if (!md5s.empty()) unit->SetMd5(std::move(unitMd5));
    CloseUnit(std::move(unit), false);
}

void Downloader::BuildSingle(bool withPositions) {
    const auto& names = m_config.FileNames;
    const auto& md5s = m_config.Md5s;
    if (!md5s.empty())
        LOG::Assert(md5s.size() == names.size(),
                    "文件个数与md5个数不一致. file count: {0} md5 count: {1}",
                    std::int64_t(names.size()), std::int64_t(md5s.size()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto unit = std::make_shared<DownloadData>(m_config.RetryCount);
        if (!md5s.empty()) unit->SetMd5({i < md5s.size() ? md5s[i] : std::string()});
        // Without positions the unit has no packages, so its request carries no range and its
        // digest covers the whole body.
        if (withPositions)
            unit->AddPackage(m_config.startPositions[i], m_config.endPositions[i], names[i]);
        CloseUnit(std::move(unit), false);
    }
}

void Downloader::CloseUnit(std::shared_ptr<DownloadData> unit, bool logCount) {
    if (logCount) LOG::Log("merge file count = {0}", std::int64_t(unit->m_saveFiles.size()));
    // m_dataDic keeps every unit for the whole run: CheckDone compares against its size, and the
    // request handlers hold raw pointers to the units.
    m_dataDic.push_back(unit);
    m_waitQueue.push_back(std::move(unit));
}

void Downloader::SetConcurrentCount(std::int32_t count) {
    // At least one, since Start would otherwise launch nothing. Start reads the value when it
    // fills the slots, so a change during a run does not add or remove any.
    m_concurrentCount = std::max<std::int32_t>(1, count);
}

void Downloader::Start() {
    if (m_isDownloading || m_isDone) return;
    m_isDownloading = true;
    // The flag is tested on each pass because StartNext can raise a file error, whose handler may
    // call Stop.
    for (std::int32_t i = 0; i < m_concurrentCount && m_isDownloading; ++i) StartNext();
    if (!m_pump && m_isDownloading) {
        m_pumpAlive = std::make_shared<bool>(true);
        // The weak token makes a callback that still runs after StopPolling return before it
        // touches this.
        m_pump = Loop::AddFramePump([this, alive = std::weak_ptr<bool>(m_pumpAlive)] {
            if (alive.lock()) PollRequests();
        });
        m_idlePump = Loop::AddIdlePump([this, alive = std::weak_ptr<bool>(m_pumpAlive)] {
            if (alive.lock()) PollBetweenFrames();
        });
    }
}

void Downloader::StopPolling() {
    if (m_pump) Loop::RemoveFramePump(m_pump);
    if (m_idlePump) Loop::RemoveIdlePump(m_idlePump);
    m_pump = m_idlePump = 0;
    m_pumpAlive.reset();
}

void Downloader::StartNext() {
    // Starts at most one request per call. The loop repeats only when a unit fails for lack of a
    // host, so that the remaining units are failed and counted too.
    while (m_isDownloading) {
        std::shared_ptr<DownloadData> unit;
        bool isRetry = false;
        if (!m_retryQueue.empty()) {
            unit = std::move(m_retryQueue.front());
            m_retryQueue.pop_front();
            isRetry = true;
        } else if (!m_waitQueue.empty()) {
            unit = std::move(m_waitQueue.front());
            m_waitQueue.pop_front();
        } else {
            return;
        }

        std::shared_ptr<Request> request =
            unit->CreateRequest(m_config.HttpHost, m_config.integrationFileName);
        if (!request) {
            // Nothing can be fetched without a host: the unit fails for good.
            unit->Status = DownloadStatus::FAILED;
            ++m_errorCount;
            m_config.RaiseFileError("", m_config.integrationFileName, unit->FailedReason, *unit);
            if (CheckDone()) return;
            continue;
        }
        DownloadData* data = unit.get();
        // The unit's own handlers are added ahead of the downloader's: Finished reads the Status
        // and DownloadSize that they set.
        request->OnReceiveData.push_back([data](Request&, const std::string&, std::int64_t size,
                                                DownloadData*) { data->OnReceiveData(size); });
        request->OnSuccess.push_back(
            [data](Request& r, const std::string&, const std::shared_ptr<const Bytes>& buff,
                   DownloadData*) { data->OnSuccess(buff, r.m_digestsMatch); });
        request->OnFailed.push_back([data](Request&, const std::string&, const std::string& reason,
                                           DownloadData*) { data->OnFailed(reason); });
        request->OnReceiveData.push_back(
            [this](Request& r, const std::string& filePath, std::int64_t size,
                   DownloadData* userData) { OnReceiveData(&r, filePath, size, userData); });
        request->OnSuccess.push_back([this](Request& r, const std::string&,
                                            const std::shared_ptr<const Bytes>&,
                                            DownloadData* userData) { OnSuccess(r, userData); });
        request->OnFailed.push_back([this](Request& r, const std::string&, const std::string&,
                                           DownloadData* userData) { OnFailed(r, userData); });
        ++m_inFlight;
        m_addList.push_back(request);
        request->Start(isRetry);
        return;
    }
}

void Downloader::OnReceiveData(Request*, const std::string&, std::int64_t size,
                               DownloadData* userData) {
    if (!userData) {
        LOG::Error("Downloader OnProcess userData is NotDownloadData");
        return;
    }
    // The same bytes are also counted in the unit, which lets Finished and Stop take a failed or
    // interrupted attempt out of the total.
    m_downloadSize += size;
}

void Downloader::OnSuccess(Request& request, DownloadData* userData) {
    Finished(request, userData);
}

void Downloader::OnFailed(Request& request, DownloadData* userData) {
    Finished(request, userData);
}

void Downloader::Finished(Request& request, DownloadData* unit) {
    if (!unit) {
        LOG::Error("Downloader OnProcess userData is NotDownloadData");
        return;
    }
    --m_inFlight;
    // Disposal waits for the next PollRequests or Stop, because this code runs inside one of the
    // request's own handlers.
    m_removeList.push_back(request.shared_from_this());
    switch (unit->Status) {
        case DownloadStatus::FAILED:
            ++m_errorCount;
            m_downloadSize -= unit->DownloadSize;
            m_config.RaiseFileError(request.m_url, request.m_filePath, unit->FailedReason, *unit);
            break;
        case DownloadStatus::SUCCESS:
            ++m_successCount;
            if (unit->Buff) m_config.RaiseFileComplete(request.m_filePath, *unit->Buff, *unit);
            // The caller has its bytes: holding every unit's body would keep the whole tree
            // in memory.
            unit->Buff.reset();
            break;
        default:
            // Any other status means attempts remain. The lost bytes leave the total, so with 1000
            // bytes counted and 300 of them from this attempt, progress drops to 700 before the
            // retry.
            m_downloadSize -= unit->DownloadSize;
            unit->DownloadSize = 0;
            m_retryQueue.push_back(unit->shared_from_this());
            break;
    }
    if (!m_isDownloading) return;  // a handler stopped the downloader
    if (!CheckDone()) StartNext();
}

bool Downloader::CheckDone() {
    // A unit waiting for a retry is in neither counter, so the sum reaches the unit count only
    // when all are settled. With no units, 0 equals 0 and the run completes as a success.
    if (m_errorCount + m_successCount != int(m_dataDic.size())) return false;
    // Set before the handlers run, so a call to Start or Update from one of them returns at once.
    m_isDone = true;
    m_config.RaiseProgress(m_downloadSize);  // the last figure, before the completion
    m_config.RaiseComplete(m_errorCount == 0);
    return true;
}

void Downloader::Update() {
    if (!m_isDownloading || m_isDone) return;
    // With no units no request ever finishes, so completion has to be raised from here.
    if (m_dataDic.empty()) {
        CheckDone();
        return;
    }
    PollRequests();
    m_config.RaiseProgress(m_downloadSize);
}

void Downloader::PollRequests() {
    if (!m_isDownloading || m_isDone) return;
    // Additions come before removals: a request that finished before its first poll is in both
    // lists, and erasing first would miss it and then add it for good.
    for (auto& r : m_addList) m_downloadingList.push_back(std::move(r));
    m_addList.clear();
    for (auto& r : m_removeList) {
        r->Dispose();
        std::erase(m_downloadingList, r);
    }
    m_removeList.clear();
    // A copy, because a handler may call Stop, which clears m_downloadingList; it also keeps the
    // requests alive during the loop.
    const auto polling = m_downloadingList;
    for (const auto& r : polling) r->Update();
}

void Downloader::PollBetweenFrames() {
    PollRequests();
    const auto polled = m_downloadingList;
    for (const auto& r : polled) {
        // Tested for each request, since handling an earlier one may have stopped or completed the
        // run.
        if (!m_isDownloading || m_isDone) return;
        r->RunOutcome();
    }
}

void Downloader::Stop() {
    std::vector<std::shared_ptr<DownloadData>> interrupted;
    for (auto* list : {&m_addList, &m_downloadingList}) {
        for (auto& r : *list) {
            // Collected before r->Stop(), while the request still counts as unfinished; finished
            // requests have already been settled by Finished.
            if (!r->completed() && !r->disposed() && r->m_userData)
                interrupted.push_back(r->m_userData->shared_from_this());
            r->Stop();
        }
        list->clear();
    }
    for (auto& r : m_removeList) r->Dispose();
    m_removeList.clear();
    // Walking backwards while pushing to the front keeps the order: interrupted A and B ahead of a
    // queued C give A, B, C.
    for (auto it = interrupted.rbegin(); it != interrupted.rend(); ++it) {
        m_downloadSize -= (*it)->DownloadSize;
        (*it)->DownloadSize = 0;
        m_retryQueue.push_front(*it);
    }
    m_inFlight = 0;
    m_isDownloading = false;
    StopPolling();
}

}  // namespace reef::Tormik
