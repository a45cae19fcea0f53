// A segment request over HTTP.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "download/http_download_handler.h"
#include "download/request.h"

namespace reef {
class WebRequest;
}

namespace reef::Tormik {

// GET of m_url through the engine's web requests (one shared connection pool, HTTP/1.1
// keep-alive), with "Range: bytes=start-end" when ranged. Polled once per frame by Update.
class HttpRequest final : public Request {
public:
    using Request::Request;
    ~HttpRequest() override;

    // A retry appends "?" and the local date and time, so that no cache answers it.
    void Start(bool isRetry) override;
    void Stop() override { Dispose(); }
    void Update() override;
    void Dispose() override;

    // The time-out in seconds of a ranged request over [startPos, endPos].
    static int TimeoutFor(std::uint32_t startPos, std::uint32_t endPos);
    // The URL last sent ("" before Start).
    const std::string& sentUrl() const { return m_sentUrl; }
    double sendTime() const { return m_sendTime; }

private:
    void Finish();

    std::shared_ptr<WebRequest> m_webRequest;
    std::shared_ptr<HttpDownloadHandler> m_handler;
    std::string m_sentUrl;
    double m_sendTime = 0;
};

}  // namespace reef::Tormik
