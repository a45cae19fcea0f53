#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/routine.h"

namespace reef {

// Takes the body of a network request on the I/O thread as it arrives, for receivers whose work
// (keeping, hashing) need not wait for the main thread. Calls come in arrival order, from the
// I/O thread only, all before the request's completion reaches the main thread.
class IoReceiver {
public:
    virtual ~IoReceiver() = default;
    // One fragment. Returning false fails the request with DataProcessingError and the
    // receiver's refusal() (read on the I/O thread right after).
    virtual bool TakeOnIoThread(const char* data, std::size_t length) = 0;
    virtual std::string refusal() const { return {}; }
};

// Receives a response body. Every call comes on the main thread, during the web frame pump,
// with the fragments in arrival order and before the request reports completion.
class DownloadHandler {
public:
    // A receiver that takes the body of a network request on the I/O thread instead of
    // ReceiveData (read when the request is sent); then the main thread gets ReceiveTaken with
    // each fragment's length. Local files always go through ReceiveData.
    virtual std::shared_ptr<IoReceiver> ioReceiver() const { return nullptr; }
    // The length of a fragment the I/O receiver took.
    virtual void ReceiveTaken(std::size_t /*length*/) {}
    virtual ~DownloadHandler() = default;
    // The announced body length, once, before the first fragment (not called when unknown).
    virtual void ReceiveContentLength(std::uint64_t /*length*/) {}
    // One fragment of the body. Returning false aborts the request with DataProcessingError.
    virtual bool ReceiveData(const char* data, std::size_t length) = 0;
    // After the last fragment of a successful response.
    virtual void CompleteContent() {}
    // The kept body; empty for handlers that keep nothing.
    virtual const std::string& data() const;
    const std::string& text() const { return data(); }
    // Why ReceiveData refused a fragment (the request's error text); empty for a generic one.
    virtual std::string refusal() const { return {}; }
};

// Keeps the whole body in memory (the default handler of Get and Post).
class DownloadHandlerBuffer final : public DownloadHandler {
public:
    DownloadHandlerBuffer() = default;
    // Refuses a body longer than maxBytes: the request ends as DataProcessingError, so an
    // answer from outside cannot grow the buffer past what the caller expects.
    explicit DownloadHandlerBuffer(std::size_t maxBytes) : max_(maxBytes) {}

    bool ReceiveData(const char* data, std::size_t length) override {
        if (length > max_ - data_.size()) return false;
        data_.append(data, length);
        return true;
    }
    const std::string& data() const override { return data_; }
    std::string refusal() const override {
        return "the body is longer than " + std::to_string(max_) + " bytes";
    }

private:
    std::string data_;
    std::size_t max_ = std::string().max_size();
};

// Base of streaming receivers: override what you need; nothing is kept, every fragment is
// dropped once ReceiveData returns.
class DownloadHandlerScript : public DownloadHandler {
public:
    bool ReceiveData(const char* /*data*/, std::size_t /*length*/) override { return true; }
};

enum class WebRequestResult {
    InProgress,
    Success,
    ConnectionError,
    ProtocolError,
    DataProcessingError
};
const char* WebRequestResultName(WebRequestResult r);

class WebRequestAsyncOperation;
namespace web_detail {
struct Transfer;
}

// An HTTP(S) request, or the read of a local file (a file:// URL or a plain path, absolute or
// relative to the working directory). Transfers run on one I/O thread; their results reach the
// request only on the main thread, in the web frame pump that Loop::Step runs (or
// PumpMainThread). Create, send, read and abort on the main thread.
//
//   auto req = WebRequest::Post(url, {{"cmd", "login"}, {"id", "7"}});
//   req->timeout = 20;
//   auto op = req->SendWebRequest();
//   co_await op;
//   if (op->result() == WebRequestResult::Success) Use(req->text());
class WebRequest : public std::enable_shared_from_this<WebRequest> {
public:
    using Form = std::vector<std::pair<std::string, std::string>>;

    // Throw reef::Error for an empty URL.
    static std::shared_ptr<WebRequest> Get(std::string url);
    // The form is sent URL-encoded, fields in the given order.
    static std::shared_ptr<WebRequest> Post(std::string url, const Form& form);

    // Abandoning a request in flight aborts it.
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }

    // Whole-transfer limit in seconds; 0 = none. Read when the request is sent.
    int timeout = 0;
    // Limit in milliseconds for making the connection (name lookup included); 0 = libcurl's
    // default. Read when the request is sent; ignored for files.
    long connectTimeoutMs = 0;
    // Seconds in a row without a byte of the body before the transfer fails as timed out (a
    // server that accepts and stalls); 0 = none. Read when sent; ignored for files.
    int stallTimeout = 0;

