/*
 * Runs one HTTP GET for a segment and turns its outcome into a success or failure delivery. Start
 * builds the web request and its handler, sets digests, limit, header and time-out, and only then
 * sends. Update polls the result and delivers once it is final and, for a successful one, the
 * body's hashing has settled. Finish then drops both objects, which leaves room for another Start
 * unless the request was disposed. Dispose and the destructor abort a web request still held.
 */
#include "download/http_request.h"

#include <ctime>
#include <exception>
#include <string>

#include "download/download_data.h"
#include "engine/core/time.h"
#include "engine/io/web_request.h"

namespace reef::Tormik {

namespace {

constexpr std::int64_t kLongRange = 2097152;

// "2024-05-01%2012:30:05": the local date and time, ready for a query string.
std::string RetryStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // %%20 comes out as a literal %20; with a four-digit year the 21 characters and the terminator
    // fit easily.
    std::strftime(text, sizeof text, "%Y-%m-%d%%20%H:%M:%S", &local);
    return text;
}

}  // namespace

HttpRequest::~HttpRequest() {
    if (m_webRequest) m_webRequest->Abort();
}

int HttpRequest::TimeoutFor(std::uint32_t startPos, std::uint32_t endPos) {
    // Widened to signed 64 bits, so an end below the start gives a negative span and the plain
    // time-out instead of wrapping. The end is inclusive: 0-2097152 has a span equal to kLongRange
    // and keeps TIMEOUT, 0-2097153 gets four times as much.
    const std::int64_t span = std::int64_t(endPos) - std::int64_t(startPos);
    return span > kLongRange ? 4 * TIMEOUT : TIMEOUT;
}

void HttpRequest::Start(bool isRetry) {
    if (disposed() || m_webRequest) return;
    try {
        m_sentUrl = m_url;
        if (isRetry) m_sentUrl += "?" + RetryStamp();
        m_webRequest = WebRequest::Get(m_sentUrl);
        m_handler = std::make_shared<HttpDownloadHandler>();
        // This request holds the handler, so a strong pointer in the handler's callback would make
        // a cycle that frees neither.
        m_handler->onReceive = [weak = weak_from_this()](std::size_t size) {
            if (auto self = weak.lock())
                static_cast<HttpRequest&>(*self).RaiseReceive(std::int64_t(size));
        };
        if (m_userData && !m_userData->m_md5.empty()) {
            std::vector<std::size_t> lengths;
            for (std::size_t i = 0; i < m_userData->m_startPos.size(); ++i)
                lengths.push_back(std::size_t(m_userData->PackageLength(i)));
            m_handler->SetDigests(std::move(lengths), m_userData->m_md5);
        }
        m_webRequest->SetDownloadHandler(m_handler);
        if (ranged()) {
            m_handler->SetLimit(std::size_t(m_endPos) - m_startPos + 1);
            m_webRequest->SetRequestHeader(
                "Range", "bytes=" + std::to_string(m_startPos) + "-" + std::to_string(m_endPos));
            m_webRequest->timeout = TimeoutFor(m_startPos, m_endPos);
        } else {
            m_webRequest->timeout = TIMEOUT;
        }
        m_sendTime = Time::realtimeSinceStartup();
        m_webRequest->SendWebRequest();
    } catch (const std::exception& e) {
        // Drops whatever was built before the throw, so that m_webRequest does not block a later
        // Start.
        Finish();
        DeliverFailed(std::string("create web request failed. ") + e.what());
    }
}

void HttpRequest::Update() {
    if (!m_webRequest || disposed()) return;
    const WebRequest& web = *m_webRequest;
    const std::string code = std::to_string(web.responseCode());
    switch (web.result()) {
        case WebRequestResult::InProgress: return;
        case WebRequestResult::ConnectionError:
        case WebRequestResult::DataProcessingError:
            DeliverFailed("web request error: " + code + " (" + web.error() + ")");
            break;
        case WebRequestResult::ProtocolError:
            DeliverFailed("web request httperror error: " + code + " " + web.error());
            break;
        case WebRequestResult::Success: {
            if (m_handler && !m_handler->settled()) return;  // its hashing catches up first
            const long status = web.responseCode();
            std::shared_ptr<const Bytes> body = m_handler ? m_handler->Data() : nullptr;
            // 206 is a partial answer, so it fails when no range was asked for. A 200 to a ranged
            // request goes on: the handler's limit caps its length and the test below catches a
            // short one.
            if ((status != 200 && status != 206) || (status == 206 && !ranged())) {
                DeliverFailed("response code " + code);
            } else if (!body) {
                DeliverFailed("buff is null");
            } else if (ranged() && std::int64_t(body->size()) <
                                       std::int64_t(m_endPos) - std::int64_t(m_startPos) + 1) {
                // A body that ended early (no length announced, connection closed).
                DeliverFailed("buff length " + std::to_string(body->size()) +
                              " is shorter than the range bytes=" + std::to_string(m_startPos) +
                              "-" + std::to_string(m_endPos));
            } else {
                // A mismatch does not fail the request here; the verdict is stored before the
                // delivery it belongs to.
                m_digestsMatch = m_handler->digestsMatch();
                DeliverSuccess(std::move(body));
            }
            break;
        }
    }
    Finish();
}

void HttpRequest::Finish() {
    // A hashing job still running holds its own reference to the handler, so these resets do not
    // free it under the job.
    m_webRequest.reset();
    m_handler.reset();
}

void HttpRequest::Dispose() {
    if (m_webRequest) m_webRequest->Abort();
    Finish();
    MarkDisposed();
}

}  // namespace reef::Tormik
