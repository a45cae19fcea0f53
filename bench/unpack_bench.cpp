// Package verification and unpacking against the command-line tools a user would reach for, at
// equal parallelism. Each iteration runs the task, then the tool, on the same files (warm page
// cache for both).
// - VerifyCompressFilesTask over N MiB of packages against as many `md5sum` processes as the
//   task makes shares, each hashing the same consecutive packages as its share. The counter
//   "per_process_vs_md5sum" is md5sum's time / the task's time: the throughput per process
//   relative to md5sum's (higher is better; "shares" is the process count).
// - DecompressTask on one worker of packages holding N MiB against `bsdtar -x` of each package
//   in turn followed by one `sync -f` of its output. Every file has its own path.
//   "vs_bsdtar_sync" is task time / tool time; "files" counts the files per iteration. Two
//   forms: into a folder of its own (each package's files synced as it ends), and as the update
//   installs (range(2) = 1): staged in the data folder, then UpdateCommit::Commit, which syncs
//   the staged files once and moves them into place.
// The packages are made by bsdtar.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/app_const.h"
#include "core/data_folders.h"
#include "engine/core/application.h"
#include "engine/core/component.h"
#include "engine/core/debug.h"
#include "engine/core/game_object.h"
#include "engine/core/loop.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/io/thread_pool.h"
#include "install/decompress_task.h"
#include "install/file_entity.h"
#include "install/thread_manager.h"
#include "install/update_commit.h"
#include "install/verify_compress_files_task.h"
#include "util/util.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kPackages = 32;
constexpr int kFilesPerPackage = 4;

struct TaskHost : reef::Component {
    std::string TypeName() const override { return "TaskHost"; }
};

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string Quote(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Text-like bytes (words from a small vocabulary), which deflate shrinks to about a sixth, or
// random ones, which it cannot shrink.
std::string Content(std::size_t bytes, unsigned seed, bool text) {
    static const char* kWords[] = {"fish ", "reef ", "coral ", "shoal ", "net ", "gold ",
                                   "wave ", "tide ", "pearl ", "boss ",  "42 ",  "1337 "};
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(bytes + 8);
    if (text) {
        while (s.size() < bytes) s += kWords[rng() % 12];
    } else {
        while (s.size() < bytes) s += char(rng());
    }
    s.resize(bytes);
    return s;
}

// kPackages zip packages of `mib` MiB in all (random content) or unpacking to `mib` MiB (text),
// made on first use, removed at exit.
class Packages {
public:
    enum Kind { Random, Text };
    static Packages& Get(int mib, Kind kind) {
        static std::map<std::pair<int, Kind>, std::unique_ptr<Packages>> made;
        auto& p = made[{mib, kind}];
        if (!p) p.reset(new Packages(mib, kind));
        return *p;
    }
    ~Packages() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<reef::FileEntity> list;
    std::vector<std::string> files;  // every package's path, for the tools
    std::int64_t zipBytes = 0;
    fs::path out() const { return dir_ / "out"; }
    fs::path toolOut() const { return dir_ / "tool-out"; }

private:
    Packages(int mib, Kind kind)
        : dir_(fs::temp_directory_path() /
               ("reef-unpack-bench-" + std::to_string(::getpid()) + "-" + std::to_string(mib) +
                "-" + std::to_string(int(kind)))) {
        const std::size_t fileBytes = std::size_t(mib) * 1024 * 1024 / kPackages / kFilesPerPackage;
        for (int i = 0; i < kPackages; ++i) {
            const std::string name = "pkg" + std::to_string(i);
            const fs::path src = dir_ / "src" / name;
            fs::create_directories(src / "sub");
            for (int f = 0; f < kFilesPerPackage; ++f) {
                // Distinct paths: no package overwrites another's files.
                std::ofstream(src / (f ? "sub/" + name + "-part" + std::to_string(f) : name),
                              std::ios::binary)
                    << Content(fileBytes, unsigned(i * 31 + f), kind == Text);
            }
            const fs::path zip = dir_ / "zips" / (name + ".zip");
            fs::create_directories(zip.parent_path());
            Run("bsdtar --format zip -cf " + Quote(zip) + " -C " + Quote(src) + " .");
            reef::FileEntity e;
            e.fileName = name + ".zip";
            e.filePath = zip.string();
            e.savePath = out().string();
            e.md5 = reef::Util::md5file(e.filePath);
            zipBytes += std::int64_t(fs::file_size(zip));
            list.push_back(e);
            files.push_back(e.filePath);
        }
    }
    fs::path dir_;
};

void RunTask(reef::BaseEnumerator& task) {
    reef::GameObject::Create("tasks")->AddComponent<TaskHost>()->StartCoroutine(task.Run());
    while (!task.isFinish) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        reef::Loop::Step(1.0 / 30);
    }
}

