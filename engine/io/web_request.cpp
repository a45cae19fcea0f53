/*
 * Turns a URL or file path into a transfer for the I/O thread and applies what comes back to the
 * request on the main thread. SendWebRequest fills a Transfer and submits it; PumpMainThread later
 * takes the resulting events and passes them to Apply, which fills in the response fields, feeds
 * the download handler and sets the final result. The request holds its transfer strongly while
 * the transfer points back weakly, so dropping a request in flight cancels it. Once a result is
 * set, later events for that request are ignored.
 */
#include "engine/io/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <exception>
#include <filesystem>

#include "engine/base/error.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/io/web_io_thread.h"

namespace reef {

const std::string& DownloadHandler::data() const {
    static const std::string empty;
    return empty;
}

const char* WebRequestResultName(WebRequestResult r) {
    switch (r) {
        case WebRequestResult::InProgress: return "InProgress";
        case WebRequestResult::Success: return "Success";
        case WebRequestResult::ConnectionError: return "ConnectionError";
        case WebRequestResult::ProtocolError: return "ProtocolError";
        case WebRequestResult::DataProcessingError: return "DataProcessingError";
    }
    return "?";
}

namespace {

using web_detail::Event;
using web_detail::InitCurlOnce;
using web_detail::IoThread;
using web_detail::Lower;
using web_detail::Transfer;
using web_detail::Trim;

bool HasScheme(std::string_view url) {
    auto colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) return false;
    return std::all_of(url.begin(), url.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool IsFileUrl(std::string_view url) {
    return Lower(url.substr(0, 7)) == "file://";
}

// Callers build file URLs by pasting a path after "file://"; encode what a URL cannot hold
// (spaces, control and non-ASCII bytes) and keep everything else as written.
std::string EscapeLooseFileUrl(std::string_view url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : url) {
        if (c <= ' ' || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

bool ValidHeaderName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        auto c = static_cast<unsigned char>(ch);
        return std::isalnum(c) ||
               std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
    });
}

bool ValidHeaderValue(std::string_view value) {
    // The explicit length 3 keeps the NUL in the set; a view built from the bare literal would
    // stop before it. A CR or LF in a value would end the header line early.
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool g_pumpRegistered = false;
bool g_pumping = false;

}  // namespace

// Applies the I/O thread's events to their requests (main thread).
class WebRequestPump {
public:
    static void Apply(Event& e) {
        Transfer& t = *e.transfer;
        // Comes before the early return below, so the bytes of an abandoned or finished request
        // are taken off the count too.
        if (e.kind == Event::Data) t.queuedBytes -= e.bytes.size();
        // The lock keeps the request alive through the callbacks, even if one of them drops the
        // last outside reference.
        std::shared_ptr<WebRequest> req = t.owner.lock();
        if (!req || req->transfer_ != e.transfer || req->isDone()) return;
        switch (e.kind) {
            case Event::Response: {
                req->responseCode_ = e.code;
                req->statusLine_ = std::move(e.statusLine);
                req->contentLength_ = e.contentLength;
                req->headers_.clear();
                for (auto& [name, value] : e.headers) {
                    // Lowered names let GetResponseHeader match in any case. "Vary: a" and "vary:
                    // b" end as one entry "a, b"; an empty first value is simply replaced.
                    std::string& slot = req->headers_[Lower(name)];
                    slot = slot.empty() ? value : slot + ", " + value;
                }
                if (req->handler_ && e.contentLength >= 0)
                    Call(*req, [&] { req->handler_->ReceiveContentLength(e.contentLength); });
                break;
            }
            case Event::Data:
                req->downloaded_ += e.bytes.size() + e.taken;
                if (e.taken > 0) {
                    if (req->handler_) Call(*req, [&] { req->handler_->ReceiveTaken(e.taken); });
                } else if (req->handler_)
                    Call(*req, [&] {
                        if (!req->handler_->ReceiveData(e.bytes.data(), e.bytes.size())) {
                            const std::string why = req->handler_->refusal();
                            req->Fail(WebRequestResult::DataProcessingError,
                                      why.empty()
                                          ? "The download handler refused the data"
                                          : "The download handler refused the data: " + why);
                        }
                    });
                break;
            case Event::Done:
                // The order matters: a refusal or transfer failure outranks the status code, so a
                // 404 whose transfer broke off is a ConnectionError, not a ProtocolError.
                if (e.refused) {
                    req->Finish(WebRequestResult::DataProcessingError, std::move(e.error));
                } else if (e.failed) {
                    req->Finish(WebRequestResult::ConnectionError, std::move(e.error));
                } else if (e.code >= 400) {
                    std::string error = req->statusLine_.empty()
                                            ? "HTTP error " + std::to_string(e.code)
                                            : req->statusLine_;
                    req->Finish(WebRequestResult::ProtocolError, std::move(error));
                } else {
                    if (req->handler_) Call(*req, [&] { req->handler_->CompleteContent(); });
                    // CompleteContent may have thrown or aborted the request; the check keeps that
                    // failure from being overwritten with Success.
                    if (!req->isDone()) req->Finish(WebRequestResult::Success, {});
                }
                break;
        }
    }