    // Adds a request header, e.g. SetRequestHeader("Range", "bytes=0-99"). Throws reef::Error
    // for a malformed name or value, or once the request has been sent. Ignored for files.
    void SetRequestHeader(std::string_view name, std::string_view value);
    // Replaces the receiver (before sending); null keeps no body at all.
    void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler);
    DownloadHandler* downloadHandler() const { return handler_.get(); }
    // The body the handler kept; empty without a handler and for streaming handlers.
    const std::string& data() const;
    const std::string& text() const { return data(); }

    // Starts the transfer. Throws reef::Error when sent twice, off the main thread, or when the
    // transfer cannot be set up.
    std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();
    // Ends the request at once: done, ConnectionError "Request aborted", no further callbacks.
    void Abort();

    bool isDone() const { return result_ != WebRequestResult::InProgress; }
    // It reads a local file (a path or a file:// URL), not the network.
    bool local() const;
    WebRequestResult result() const { return result_; }
    // Readable failure: the HTTP status line ("HTTP/1.1 404 Not Found") or the transfer error.
    const std::string& error() const { return error_; }
    // The HTTP status of the final response; 0 before one arrived and for local files.
    long responseCode() const { return responseCode_; }
    std::uint64_t downloadedBytes() const { return downloaded_; }
    // -1 before sending; 0..1 while running (0 while the length is unknown); 1 after success.
    float downloadProgress() const;
    // Case-insensitive; empty when absent. Repeated headers are joined with ", ".
    std::string GetResponseHeader(std::string_view name) const;
    // Headers of the final response, names in lower case.
    const std::map<std::string, std::string>& responseHeaders() const { return headers_; }

    // The web frame pump: hands the I/O thread's results to their requests. Loop::Step runs it;
    // call it directly only where the main thread waits without running frames.
    static void PumpMainThread();
    // Blocks until results are ready to pump or the seconds have passed; true when ready.
    static bool WaitForEvents(double seconds);
    // Blocks until every local file requested so far has been read to its end (or failed, or
    // waits for the main thread to take what it read), or the seconds have passed; true when
    // settled. A runner on a manual clock calls it before each frame, so that a frame never
    // passes while a local read is under way: the same run takes the same frames.
    static bool WaitForLocalFiles(double seconds);
    // Stops and joins the I/O thread; transfers still running end with a ConnectionError
    // (delivered by the next pump). The next request starts the thread again.
    static void ShutdownIoThread();

    // "file://" URL of a filesystem path (made absolute), percent-encoded.
    static std::string FilePathToUrl(std::string_view path);
    // The text percent-encoded but for letters, digits, "-", ".", "_", "~" and the bytes of
    // `kept` (a query value: nothing kept; a path: "/").
    static std::string EscapeURL(std::string_view text, std::string_view kept = {});

private:
    WebRequest(std::string url, std::string method);
    friend class WebRequestPump;
    void Finish(WebRequestResult result, std::string error);
    void Fail(WebRequestResult result, std::string error);  // also cancels the transfer

    std::string url_;
    std::string method_;
    std::string body_;
    std::vector<std::string> requestHeaders_;  // "Name: value"
    std::shared_ptr<DownloadHandler> handler_;
    std::shared_ptr<web_detail::Transfer> transfer_;
    bool sent_ = false;

    WebRequestResult result_ = WebRequestResult::InProgress;
    std::string error_;
    std::string statusLine_;
    long responseCode_ = 0;
    std::int64_t contentLength_ = -1;
    std::uint64_t downloaded_ = 0;
    std::map<std::string, std::string> headers_;
};

// The running side of a sent request; a routine can `co_await op;`.
class WebRequestAsyncOperation : public AsyncOperation {
public:
    explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request)
        : request_(std::move(request)) {}

    const std::shared_ptr<WebRequest>& webRequest() const { return request_; }
    bool isDone() const override { return request_->isDone(); }
    float progress() const override;

    WebRequestResult result() const { return request_->result(); }
    const std::string& error() const { return request_->error(); }
    long responseCode() const { return request_->responseCode(); }
    std::uint64_t downloadedBytes() const { return request_->downloadedBytes(); }
    float downloadProgress() const { return request_->downloadProgress(); }
    std::string GetResponseHeader(std::string_view name) const {
        return request_->GetResponseHeader(name);
    }
    DownloadHandler* downloadHandler() const { return request_->downloadHandler(); }
    void Abort() { request_->Abort(); }

private:
    std::shared_ptr<WebRequest> request_;
};

}  // namespace reef
