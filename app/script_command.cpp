/*
 * Runs one Lua file inside a booted host and turns its end into an exit code. ScriptCommand()
 * reads the whole file before the host starts, then hands RunHost() a callback that calls
 * ScriptRun::Step() before each frame. Step() first waits for the scripts' Main, then builds the
 * Lua step function from kRunner, and after that resumes the file once per call until it returns,
 * fails or uses up its frames. The outcome stays in ScriptRun, and Finish() reports it once the
 * host has stopped.
 */
#include "app/script_command.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/host_runner.h"
#include "binding/value.h"
#include "core/app_const.h"
#include "engine/core/time.h"
#include "lua/script_error.h"
#include "script/script_manager.h"
#include "startup/app_facade.h"
#include "startup/manager_name.h"

namespace reef {

namespace {

// At the 1/30 s per frame of --fast this is 100 s of game time.
constexpr long long kDefaultFrames = 3000;
// How long the host may take to run the scripts' Main (real time: with --fast, frames before
// the configuration has been read are nearly free and their count says little).
constexpr std::chrono::seconds kStartTimeout{60};

// Builds the runner of one test file: function(code, chunkName) -> step or nil, error. Each
// step(dt) resumes the test's coroutine and returns "wait", "done" or "error", traceback.
// Inside the test coroutine, coroutine.yield() waits one frame (and returns that frame's dt),
// and the scheduler's waits (step, wait, waitforendofframe, waitforfixedupdate) are counted in
// the same frames; elsewhere they are the scheduler's own.
constexpr const char* kRunner = R"(
return function(code, chunkName)
    local fn, err = loadstring(code, chunkName)
    if not fn then return nil, err end
    local real = coroutine
    local yield, running = real.yield, real.running
    local co
    local function inTest() return co ~= nil and running() == co end
    local proxy = setmetatable({}, {__index = real})
    function proxy.step(n)
        if not inTest() then return real.step(n) end
        for _ = 1, n or 1 do yield() end
    end
    function proxy.wait(seconds)
        if not inTest() then return real.wait(seconds) end
        local left = seconds or 0
        repeat left = left - (yield() or 0) until left <= 1e-6
    end
    function proxy.waitforendofframe()
        if not inTest() then return real.waitforendofframe() end
        yield()
    end
    function proxy.waitforfixedupdate()
        if not inTest() then return real.waitforfixedupdate() end
        yield()
    end
    setfenv(fn, setmetatable({coroutine = proxy}, {__index = _G, __newindex = _G}))
    co = real.create(fn)
    return function(dt)
        local ok, e = real.resume(co, dt)
        if not ok then return "error", debug.traceback(co, tostring(e)) end
        if real.status(co) == "dead" then return "done" end
        return "wait"
    end
end
)";

// An empty step_ means the file has not begun; a set result_ means it has ended. Ending empties
// step_ again, so the caller must stop once Step() returns true: another call would begin the file
// anew.
class ScriptRun {
public:
    // The clock for kStartTimeout starts here, before RunHost(), so the host's boot counts towards
    // it.
    ScriptRun(std::string file, std::string code, long long budget)
        : file_(std::move(file)),
          code_(std::move(code)),
          budget_(budget),
          begun_(std::chrono::steady_clock::now()) {}

    // Called before every frame; true when the run has an outcome.
    bool Step() {
        // Written on each call, so a value set by the host between two frames does not last into
        // the next one.
        AppConst::UpdateCheck = false;
        try {
            if (!step_) return Begin();
            // The first resume happens in Begin() and is not counted. With a budget of 2 the file
            // gets that resume and two more here; the next call fails without resuming it.
            if (++frames_ > budget_)
                return Fail(file_ + " did not finish within " + std::to_string(budget_) +
                            " frames");
            // An error inside the file does not throw here: coroutine.resume catches it and the
            // runner returns "error" with a traceback. The catch below is for exceptions raised
            // around that, such as while the runner is being built.
            std::vector<lua::Value> r = step_.LazyCall({lua::Value(Time::deltaTime())});
            return Outcome(r);
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
    }

    // The exit code once the host has stopped.
    int Finish() const {
        // Without a result the host ended by itself while the file was waiting or running. That
        // counts as a failure even though the host's own exit code was 0.
        if (result_) {
            if (*result_ != 0) std::fprintf(stderr, "reef script: %s\n", error_.c_str());
            return *result_;
        }
        std::fprintf(stderr, "reef script: the host stopped before %s %s\n", file_.c_str(),
                     step_ ? "finished" : "could start (the scripts' Main had not run)");
        return 1;
    }

private:
    // Returns false while Main is still to run, so the host goes on with its frames and Step()
    // comes back here.
    bool Begin() {
        auto* mgr = AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua);
        // Checked before the timeout, so that a failed start is reported at once with its own
        // message instead of after 60 s.
        if (mgr && !mgr->started() && !mgr->startError().empty())
            return Fail("the scripts did not start: " + mgr->startError());
        // A manager that is not registered yet counts as not started, which lets the first calls
        // come early in the boot.
        if (!mgr || !mgr->started()) {
            if (std::chrono::steady_clock::now() - begun_ < kStartTimeout) return false;
            return Fail("the scripts' Main did not run within " +
                        std::to_string(kStartTimeout.count()) + " s");
        }
        // The chunk kRunner returns a function, which is result [0]. In a Lua chunk name "=" shows
        // the rest as it stands, and "@" below marks a file name, so messages and tracebacks point
        // to lines of the user's file.
        ScriptFunction make = mgr->lua->DoString(kRunner, "=reef script")[0].AsFunction();
        std::vector<lua::Value> r = make.LazyCall({lua::Value(code_), lua::Value("@" + file_)});
        // A syntax error arrives as nil plus the message of loadstring, so r[1] holds the text to
        // show.
        if (r.empty() || r[0].kind() != lua::Value::Kind::Function)
            return Fail(r.size() > 1 ? r[1].AsString() : file_ + ": cannot be loaded");
        step_ = r[0].AsFunction();
        // The first resume follows in the same frame with a dt of 0, which the file sees as its
        // "..." argument. A file that never waits is done here and uses none of its budget.
        return Outcome(step_.LazyCall({lua::Value(0.0)}));
    }

    // Maps the runner's answer to the run's state: "wait" leaves result_ unset, "done" gives exit
    // code 0, and anything else, an empty answer included, is a failure.
    bool Outcome(const std::vector<lua::Value>& r) {
        const std::string what = r.empty() ? "" : r[0].AsString();
        if (what == "wait") return false;
        if (what == "done") {
            result_ = 0;
            // ScriptRun outlives RunHost(), so the Lua function is let go here, while the host is
            // still running.
            step_.Reset();
            return true;
        }
        return Fail(r.size() > 1 ? r[1].AsString() : "the script runner failed");
    }

    bool Fail(std::string why) {
        result_ = 1;
        error_ = std::move(why);
        step_.Reset();
        return true;
    }

    std::string file_, code_;
    long long budget_;
    long long frames_ = 0;
    std::chrono::steady_clock::time_point begun_;
    ScriptFunction step_;
    std::optional<int> result_;
    std::string error_;
};

}  // namespace

int ScriptCommand(cli::Args& args) {
    if (args.Help()) {
        std::printf(
            "usage: reef script FILE.lua [options]\n\n"
            "Boots the host like 'reef run' with the update check off, waits until the\n"
            "scripts' Main has run, then runs FILE.lua in the same Lua state as a coroutine\n"
            "resumed once per frame: coroutine.yield() waits one frame (coroutine.step,\n"
            "coroutine.wait and the other waits count the same frames). Exits 0 when the file\n"
            "returns; prints the error with its traceback to stderr and exits 1 when it fails,\n"
            "when the scripts fail to start (or Main has not run after %lld s), or when the\n"
            "file's frame budget ends first: --frames N counts the frames from its first\n"
            "resume (default %lld). --fast suits tests: frames back to back, 1/30 s each.\n"
            "\noptions:\n%s",
            static_cast<long long>(kStartTimeout.count()), kDefaultFrames, HostOptions::HelpText());
        return 0;
    }
    HostOptions options = HostOptions::From(args);
    std::vector<std::string> rest = args.Rest();
    // HostOptions::From() has read the host's options by now, so what is left must be the script's
    // name and nothing else.
    if (rest.size() != 1) throw cli::UsageError{"give one script file"};
    const std::string file = rest[0];
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "reef script: cannot read %s\n", file.c_str());
        return 2;
    }
    std::string code(std::istreambuf_iterator<char>(in), {});
    // --frames is the script's own budget, counted from its first resume.
    const long long budget = options.frames.value_or(kDefaultFrames);
    options.frames.reset();

    ScriptRun run(file, std::move(code), budget);
    // The callback holds `run` by reference; `run` lives until after Finish().
    const int rc = RunHost(options, [&run] { return run.Step(); });
    // A failure of the host itself takes precedence over the script's outcome.
    if (rc != 0) return rc;
    return run.Finish();
}

}  // namespace reef