    // A receiver that throws fails its request; the exception stops here.
    template <class F>
    static void Call(WebRequest& req, F&& f) {
        try {
            f();
        } catch (const std::exception& ex) {
            Debug::LogException(std::string("WebRequest download handler: ") + ex.what());
            req.Fail(WebRequestResult::DataProcessingError, ex.what());
        } catch (...) {
            Debug::LogException("WebRequest download handler: unknown exception");
            req.Fail(WebRequestResult::DataProcessingError, "unknown exception");
        }
    }
};

WebRequest::WebRequest(std::string url, std::string method)
    : url_(std::move(url)),
      method_(std::move(method)),
      handler_(std::make_shared<DownloadHandlerBuffer>()) {
    if (url_.empty()) throw Error("WebRequest: empty URL");
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), "GET"));
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, const Form& form) {
    std::shared_ptr<WebRequest> req(new WebRequest(std::move(url), "POST"));
    InitCurlOnce();
    auto escape = [](const std::string& s) {
        // A length of 0 makes libcurl measure the text with strlen, which still works for an empty
        // field because data() is null-terminated. The returned buffer must go back through
        // curl_free.
        char* e = curl_easy_escape(nullptr, s.data(), int(s.size()));
        if (!e) throw Error("WebRequest: cannot encode the form");
        std::string out(e);
        curl_free(e);
        return out;
    };
    for (const auto& [name, value] : form) {
        // The body is non-empty after the first field, as each adds at least "=". So {"cmd",
        // "login"}, {"id", "7"} gives "cmd=login&id=7".
        if (!req->body_.empty()) req->body_ += '&';
        req->body_ += escape(name) + "=" + escape(value);
    }
    return req;
}

WebRequest::~WebRequest() {
    if (transfer_ && !isDone()) IoThread::Get().Cancel(transfer_);
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    if (sent_) throw Error("WebRequest: headers cannot change after sending");
    if (!ValidHeaderName(name))
        throw Error("WebRequest: invalid header name '" + std::string(name) + "'");
    if (!ValidHeaderValue(value))
        throw Error("WebRequest: invalid value for header '" + std::string(name) + "'");
    requestHeaders_.push_back(std::string(name) + ": " + std::string(Trim(value)));
}

const std::string& WebRequest::data() const {
    static const std::string empty;
    return handler_ ? handler_->data() : empty;
}

void WebRequest::SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) {
    if (sent_) throw Error("WebRequest: the download handler cannot change after sending");
    handler_ = std::move(handler);
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
    if (sent_) throw Error("WebRequest: already sent");
    if (!MainThread::IsCurrent()) throw Error("WebRequest: send from the main thread");
    // shared_from_this needs a request already held by a shared_ptr, which Get and Post ensure.
    // The operation then keeps the request alive for as long as a caller holds it.
    auto op = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
    sent_ = true;
    if (isDone()) return op;  // aborted before sending

    auto t = std::make_shared<Transfer>();
    // File URLs are tested first because HasScheme accepts them too. Method, form and headers are
    // copied in the network branch only.
    if (IsFileUrl(url_)) {
        t->url = EscapeLooseFileUrl(url_);
        t->localName = url_;
    } else if (HasScheme(url_)) {
        t->url = url_;
        t->post = method_ == "POST";
        t->body = body_;
        t->headers = requestHeaders_;
        if (t->post) t->headers.push_back("Expect:");  // no 100-continue round trip
    } else {
        t->url = FilePathToUrl(url_);
        t->localName = url_;
    }
    if (handler_ && !t->local()) t->receiver = handler_->ioReceiver();
    // Seconds become milliseconds, so 20 gives 20000; a negative limit counts as none.
    t->timeoutMs = timeout > 0 ? long(timeout) * 1000 : 0;
    t->connectTimeoutMs = connectTimeoutMs > 0 ? connectTimeoutMs : 0;
    t->stallSeconds = stallTimeout > 0 ? stallTimeout : 0;
    t->owner = weak_from_this();
    // Must be set before events are pumped, because Apply drops events whose transfer is not this
    // one.
    transfer_ = t;

    if (!g_pumpRegistered) {
        Loop::AddFramePump([] { PumpMainThread(); });
        Loop::AddIdlePump([] { PumpMainThread(); });
        g_pumpRegistered = true;
    }
    try {
        IoThread::Get().Submit(std::move(t));
    } catch (...) {
        // Without this, the destructor or Abort would try to cancel a transfer whose submission
        // failed.
        transfer_.reset();
        throw;
    }
    return op;
}

