/*
 * Delivers one outcome per request to its handlers. DeliverSuccess and DeliverFailed wrap the
 * handler calls in a closure, Queue stores it, and RunOutcome runs it once, whether the
 * main-thread queue or the owner gets there first.
 */
#include "download/request.h"

#include <utility>

#include "startup/main_thread_dispatcher.h"

namespace reef::Tormik {

Request::Request(std::string url, std::string filePath, std::uint32_t startPos,
                 std::uint32_t endPos, DownloadData* userData)
    : m_url(std::move(url)),
      m_startPos(startPos),
      m_endPos(endPos),
      m_filePath(std::move(filePath)),
      m_userData(userData) {}

void Request::Queue(std::function<void()> outcome) {
    if (m_completed || m_outcome) return;  // the first outcome holds
    m_outcome = std::move(outcome);
    // The weak pointer keeps a queued action from prolonging the request's life; if the request is
    // gone, nothing runs.
    MainThreadDispatcher::Enqueue([weak = weak_from_this()] {
        if (std::shared_ptr<Request> self = weak.lock()) self->RunOutcome();
    });
}

void Request::RunOutcome() {
    if (!m_outcome) return;
    const auto outcome = std::move(m_outcome);
    // Cleared before the call, so the queue's later RunOutcome finds nothing to do.
    m_outcome = nullptr;
    if (m_disposed || m_completed) return;
    // Set first, so handlers see completed() as true and cannot queue a second outcome.
    m_completed = true;
    outcome();
}

void Request::DeliverSuccess(std::shared_ptr<const Bytes> buff) {
    Queue([this, buff = std::move(buff)] {
        // Keeps the request alive if a handler drops the last outside reference.
        const auto self = shared_from_this();
        const auto handlers = OnSuccess;  // a handler may dispose the request
        for (const auto& h : handlers) h(*this, m_filePath, buff, m_userData);
    });
}

void Request::DeliverFailed(std::string reason) {
    Queue([this, reason = std::move(reason)] {
        const auto self = shared_from_this();
        const auto handlers = OnFailed;
        for (const auto& h : handlers) h(*this, m_filePath, reason, m_userData);
    });
}

void Request::RaiseReceive(std::int64_t size) {
    if (m_disposed) return;
    const auto handlers = OnReceiveData;
    for (const auto& h : handlers) h(*this, m_filePath, size, m_userData);
}

void Request::MarkDisposed() {
    m_disposed = true;
    OnSuccess.clear();
    OnFailed.clear();
    OnReceiveData.clear();
}

}  // namespace reef::Tormik
