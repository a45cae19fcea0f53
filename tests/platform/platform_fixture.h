#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app_const.h"
#include "core/settings.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/web_request.h"
#include "platform/web_post.h"
#include "tests/support/engine_test.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"
#include "tests/support/run_frames.h"

namespace reef::test {

// The value of one field of a URL-encoded form ("" when absent).
inline std::string FormField(const std::string& body, const std::string& name) {
    auto decode = [](const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '+') {
                out += ' ';
            } else if (s[i] == '%' && i + 2 < s.size()) {
                out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    std::size_t pos = 0;
    while (pos <= body.size()) {
        std::size_t end = body.find('&', pos);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(pos, end - pos);
        const std::size_t eq = pair.find('=');
        if (decode(pair.substr(0, eq)) == name)
            return eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
        pos = end + 1;
    }
    return "";
}

// A loopback back end for the three analytics endpoints. The management endpoint answers from
// a queue of bodies ({"error_code":0} when it is empty); Hold() keeps its answers back until
// Release().
class AnalyticsServer {
public:
    AnalyticsServer() {
        server.Route("/management/TslogServlet", [this](const HttpRequest&) {
            std::unique_lock lock(mu_);
            cv_.wait(lock, [this] { return !held_; });
            HttpResponse r = HttpResponse::Text("{\"error_code\":0}");
            if (!answers_.empty()) {
                r = answers_.front();
                answers_.pop_front();
            }
            return r;
        });
        server.Route("/api/TslogServlet",
                     [](const HttpRequest&) { return HttpResponse::Text("api-ok"); });
        server.Route("/game_manager/TslogServlet",
                     [](const HttpRequest&) { return HttpResponse::Text("gm-ok"); });
    }
    ~AnalyticsServer() { Release(); }

    void Answer(HttpResponse r) {
        std::lock_guard lock(mu_);
        answers_.push_back(std::move(r));
    }
    void Hold() {
        std::lock_guard lock(mu_);
        held_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mu_);
            held_ = false;
        }
        cv_.notify_all();
    }
    // The "param" fields of the requests to the path, in arrival order.
    std::vector<std::string> Params(const std::string& path) const {
        std::vector<std::string> out;
        for (const auto& r : server.requests())
            if (r.path == path) out.push_back(FormField(r.body, "param"));
        return out;
    }
    std::size_t Count(const std::string& path) const { return Params(path).size(); }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    bool held_ = false;
    std::deque<HttpResponse> answers_;

public:
    // Last: stopped (its handlers joined) before the state they use goes.
    HttpServer server;
};

// WebIp, WebPort and the fixed port pointed at a loopback back end; fixed device facts.
class PlatformTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AppConst::ResetToDefaults();
        AppConst::WebIp = "127.0.0.1";
        AppConst::WebPort = std::to_string(backend.server.port());
        AppConst::ChannelCode = "GF0SN10000";
        AppConst::Channel = "test";
        Settings::Set("WebPost.port", std::to_string(backend.server.port()));
        Application::SetPlatform(RuntimePlatform::Android);
        SystemInfo::operatingSystem = "Android OS 13";
        SystemInfo::deviceModel = "Phone X";
        SystemInfo::deviceUniqueIdentifier = "uid-1";
        SystemInfo::astcSupported = true;
    }
    void TearDown() override {
        backend.Release();
        EngineTest::TearDown();
        Application::SetPlatform(RuntimePlatform::LinuxPlayer);
        AppConst::ResetToDefaults();
        Settings::Clear();
    }

    static bool RunUntil(const std::function<bool()>& done) { return test::RunFramesUntil(done); }
    // A few frames in which any request in flight would have been answered.
    static void RunFrames(int n) {
        for (int i = 0; i < n; ++i) {
            WebRequest::WaitForEvents(0.005);
            Loop::Step(0.02);
        }
    }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(backend.server.port()) + path;
    }

    AnalyticsServer backend;
    LogRecorder logged;
};

}  // namespace reef::test
