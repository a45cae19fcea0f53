// The hot-resource download of a published tree of about 64 MiB from nginx on loopback, as the
// version check runs it: merge mode, units closed at 512 KiB, 10 requests in flight, on the
// runner's frame loop paced at 30 frames a second, from the start to the moment the result (every
// package verified as it arrived, saved and synced) reaches the caller. Counters: "MiB/s",
// "units", "frames", "vs_curl" (the download's time / the time `curl --parallel` takes to fetch
// the same byte ranges, 10 at once, into files and `sync -f` them, in the same run),
// "vs_curl_devnull" (the same against curl writing to /dev/null without a sync), and
// "peak_rss_MiB" (the process's peak resident set after the run; the tree is built first, so
// growth beyond the baseline "base_rss_MiB" comes from the download). Each side runs once untimed
// first.
//
// The throttled row puts bench/scripts/shared_rate_proxy.py between nginx and both clients: one
// rate for all connections together, as a shared link (nginx's limit_rate is per connection).
//
// Needs /usr/sbin/nginx, bsdtar (the packages are made by bsdtar), curl and python3; skipped
// without them.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/app_const.h"
#include "download/downloader.h"
#include "download/hot_res_downloader.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/web_request.h"
#include "startup/main_thread_dispatcher.h"
#include "tools/publish.h"
#include "update/version_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr int kPackages = 128;
constexpr std::size_t kPackageBytes = 512 * 1024;  // random, stored: ~64 MiB in all
constexpr double kFps = 30;
constexpr int kInFlight = 10;
constexpr std::int32_t kUnitBytes = 524288;

double RssMiB() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;  // KiB on Linux
}

int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A server process of the bench on a loopback port, stopped with it.
class LoopbackServer {
public:
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

protected:
    // Starts `file` (a path, or a name looked up in PATH) with `argv`, which ends with a null;
    // its output goes to `out`, or with -1 its output and errors to /dev/null. The child ends
    // with the bench.
    void Spawn(const char* file, const std::vector<const char*>& argv, int out) {
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent) ::_exit(127);
            if (out < 0) {
                out = ::open("/dev/null", O_WRONLY);
                ::dup2(out, 2);
            }
            ::dup2(out, 1);
            ::execvp(file, const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
    }
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    pid_t pid_ = -1;
    int port_ = 0;
};

// nginx serving `root` on a free loopback port, its config, pid and logs inside `dir`.
class Nginx : public LoopbackServer {
public:
    // limitRate: nginx's per-connection "limit_rate" (e.g. "4m"), empty for none.
    Nginx(const fs::path& dir, const fs::path& root, const std::string& limitRate = {}) {
        fs::create_directories(dir / "temp");
        port_ = FreePort();
        const fs::path conf = dir / "nginx.conf", pid = dir / "nginx.pid";
        std::ofstream(conf) << "worker_processes 1;\npid " << pid.string() << ";\nerror_log "
                            << (dir / "error.log").string()
                            << " warn;\nevents { worker_connections 64; }\nhttp {\n"
                            << "  access_log off;\n  client_body_temp_path "
                            << (dir / "temp").string() << ";\n  proxy_temp_path "
                            << (dir / "temp").string() << ";\n  fastcgi_temp_path "
                            << (dir / "temp").string() << ";\n  uwsgi_temp_path "
                            << (dir / "temp").string() << ";\n  scgi_temp_path "
                            << (dir / "temp").string() << ";\n  server { listen 127.0.0.1:" << port_
                            << "; root " << root.string() << ";"
                            << (limitRate.empty() ? "" : " limit_rate " + limitRate + ";")
                            << " }\n}\n";
        const std::string prefix = dir.string() + "/", confText = conf.string(),
                          errText = (dir / "error.log").string();
        std::vector<const char*> argv{"nginx",          "-p",   prefix.c_str(),  "-c",
                                      confText.c_str(), "-e",   errText.c_str(), "-g",
                                      "daemon off;",    nullptr};
        Spawn(kNginx, argv, -1);
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
            if (fs::exists(pid) && Accepts(port_)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        throw std::runtime_error("nginx did not start (port " + std::to_string(port_) + ")");
    }
    ~Nginx() { Stop(); }
};

// bench/scripts/shared_rate_proxy.py in front of `targetPort`, holding all its connections
// together to `bytesPerSecond` downstream.
class SharedRateProxy : public LoopbackServer {
public:
    SharedRateProxy(int targetPort, std::int64_t bytesPerSecond) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        const std::string script =
                              std::string(REEF_SOURCE_DIR) + "/bench/scripts/shared_rate_proxy.py",
                          target = std::to_string(targetPort),
                          rate = std::to_string(bytesPerSecond);
        std::vector<const char*> argv{"python3", script.c_str(), target.c_str(), rate.c_str(),
                                      nullptr};
        Spawn("python3", argv, out[1]);
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (line.rfind("listening on ", 0) != 0) {
            Stop();
            throw std::runtime_error("the rate proxy did not start");
        }
        port_ = std::stoi(line.substr(13));
    }
    ~SharedRateProxy() { Stop(); }
};

