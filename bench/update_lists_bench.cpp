// The update's bookkeeping at scale.
//
// BM_ParseAndCompareList/N/L: GetUpdateFilesTask over a cached remote list of N records with
// names of L characters and an installed list that differs in every 100th check and lacks every
// 200th record (every 10th record belongs to a module). Counters: the list's size in MB, the peak
// of resident memory above the start in MB while both lists are read and compared, its ratio to
// one list's size, and the ratio of the parsed remote list's memory to its size.
//
// BM_ParseVersionVsPlainReader/N: UpdateManager::ParseVersion of a list of N records against a
// plain reader of the same bytes (the count, then each record's fields decoded into owned
// strings and numbers, no checks), alternating within each iteration. Counters: "vs_plain"
// (ParseVersion's time / the reader's; goal at most 3) and "parse_ms" (one ParseVersion: the
// frame it takes when it runs on the main thread; goal under 50).
//
// BM_SaveManyPackages/N: N packages of 1 KiB arrive in units of 500, one unit a frame, and are
// saved by HotResDownloader; then frames run until the run reports its completion. Counters:
// the worst frame in ms (goal: under 50) and the frames the run took.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "download/download_data.h"
#include "download/hot_res_downloader.h"
#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/thread_pool.h"
#include "install/file_entity.h"
#include "update/entity_map.h"
#include "update/get_update_files_task.h"
#include "update/update_manager.h"
#include "update/version_list.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct TaskHost : reef::Component {
    std::string TypeName() const override { return "TaskHost"; }
};

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
double StatusMb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(key + ":")) return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// Hands freed memory back and restarts the peak at the current resident size.
void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string Hex(std::mt19937& rng) {
    static const char* digits = "0123456789abcdef";
    std::string s(32, '0');
    for (char& c : s) c = digits[rng() % 16];
    return s;
}

// Record i of a list of packages of 1000 bytes, one after another in the merged file; every
// 10th belongs to a module.
reef::FileEntity Record(std::size_t i, std::string name, std::mt19937& rng) {
    reef::FileEntity e;
    e.fileName = std::move(name);
    e.md5 = Hex(rng);
    e.size = 1000;
    e.check = "c" + std::to_string(i % 7);
    e.module = i % 10 == 0 ? 1 << (i % 11) : 0;
    e.startPos = std::uint32_t(i * 1000);
    e.endPos = e.startPos + 999;
    return e;
}

fs::path Folder(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("reef-bench-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Engine(const fs::path& root) {
    reef::MainThread::Claim();
    reef::Time::Reset(std::make_shared<reef::ManualClock>());
    reef::AppConst::ResetToDefaults();
    reef::AppConst::UpdateMode = true;
    reef::AppConst::Environment = "PROD";
    reef::Application::SetPlatform(reef::RuntimePlatform::LinuxPlayer);
    reef::Application::SetPersistentDataPath((root / "persistent").string());
}

void Write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

void BM_ParseAndCompareList(benchmark::State& st) {
    const auto count = std::size_t(st.range(0));
    const auto nameLength = std::size_t(st.range(1));
    const fs::path root = Folder("lists");
    Engine(root);
    std::mt19937 rng(7);
    std::vector<reef::FileEntity> remote, local;
    remote.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string n = std::to_string(i);
        reef::FileEntity e = Record(
            i,
            "p/" + std::string(nameLength > n.size() + 6 ? nameLength - n.size() - 6 : 0, 'x') + n +
                ".zip",
            rng);
        remote.push_back(e);
        if (i % 200 == 7) continue;
        if (i % 100 == 3) e.check = "changed";
        local.push_back(std::move(e));
    }
    const std::string remoteBytes = reef::WriteVersionList(remote);
    const std::string localBytes = reef::WriteVersionList(local);
    remote = {};
    local = {};
    const fs::path data = reef::DataFolders::DataPath();
    Write(data / "version_num.txt", "1");
    Write(data / "version_remote.txt", remoteBytes);
    Write(data / "version.txt", localBytes);
    fs::create_directories(reef::DataFolders::DataZipPath());

    double peak = 0, held = 0;
    std::size_t updates = 0;
    for (auto _ : st) {
        reef::UpdateManager::ResetForTests();
        ResetPeak();
        const double base = StatusMb("VmRSS");
        {
            reef::GetUpdateFilesTask task("http://127.0.0.1:1/hot",
                                          reef::DataFolders::DataZipPath(), "1");
            std::string failure = "unset";
            task.OnCompelete = [&](const std::string& e) { failure = e; };
            reef::GameObject::Create("tasks")->AddComponent<TaskHost>()->StartCoroutine(task.Run());
            while (!task.isFinish) reef::Loop::Step(1.0 / 30);
            if (!failure.empty()) st.SkipWithError(failure.c_str());
            updates = task.needUncompressFiles.size();
            held = double(reef::UpdateManager::Instance().remoteEntities.MemoryBytes()) /
                   (1024.0 * 1024.0);
            peak = std::max(peak, StatusMb("VmHWM") - base);
        }
        reef::World::Get().Clear();
        reef::UpdateManager::ResetForTests();
    }
    const double listMb = double(remoteBytes.size()) / (1024.0 * 1024.0);
    st.counters["list_MB"] = listMb;
    st.counters["peak_MB"] = peak;
    st.counters["peak_per_list"] = peak / listMb;
    st.counters["to_unpack"] = double(updates);
    st.counters["map_per_list"] = held / listMb;
    fs::remove_all(root);
}
BENCHMARK(BM_ParseAndCompareList)
    ->Args({200000, 12})
    ->Args({500000, 12})
    ->Args({500000, 75})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The plain reader: what a reader of the format does without validation or indexing.
