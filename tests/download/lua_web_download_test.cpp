/*
 * Checks the Lua side of the single-request download component: creating it, reading the request
 * it returns, and setting and clearing its callbacks. SetUp registers the component, opens a Lua
 * state and binds the engine and the component to it. Scripts leave their findings in globals, and
 * RunUntil steps the engine until a Lua condition on them holds.
 */
#include "download/lua_web_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "binding/lua_engine.h"
#include "binding/state.h"
#include "download/register_download.h"
#include "download/web_download_comp.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/web_request.h"
#include "tests/support/engine_test.h"
#include "tests/support/http_server.h"
#include "tests/support/log_recorder.h"

namespace reef {
namespace {

using test::HttpRequest;
using test::HttpResponse;

class LuaWebDownloadTest : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        RegisterDownload();
        state = std::make_unique<lua::State>();
        lua::BindEngine(state->L());
        state->Start();
        BindWebDownload(state->L());
        // The body is three bytes with a NUL in the middle, so a script that reads a length of 3
        // proves that the data isn't cut at the NUL. The literal is split because \02 would be
        // read as one octal escape.
        server.Route("/num", [](const HttpRequest&) {
            return HttpResponse::Text(std::string("4\0"
                                                  "2",
                                                  3))
                .Header("X-Kind", "num");
        });
    }
    // The world goes before the Lua state, because components may hold callbacks that refer to
    // functions inside that state.
    void TearDown() override {
        EngineTest::TearDown();
        state.reset();
        WebRequest::ShutdownIoThread();
        WebRequest::PumpMainThread();
    }
    void Run(const std::string& code) { state->DoString(code, "=test"); }
    template <class R>
    R Eval(const std::string& code) {
        return state->Eval<R>(code);
    }
    // The condition is Lua source text and is tested before a frame runs. The limit of 30 seconds
    // is wall-clock time, while each step advances the engine by 0.02 seconds whatever the real
    // time.
    bool RunUntil(const std::string& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Eval<bool>("return " + condition)) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            WebRequest::WaitForEvents(0.005);
            Loop::Step(0.02);
        }
        return true;
    }

    test::HttpServer server;
    std::unique_ptr<lua::State> state;
};

TEST_F(LuaWebDownloadTest, ScriptsFetchThroughTheComponentAndReadTheRequest) {
    test::ClosedPort closed;
    struct Case {
        std::string url;
        std::string want;
        std::size_t wantErrors;
    };
    // The wanted text reads isDone, result, body length, header and status. With the port closed
    // the request still counts as done, with result 2, no body, status 0 and an empty header: a
    // nil there would make the script's concatenation fail.
    for (const Case& c : {Case{server.url("/num"), "finished:true:1:3:num:200 compelete:true", 0},
                          Case{closed.url("/num"), "finished:true:2:0::0 compelete:true", 1}}) {
        SCOPED_TRACE(c.url);
        test::LogRecorder log;
        Run("URL = '" + c.url + "'" + R"(
            calls = {}
            c = WebDownloadComp.Get()
            c.url = URL
            c.onFinished = function(r)
                calls[#calls + 1] = "finished:" .. tostring(r.isDone) .. ":" .. r.result .. ":" ..
                    #r.data .. ":" .. r:GetResponseHeader("x-kind") .. ":" .. r.responseCode
            end
            c.onCompelete = function(r) calls[#calls + 1] = "compelete:" .. tostring(r == c.www) end
            req = c:CreateWebRequest()
            timeout = req.timeout
            c:Download()
        )");
        EXPECT_EQ(Eval<int>("return timeout"), 20);
        EXPECT_EQ(Eval<std::string>("return c.www.url"), c.url);
        ASSERT_TRUE(RunUntil("#calls == 2"));
        EXPECT_EQ(Eval<std::string>("return table.concat(calls, ' ')"), c.want);
        EXPECT_EQ(log.Count("StartDownload = "), c.wantErrors);
    }
    EXPECT_EQ(Eval<int>("return WebRequestResult.Success"), int(WebRequestResult::Success));
}

TEST_F(LuaWebDownloadTest, MembersReadBackAndCallbacksCanBeCleared) {
    // GetComp returns the component an object already has, while each Get makes a new one, as the
    // instance ids show.
    Run(R"(
        go = GameObject.New("fetch")
        c = WebDownloadComp.GetComp(go)
        same = WebDownloadComp.GetComp(go):GetInstanceID() == c:GetInstanceID()
        other = WebDownloadComp.Get():GetInstanceID() ~= WebDownloadComp.Get():GetInstanceID()
        f = function() end
        c.onFinished = f
        c.onCompelete = f
        read = c.onFinished == f and c.onCompelete == f and c.www == nil and c.url == ""
        c.onFinished = nil
        c.onCompelete = nil
        added = go:AddComponent(WebDownloadComp) ~= nil
    )");
    EXPECT_TRUE(Eval<bool>("return same and other and read and added"));
    EXPECT_TRUE(Eval<bool>("return c.onFinished == nil and c.onCompelete == nil"));
    auto* comp = GameObject::Find("fetch")->GetComponent<WebDownloadComp>();
    ASSERT_NE(comp, nullptr);
    // An empty function here means that nil from a script clears the callback itself instead of
    // storing a wrapper around nil.
    EXPECT_FALSE(comp->onFinished);
    EXPECT_FALSE(comp->onCompelete);
}

}  // namespace
}  // namespace reef