// Random (incompressible) packages, one file each in a subfolder, zipped by bsdtar without
// compression and published into dir/tree.
std::vector<reef::FileEntity> MakeTree(const fs::path& dir) {
    std::mt19937_64 rng(42);
    const fs::path packages = dir / "packages";
    fs::create_directories(packages);
    for (int i = 0; i < kPackages; ++i) {
        const fs::path src = dir / "src" / std::to_string(i);
        fs::create_directories(src / "res");
        std::string bytes(kPackageBytes, '\0');
        for (std::size_t j = 0; j + 8 <= bytes.size(); j += 8) {
            const std::uint64_t v = rng();
            std::memcpy(&bytes[j], &v, 8);
        }
        std::ofstream(src / "res" / ("p" + std::to_string(i) + ".bytes"), std::ios::binary)
            << bytes;
        const std::string cmd = "bsdtar --format zip --options zip:compression=store -cf '" +
                                (packages / ("p" + std::to_string(1000 + i) + ".zip")).string() +
                                "' -C '" + src.string() + "' res";
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
    }
    reef::PublishOptions options;
    options.packagesDir = packages;
    options.outDir = dir / "tree";
    return reef::Publish(options).records;
}

// Seconds `curl --parallel --parallel-max kInFlight` takes to fetch the same byte ranges of the
// merged file into files of their own and make them durable with one `sync -f`, as the host
// saves its packages before it reports the download done (the tool a user would reach for).
// With `discard` the bytes go to /dev/null and nothing is synced (curl alone, flattering it).
double CurlSeconds(const fs::path& dir, const std::string& url,
                   const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ranges,
                   bool discard = false) {
    const fs::path config = dir / "curl.cfg";
    const fs::path out = dir / "curl-out";
    fs::remove_all(out);
    fs::create_directories(out);
    {
        std::ofstream cfg(config);
        int n = 0;
        for (auto [first, last] : ranges)
            cfg << "url = \"" << url << "/res_bundle_data.dat\"\nrange = " << first << "-" << last
                << "\noutput = \""
                << (discard ? std::string("/dev/null") : (out / std::to_string(n++)).string())
                << "\"\n";
    }
    const std::string cmd = "curl --silent --no-progress-meter --fail --parallel --parallel-max " +
                            std::to_string(kInFlight) + " -K '" + config.string() + "'" +
                            (discard ? std::string() : " && sync -f '" + out.string() + "'");
    const auto start = Clock::now();
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    fs::remove_all(out);
    return seconds;
}

