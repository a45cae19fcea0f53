// Fetches packages as byte ranges of one remote file, several requests at a time.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "download/download_data.h"
#include "download/downloader_config.h"
#include "download/request.h"

namespace reef::Tormik {

// Builds its units from the config (adjacent packages merged into one request in merge mode),
// runs at most m_concurrentCount requests at once, checks digests, retries failed units
// before starting new ones, and reports through the config's events. Everything runs on the
// main thread: Update once per frame polls the requests and reports progress; outcomes arrive
// through the main-thread action queue, or at once while a frame waits for its time and a web
// result comes in (Loop idle pump), so a unit never waits for a frame to be followed.
class Downloader {
public:
    static inline std::int32_t ConcurrentCount = 10;
    // Units are closed once they reach this many bytes (or a package alone does).
    static inline std::int32_t MaxMergeCount = 1048576;

    // ConcurrentCount, MaxMergeCount and Request::TIMEOUT as compiled in (tests).
    static void ResetDefaults();

    explicit Downloader(DownloaderConfig config);
    // Stops: nothing is reported after the downloader is gone.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // At least 1.
    void SetConcurrentCount(std::int32_t count);
    void Start();
    // Drops the requests in flight; their units go back to the front of the line, so a later
    // Start goes on where this one stopped. Nothing is reported.
    void Stop();
    void Update();

    // The downloader's handlers of its requests (userData is the request's unit).
    void OnReceiveData(Request* request, const std::string& filePath, std::int64_t size,
                       DownloadData* userData);
    void OnSuccess(Request& request, DownloadData* userData);
    void OnFailed(Request& request, DownloadData* userData);

    const DownloaderConfig& config() const { return m_config; }
    const std::vector<std::shared_ptr<DownloadData>>& units() const { return m_dataDic; }
    std::int64_t downloadSize() const { return m_downloadSize; }
    bool isDownloading() const { return m_isDownloading; }
    bool isDone() const { return m_isDone; }
    int errorCount() const { return m_errorCount; }
    int successCount() const { return m_successCount; }
    // Requests started whose outcome has not been handled yet.
    int inFlightCount() const { return m_inFlight; }
    std::int32_t concurrentCount() const { return m_concurrentCount; }

private:
    void BuildMerged();
    void BuildSingle(bool withPositions);
    void CloseUnit(std::shared_ptr<DownloadData> unit, bool logCount);
    void StartNext();
    void Finished(Request& request, DownloadData* unit);
    // Marks done and reports when every unit has an outcome; true then.
    bool CheckDone();
    // Polls the requests in flight. Also a frame pump while downloading: results seen at the
    // start of a frame are handled by the main-thread queue in that same frame, so the next
    // unit starts one frame after the last one ended, not two.
    void PollRequests();
    // Between frames, when a web result has come in: polls, and hands the outcomes found to
    // their handlers at once, so a finished unit's successor starts without waiting a frame.
    void PollBetweenFrames();
    void StopPolling();

    DownloaderConfig m_config;
    std::int64_t m_downloadSize = 0;
    bool m_isDownloading = false;
    bool m_isDone = false;
    int m_pump = 0;                     // the frame pump while downloading, 0 when none
    int m_idlePump = 0;                 // its pump between frames
    std::shared_ptr<bool> m_pumpAlive;  // the pump's view of this downloader
    int m_errorCount = 0;
    int m_successCount = 0;
    int m_inFlight = 0;
    std::vector<std::shared_ptr<DownloadData>> m_dataDic;
    std::deque<std::shared_ptr<DownloadData>> m_waitQueue;
    std::deque<std::shared_ptr<DownloadData>> m_retryQueue;
    std::vector<std::shared_ptr<Request>> m_downloadingList;
    std::vector<std::shared_ptr<Request>> m_addList;
    std::vector<std::shared_ptr<Request>> m_removeList;
    std::int32_t m_concurrentCount = ConcurrentCount;
};

}  // namespace reef::Tormik