void SetUp() {
    reef::MainThread::Claim();
    reef::Time::Reset(std::make_shared<reef::ManualClock>());
    reef::ThreadManager::Init();
}

void TearDown() {
    reef::World::Get().Clear();
    reef::ThreadPool::Shutdown();
}

void BM_VerifyVsMd5sum(benchmark::State& st) {
    SetUp();
    Packages& p = Packages::Get(int(st.range(0)), Packages::Random);
    // The task's shares: consecutive packages, the last share taking the rest.
    const std::size_t n = p.files.size();
    std::size_t shares = n < std::size_t(reef::VerifyCompressFilesTask::DefaultFilesCount)
                             ? 1
                             : n / reef::VerifyCompressFilesTask::DefaultFilesCount;
    shares = std::min(shares, std::size_t(std::max(1, reef::ThreadManager::MaxWorkerThreads)));
    std::string tool;
    for (std::size_t i = 0, each = n / shares; i < shares; ++i) {
        tool += "md5sum";
        for (std::size_t f = i * each; f < (i + 1 == shares ? n : (i + 1) * each); ++f)
            tool += " " + Quote(p.files[f]);
        tool += " > /dev/null & ";
    }
    tool += "wait";
    Clock::duration ours{}, theirs{};
    for (auto _ : st) {
        const auto t0 = Clock::now();
        auto task = std::make_shared<reef::VerifyCompressFilesTask>(p.list);
        RunTask(*task);
        const auto t1 = Clock::now();
        st.PauseTiming();
        if (!task->verify) st.SkipWithError("verification failed");
        const auto t2 = Clock::now();
        Run(tool);
        theirs += Clock::now() - t2;
        ours += t1 - t0;
        st.ResumeTiming();
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * p.zipBytes);
    st.counters["per_process_vs_md5sum"] = double(theirs.count()) / double(ours.count());
    st.counters["shares"] = double(shares);
    TearDown();
}

void BM_UnpackVsBsdtar(benchmark::State& st) {
    SetUp();
    const int workers = int(st.range(1));
    int savedWorkers = 0, savedCompletion = 0;
    reef::ThreadPool::GetMaxThreads(savedWorkers, savedCompletion);
    reef::ThreadPool::SetMaxThreads(workers, savedCompletion);
    Packages& p = Packages::Get(int(st.range(0)), Packages::Text);
    const bool staged = st.range(2) != 0;
    std::vector<reef::FileEntity> list = p.list;
    std::string data;
    if (staged) {
        reef::AppConst::ResetToDefaults();
        reef::Application::SetPersistentDataPath((p.out() / "persistent").string());
        data = reef::DataFolders::DataPath();
        for (auto& e : list) e.savePath = data;
    }
    std::string tool = "for z in";
    for (const auto& f : p.files) tool += " " + Quote(f);
    tool += "; do bsdtar -xf \"$z\" -C " + Quote(p.toolOut()) + " || exit 1; done; sync -f " +
            Quote(p.toolOut());
    Clock::duration ours{}, theirs{};
    for (auto _ : st) {
        st.PauseTiming();
        fs::remove_all(p.out());
        fs::remove_all(p.toolOut());
        fs::create_directories(p.toolOut());
        st.ResumeTiming();
        const auto t0 = Clock::now();
        auto task = std::make_shared<reef::DecompressTask>(list);
        RunTask(*task);
        if (staged && !task->error) reef::UpdateCommit::Commit(data, "list");
        const auto t1 = Clock::now();
        st.PauseTiming();
        if (task->error) st.SkipWithError(task->error->c_str());
        const auto t2 = Clock::now();
        Run(tool);
        theirs += Clock::now() - t2;
        ours += t1 - t0;
        st.ResumeTiming();
    }
    st.SetBytesProcessed(std::int64_t(st.iterations()) * st.range(0) * 1024 * 1024);
    st.counters["vs_bsdtar_sync"] = double(ours.count()) / double(theirs.count());
    st.counters["files"] = kPackages * kFilesPerPackage;
    reef::ThreadPool::SetMaxThreads(savedWorkers, savedCompletion);
    TearDown();
}

}  // namespace

// MiB of packages; for unpacking also the worker count (1: one package at a time, as bsdtar)
// and whether it installs as the update does.
BENCHMARK(BM_VerifyVsMd5sum)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnpackVsBsdtar)
    ->Args({64, 1, 0})
    ->Args({256, 1, 0})
    ->Args({64, 1, 1})
    ->Args({256, 1, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
