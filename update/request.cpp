/*
 * Hands a request's outcome to its handlers from a queued main-thread action, at most once. The
 * flags are checked when the action runs rather than when it is queued, so a request disposed in
 * between stays silent. Received sizes take a direct path and reach the handlers inside the call.
 */
#include "update/request.h"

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

void Request::DeliverSuccess(std::shared_ptr<const Bytes> buff) {
    // The weak pointer lets the request die while the action waits. It is empty unless a
    // shared_ptr owns the request, and the outcome is then dropped silently.
    MainThreadDispatcher::Enqueue([weak = weak_from_this(), buff = std::move(buff)] {
        std::shared_ptr<Request> self = weak.lock();
        if (!self || self->m_disposed || self->m_completed) return;
        self->m_completed = true;
        const auto handlers = self->OnSuccess;  // a handler may dispose the request
        for (const auto& h : handlers) h(*self, self->m_filePath, buff, self->m_userData);
    });
}

void Request::DeliverFailed(std::string reason) {
    MainThreadDispatcher::Enqueue([weak = weak_from_this(), reason = std::move(reason)] {
        std::shared_ptr<Request> self = weak.lock();
        // A failure queued behind a success stops here, since the first to run set m_completed.
        if (!self || self->m_disposed || self->m_completed) return;
        self->m_completed = true;
        const auto handlers = self->OnFailed;
        for (const auto& h : handlers) h(*self, self->m_filePath, reason, self->m_userData);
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
