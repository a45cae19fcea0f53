// Resource bundles: opening a large bundle in place versus reading it into memory, and loading
// one small asset out of a bundle of many.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/bundle_header.h"
#include "engine/bundle/asset_bundle.h"
#include "engine/bundle/asset_bundle_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBigAssets = 200;     // of 1 MiB each: a 200 MiB bundle
constexpr int kManyAssets = 10000;  // small text assets
// Asked for without the ".txt" under which many() adds it.
const std::string kOneOfMany = "asset_5000";

// The bundle files, made on first use in a temporary folder removed at exit.
class BenchBundles {
public:
    // Constructed by the first call and destroyed at normal exit, so the benchmarks share one set
    // of files and each bundle is built once per process.
    static BenchBundles& Get() {
        static BenchBundles b;
        return b;
    }
    ~BenchBundles() {
        std::error_code ec;
        // The overload with an error code does not throw on a failed removal, which would end the
        // process from inside a destructor.
        fs::remove_all(dir_, ec);
    }

    const std::string& big() {
        // An empty path means the bundle has not been built yet.
        if (big_.empty()) {
            reef::AssetBundleWriter w;
            std::string blob(1 << 20, '\0');
            for (int i = 0; i < kBigAssets; ++i) {
                // Touches one byte in every 4096, 256 per chunk. As j is a multiple of 256, the
                // stored byte depends on i alone: chunk 3 holds 3 at each of these places, and the
                // 200 chunks all differ.
                for (std::size_t j = 0; j < blob.size(); j += 4096) blob[j] = char(i + j);
                w.Add("chunk_" + std::to_string(i) + ".bytes", blob);
            }
            big_ = (dir_ / "big").string();
            w.WriteFile(big_, reef::BundleHeader::kKey);
        }
        return big_;
    }

    const std::string& many() {
        if (many_.empty()) {
            reef::AssetBundleWriter w;
            for (int i = 0; i < kManyAssets; ++i)
                w.Add("asset_" + std::to_string(i) + ".txt", "value " + std::to_string(i));
            many_ = (dir_ / "many").string();
            w.WriteFile(many_, reef::BundleHeader::kKey);
        }
        return many_;
    }

private:
    // The process id in the name keeps benchmark runs at the same time out of each other's folder.
    BenchBundles()
        : dir_(fs::temp_directory_path() / ("reef-bundle-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    fs::path dir_;
    std::string big_, many_;
};

void BM_OpenBigBundleInPlace(benchmark::State& state) {
    // Fetched ahead of the loop, because the first call writes the 200 MiB file and that must not
    // be timed.
    const std::string& path = BenchBundles::Get().big();
    for (auto _ : state) {
        auto bundle = reef::BundleHeader::LoadFromFile(path);
        // This does not leave the loop body: the iteration still finishes, and the loop ends at
        // its next check.
        if (!bundle) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(bundle);
    }
}
BENCHMARK(BM_OpenBigBundleInPlace)->Unit(benchmark::kMicrosecond);

void BM_OpenBigBundleFromMemory(benchmark::State& state) {
    const std::string& path = BenchBundles::Get().big();
    for (auto _ : state) {
        auto bundle = reef::BundleHeader::LoadAndDecode(path);
        if (!bundle) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(bundle);
    }
    // Iterations times file size, which lets the library report the load as bytes per second.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(path)));
}
BENCHMARK(BM_OpenBigBundleFromMemory)->Unit(benchmark::kMillisecond);

void BM_OpenManyAssetBundleInPlace(benchmark::State& state) {
    const std::string& path = BenchBundles::Get().many();
    for (auto _ : state) benchmark::DoNotOptimize(reef::BundleHeader::LoadFromFile(path));
}
BENCHMARK(BM_OpenManyAssetBundleInPlace)->Unit(benchmark::kMicrosecond);

// One lookup, one read and one decode: the asset is dropped each time, so nothing is cached.
void BM_LoadOneOfManyAssets(benchmark::State& state) {
    // Argument 1 opens the file in place and 0 reads it into memory. Either way the opening stays
    // outside the timed loop, so only the lookups are compared.
    auto bundle = state.range(0) ? reef::BundleHeader::LoadFromFile(BenchBundles::Get().many())
                                 : reef::BundleHeader::LoadAndDecode(BenchBundles::Get().many());
    if (!bundle) {
        state.SkipWithError("open failed");
        return;
    }
    for (auto _ : state) {
        auto asset = bundle->LoadAsset<reef::TextAsset>(kOneOfMany);
        if (!asset) state.SkipWithError("asset missing");
        benchmark::DoNotOptimize(asset);
    }
    state.SetLabel(state.range(0) ? "in place" : "in memory");
}
BENCHMARK(BM_LoadOneOfManyAssets)->Arg(1)->Arg(0);

}  // namespace
