// One request for a unit of packages.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/file_writer_buffer.h"

namespace reef::Tormik {

class DownloadData;

// A request's outcome reaches its handlers through the main-thread action queue, never from
// inside Start or Update; its owner may hand it over sooner with RunOutcome. Once disposed, a
// request tells nobody anything, even an outcome already queued. Create requests with
// std::make_shared.
class Request : public std::enable_shared_from_this<Request> {
public:
    // Seconds a request may take; ranges above 2 MiB get four times as long. Settable (tests).
    static inline int TIMEOUT = 60;

    using SuccessHandler =
        std::function<void(Request& request, const std::string& filePath,
                           const std::shared_ptr<const Bytes>& buff, DownloadData* userData)>;
    using FailedHandler = std::function<void(Request& request, const std::string& filePath,
                                             const std::string& reason, DownloadData* userData)>;
    using ReceiveHandler = std::function<void(Request& request, const std::string& filePath,
                                              std::int64_t size, DownloadData* userData)>;

    // A range is asked for when endPos is not 0, or when the owner sets m_hasRange (a unit with
    // positions: a one-byte package at the start of the file is the range 0-0).
    Request(std::string url, std::string filePath, std::uint32_t startPos, std::uint32_t endPos,
            DownloadData* userData);
    virtual ~Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    virtual void Start(bool isRetry) = 0;
    virtual void Stop() = 0;
    virtual void Update() = 0;
    virtual void Dispose() = 0;

    // Handlers run in the order added.
    std::vector<SuccessHandler> OnSuccess;
    std::vector<FailedHandler> OnFailed;
    std::vector<ReceiveHandler> OnReceiveData;

    std::string m_url;  // host + file name
    std::uint32_t m_startPos = 0;
    std::uint32_t m_endPos = 0;
    std::string m_filePath;  // the remote file name
    DownloadData* m_userData = nullptr;

    bool m_hasRange = false;
    // Set with a successful body whose digests were checked as it arrived: whether they held.
    std::optional<bool> m_digestsMatch;

    bool ranged() const { return m_hasRange || m_endPos != 0; }
    // Its success or failure has been handed to the handlers.
    bool completed() const { return m_completed; }
    bool disposed() const { return m_disposed; }
    // Hands a queued outcome to the handlers now instead of at the queue's turn (which then
    // does nothing). Main thread, outside this request's Start and Update.
    void RunOutcome();

protected:
    // Queue the outcome for the handlers (main-thread action queue).
    void DeliverSuccess(std::shared_ptr<const Bytes> buff);
    void DeliverFailed(std::string reason);
    // At once, for each piece of the body.
    void RaiseReceive(std::int64_t size);
    // Marks the request disposed and drops its handlers.
    void MarkDisposed();

private:
    void Queue(std::function<void()> outcome);

    bool m_completed = false;
    bool m_disposed = false;
    std::function<void()> m_outcome;  // queued, not yet handed over
};

}  // namespace reef::Tormik