bool WebRequest::local() const {
    return IsFileUrl(url_) || !HasScheme(url_);
}

void WebRequest::Abort() {
    if (isDone()) return;
    Fail(WebRequestResult::ConnectionError, "Request aborted");
}

// Sets the outcome without checking for an earlier one or stopping the transfer, so callers test
// isDone() first.
void WebRequest::Finish(WebRequestResult result, std::string error) {
    result_ = result;
    error_ = std::move(error);
}

// The first outcome wins: once the request is done, a further failure changes nothing and cancels
// nothing.
void WebRequest::Fail(WebRequestResult result, std::string error) {
    if (isDone()) return;
    Finish(result, std::move(error));
    if (transfer_) IoThread::Get().Cancel(transfer_);
}

float WebRequest::downloadProgress() const {
    if (!sent_) return -1.0f;
    if (result_ == WebRequestResult::Success) return 1.0f;
    if (contentLength_ <= 0) return 0.0f;
    // 50 of 200 bytes gives 0.25. The cap covers a body longer than announced; lengths of -1 and 0
    // have returned above, so the divisor is positive.
    return std::min(1.0f, float(double(downloaded_) / double(contentLength_)));
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
    auto it = headers_.find(Lower(name));
    return it == headers_.end() ? std::string() : it->second;
}

void WebRequest::PumpMainThread() {
    // A nested pump would apply newer events before the rest of the current batch, breaking
    // arrival order.
    if (g_pumping) return;  // a receiver that pumps while being called
    struct Guard {
        Guard() { g_pumping = true; }
        ~Guard() { g_pumping = false; }
    } guard;
    try {
        std::deque<Event> events = IoThread::Get().TakeEvents();
        for (Event& e : events) {
            // Caught per event, so that one failure does not drop the rest of the batch, which has
            // already been taken from the I/O thread.
            try {
                WebRequestPump::Apply(e);
            } catch (const std::exception& ex) {
                Debug::LogException(std::string("WebRequest pump: ") + ex.what());
            }
        }
        // Comes after the loop because Apply has by then lowered queuedBytes for the fragments
        // handled.
        if (!events.empty()) IoThread::Get().NudgePaused();
    } catch (const std::exception& ex) {
        Debug::LogException(std::string("WebRequest pump: ") + ex.what());
    }
}

bool WebRequest::WaitForEvents(double seconds) {
    return IoThread::Get().WaitForEvents(seconds);
}

bool WebRequest::WaitForLocalFiles(double seconds) {
    return IoThread::Get().WaitForLocalFiles(seconds);
}

void WebRequest::ShutdownIoThread() {
    IoThread::Get().Shutdown();
}

std::string WebRequest::FilePathToUrl(std::string_view path) {
    return "file://" +
           EscapeURL(std::filesystem::absolute(std::filesystem::path(path)).string(), "/");
}

std::string WebRequest::EscapeURL(std::string_view text, std::string_view kept) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps isalnum and the table lookups valid for bytes above 0x7f: '&' is
    // 0x26 and yields "%26", byte 0xC3 yields "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
            kept.find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

float WebRequestAsyncOperation::progress() const {
    // A failed or aborted request also reports 1, since this measures being finished rather than
    // success.
    if (isDone()) return 1.0f;
    return std::max(0.0f, request_->downloadProgress());
}

}  // namespace reef