// The download of the tree in merge mode, 10 in flight, on the runner's frame loop at 30 frames a
// second, against curl fetching the same ranges; range(0) MB/s for the whole link (0: none).
void BM_HotResDownloadFromNginx(benchmark::State& state) {
    const std::int64_t linkMBps = state.range(0);
    if (!fs::exists(kNginx) || std::system("command -v bsdtar curl python3 >/dev/null 2>&1") != 0) {
        state.SkipWithError("needs /usr/sbin/nginx, bsdtar, curl and python3");
        return;
    }
    const fs::path dir =
        fs::temp_directory_path() / ("reef-hot-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::optional<Nginx> nginx;
    std::optional<SharedRateProxy> proxy;
    std::vector<reef::FileEntity> records;
    std::string url;
    try {
        records = MakeTree(dir);
        nginx.emplace(dir / "nginx", dir / "tree");
        url = nginx->url();
        if (linkMBps > 0) {
            proxy.emplace(nginx->port(), linkMBps * 1000 * 1000);
            url = proxy->url();
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        fs::remove_all(dir);
        return;
    }
    std::int64_t total = 0;
    for (const auto& r : records) total += r.size;

    // The runner's frame loop: frames paced by the real clock at kFps.
    reef::MainThread::Claim();
    reef::Time::Reset(std::make_shared<reef::SteadyClock>());
    reef::Application::setTargetFrameRate(int(kFps));
    reef::AppConst::ResetToDefaults();
    reef::GameObject::Create("Dispatcher")->AddComponent<reef::MainThreadDispatcher>();
    reef::Tormik::Downloader::MaxMergeCount = kUnitBytes;
    const double baseRss = RssMiB();

    // One download from start to the moment its result reaches the caller (a frame loop may
    // still be waiting for its time then; that wait is not the download's).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::int64_t frames = 0;
    const auto download = [&]() -> std::optional<double> {
        fs::remove_all(dir / "zips");
        auto* d = reef::Download::HotResDownloader::Get();
        d->SetDownloadFiles(records, url, (dir / "zips").string());
        d->SetConcurrentCount(kInFlight);
        std::optional<bool> ok;
        reef::Loop::ResetPacing();
        const auto start = Clock::now();
        auto end = start;
        d->StartWithCB([&](bool s) {
            ok = s;
            end = Clock::now();
        });
        while (!ok && Clock::now() - start < std::chrono::minutes(5)) {
            reef::Loop::RunFrame();
            ++frames;
        }
        if (!ok || !*ok) return std::nullopt;
        ranges.clear();
        for (const auto& u : d->downloader()->units())
            ranges.emplace_back(u->m_startPos.front(), u->m_endPos.back());
        reef::GameObject::Destroy(d->gameObject());
        reef::Loop::Step(1 / kFps);
        return std::chrono::duration<double>(end - start).count();
    };

    double seconds = 0, curlSeconds = 0, curlDiscardSeconds = 0;
    std::int64_t units = 0, bytes = 0;
    // A first run of each side, untimed: connections, the worker pool and nginx's caches warm up.
    if (!download()) {
        state.SkipWithError("the download failed");
    } else {
        try {
            CurlSeconds(dir, url, ranges);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
    frames = 0;
    for (auto _ : state) {
        const std::optional<double> took = download();
        if (!took) {
            state.SkipWithError("the download failed");
            break;
        }
        state.SetIterationTime(*took);
        seconds += *took;
        units += std::int64_t(ranges.size());
        bytes += total;
        try {
            curlSeconds += CurlSeconds(dir, url, ranges);
            curlDiscardSeconds += CurlSeconds(dir, url, ranges, true);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    const double mib = double(bytes) / (1 << 20);
    const double iterations = double(state.iterations());
    if (iterations > 0 && seconds > 0 && units > 0) {
        state.counters["MiB/s"] = mib / seconds;
        state.counters["units"] = double(units) / iterations;
        state.counters["frames"] = double(frames) / iterations;
        state.counters["tree_MiB"] = double(total) / (1 << 20);
        state.counters["base_rss_MiB"] = baseRss;
        state.counters["peak_rss_MiB"] = RssMiB();
        if (curlSeconds > 0) state.counters["vs_curl"] = seconds / curlSeconds;
        if (curlDiscardSeconds > 0)
            state.counters["vs_curl_devnull"] = seconds / curlDiscardSeconds;
    }
    reef::World::Get().Clear();
    reef::WebRequest::ShutdownIoThread();
    reef::WebRequest::PumpMainThread();
    reef::Application::setTargetFrameRate(-1);
    reef::Time::Reset(std::make_shared<reef::ManualClock>());
    reef::Tormik::Downloader::ResetDefaults();
    reef::AppConst::ResetToDefaults();
    proxy.reset();
    nginx.reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_HotResDownloadFromNginx)
    ->Arg(0)   // loopback at full speed (goal: at most 2 times curl's time)
    ->Arg(40)  // a shared 40 MB/s link (goal: at most 1.1 times curl's time)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace
