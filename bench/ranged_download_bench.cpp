// The ranged multi-part downloader (DownloadTask) fetching one 256 MiB file in five parts from
// nginx on loopback, against five curl processes fetching the same five ranges at once, both
// writing to files. Frames run unpaced (Arg 0) or at 30 a second (Arg 30). Counters: "MiB/s",
// "curl_MiB/s", "vs_curl" (goal: at least 0.9), "peak_rss_MiB" and "base_rss_MiB" (the
// process's peak resident set after and before the downloads: growth comes from the queued
// fragments, not the file size). Needs /usr/sbin/nginx and curl; skipped without them.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/loop.h"
#include "engine/io/web_request.h"
#include "modules/download_task.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::int64_t kFileBytes = 256ll << 20;

double RssMiB() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void WriteRandomFile(const fs::path& p) {
    std::ofstream out(p, std::ios::binary);
    std::mt19937_64 rng(7);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::int64_t done = 0; done < kFileBytes; done += 1 << 20) {
        for (auto& v : block) v = rng();
        out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    }
}

// Five curl processes, one per range, run at once; seconds until all have ended (-1: failed).
double CurlSeconds(const std::string& url, const fs::path& dir) {
    const auto start = Clock::now();
    std::vector<pid_t> pids;
    int i = 0;
    for (auto [from, to] : reef::DownloadTask::PartRanges(kFileBytes)) {
        const std::string range = std::to_string(from) + "-" + std::to_string(to);
        const std::string out = (dir / ("curl" + std::to_string(i++))).string();
        std::vector<std::string> args{"curl", "-s", "-f", "-r", range, "-o", out, url};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) return -1;
        pids.push_back(pid);
    }
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return ok ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
}

void BM_RangedDownload(benchmark::State& state) {
    using reef::test::NginxServer;
    if (!NginxServer::Available() || ::system("curl --version > /dev/null 2>&1") != 0) {
        state.SkipWithError("needs /usr/sbin/nginx and curl");
        return;
    }
    const double fps = double(state.range(0));
    reef::test::TempDir dir;
    fs::create_directories(dir / "www");
    WriteRandomFile(dir / "www" / "big.zip");
    NginxServer nginx(dir / "www");
    const std::string url = nginx.url("/big.zip");
    const double baseRss = RssMiB();
    double ours = 0, curl = 0;
    for (auto _ : state) {
        auto task = std::make_shared<reef::DownloadTask>();
        const auto start = Clock::now();
        task->Download(url, (dir / "out" / "big.zip").string());
        auto nextFrame = Clock::now();
        while (!task->finish) {
            if (fps > 0) {
                nextFrame += std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(1 / fps));
                std::this_thread::sleep_until(nextFrame);
            } else {
                reef::WebRequest::WaitForEvents(0.001);
            }
            reef::Loop::Step(fps > 0 ? 1 / fps : 0.001);
        }
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (!task->error().empty() || fs::file_size(task->path) != std::uintmax_t(kFileBytes)) {
            state.SkipWithError(("the download failed: " + task->error()).c_str());
            return;
        }
        ours += s;
        const double c = CurlSeconds(url, dir.path());
        if (c < 0) {
            state.SkipWithError("curl failed");
            return;
        }
        curl += c;
        fs::remove(task->path);
    }
    const double mib = double(kFileBytes) / (1 << 20) * double(state.iterations());
    state.counters["MiB/s"] = mib / ours;
    state.counters["curl_MiB/s"] = mib / curl;
    state.counters["vs_curl"] = curl / ours;
    state.counters["base_rss_MiB"] = baseRss;
    state.counters["peak_rss_MiB"] = RssMiB();
}
BENCHMARK(BM_RangedDownload)->Arg(0)->Arg(30)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