struct PlainRecord {
    std::string name, md5, check;
    std::int64_t size = 0;
    std::int32_t module = 0;
    std::uint32_t startPos = 0, endPos = 0;
};
std::vector<PlainRecord> PlainRead(std::string_view b) {
    std::size_t at = 0;
    auto fixed = [&](auto& v) {
        std::memcpy(&v, b.data() + at, sizeof v);
        at += sizeof v;
    };
    auto text = [&](std::string& out) {
        std::uint32_t n = 0;
        for (int shift = 0;; shift += 7) {
            const auto c = std::uint8_t(b[at++]);
            n |= std::uint32_t(c & 0x7f) << shift;
            if (!(c & 0x80)) break;
        }
        out.assign(b.data() + at, n);
        at += n;
    };
    std::int32_t count = 0;
    fixed(count);
    std::vector<PlainRecord> out(std::size_t(std::max(count, 0)));
    for (PlainRecord& r : out) {
        text(r.name);
        text(r.md5);
        fixed(r.size);
        text(r.check);
        fixed(r.module);
        fixed(r.startPos);
        fixed(r.endPos);
    }
    return out;
}

void BM_ParseVersionVsPlainReader(benchmark::State& st) {
    const auto count = std::size_t(st.range(0));
    const fs::path root = Folder("parse");
    Engine(root);
    std::mt19937 rng(11);
    std::vector<reef::FileEntity> list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(Record(i, "res/pack_" + std::to_string(i) + ".zip", rng));
    const std::string bytes = reef::WriteVersionList(list);
    list = {};
    Clock::duration ours{}, plain{}, worst{};
    std::size_t n = 0;
    for (auto _ : st) {
        const auto t0 = Clock::now();
        {
            reef::EntityMap map = reef::UpdateManager::ParseVersion(bytes, "bench");
            benchmark::DoNotOptimize(map);
            n = map.size();
        }
        const auto t1 = Clock::now();
        st.PauseTiming();
        const auto t2 = Clock::now();
        {
            std::vector<PlainRecord> records = PlainRead(bytes);
            benchmark::DoNotOptimize(records);
        }
        plain += Clock::now() - t2;
        ours += t1 - t0;
        worst = std::max(worst, t1 - t0);
        st.ResumeTiming();
    }
    if (n != count) st.SkipWithError("ParseVersion lost records");
    st.counters["vs_plain"] = double(ours.count()) / double(plain.count());
    st.counters["parse_ms"] =
        std::chrono::duration<double, std::milli>(ours).count() / double(st.iterations());
    st.counters["worst_ms"] = std::chrono::duration<double, std::milli>(worst).count();
    st.counters["list_MB"] = double(bytes.size()) / (1024.0 * 1024.0);
    reef::World::Get().Clear();
    fs::remove_all(root);
}
BENCHMARK(BM_ParseVersionVsPlainReader)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveManyPackages(benchmark::State& st) {
    const int count = int(st.range(0));
    constexpr int kPerUnit = 500;
    constexpr std::size_t kPackage = 1024;
    const fs::path root = Folder("saves");
    Engine(root);
    double worst = 0;
    int frames = 0;
    for (auto _ : st) {
        st.PauseTiming();
        fs::remove_all(root / "zip");
        st.ResumeTiming();
        auto* d = reef::Download::HotResDownloader::Get();
        d->SetDownloadFiles({}, "http://127.0.0.1:1/", (root / "zip").string());
        fs::create_directories(root / "zip");
        frames = 0;
        auto frame = [&](auto&& work) {
            const auto t0 = Clock::now();
            work();
            reef::Loop::Step(1.0 / 30);
            worst = std::max(worst,
                             std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++frames;
        };
        for (int first = 0; first < count; first += kPerUnit) {
            auto unit = std::make_shared<reef::Tormik::DownloadData>(3);
            const int n = std::min(kPerUnit, count - first);
            auto bytes = std::make_shared<reef::Tormik::Bytes>(n * kPackage, std::uint8_t(first));
            for (int i = 0; i < n; ++i)
                unit->AddPackage(std::uint32_t(i * kPackage), std::uint32_t((i + 1) * kPackage - 1),
                                 "p/" + std::to_string(first + i) + ".zip");
            unit->Buff = bytes;
            frame([&] { d->OnFileCompleteFun("", *bytes, *unit); });
        }
        frame([&] { d->OnCompleteFun(true); });
        while (!d->IsDone()) {
            frame([] {});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!d->IsSuccess()) st.SkipWithError("the saves failed");
        reef::World::Get().Clear();
    }
    st.counters["worst_frame_ms"] = worst;
    st.counters["frames"] = frames;
    reef::ThreadPool::Shutdown();
    fs::remove_all(root);
}
BENCHMARK(BM_SaveManyPackages)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
