// Import's per-file work on camera JPEGs: metadata plus a 512-pixel thumbnail of 200
// 24 MP files that carry an embedded preview, and the metadata read alone. Rates are per
// wall-clock second, one thread.
#include "catalog/PhotoMetadata.hpp"
#include "GeneratedJpegFolder.hpp"

#include <benchmark/benchmark.h>


#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

constexpr int kFiles = 200;

// The files live in one temporary folder for the whole run.
using Library = bench::GeneratedJpegFolder;

const Library& library() {
    static const Library l("metadata", kFiles);
    return l;
}

void BM_ReadWithThumbnail(benchmark::State& state) {
    const Library& lib = library();
    for (auto _ : state) {
        for (const fs::path& file : lib.files()) {
            auto r = PhotoMetadata::readWithThumbnail(file, 512);
            if (!r.thumbnail || r.pixelWidth < 1) state.SkipWithError("unreadable generated file");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(lib.files().size()));
    state.SetBytesProcessed(state.iterations() * std::int64_t(lib.bytes()));
    state.SetLabel("items/s = files per second");
}

void BM_ReadOnly(benchmark::State& state) {
    const Library& lib = library();
    for (auto _ : state) {
        for (const fs::path& file : lib.files()) {
            auto r = PhotoMetadata::read(file);
            if (!r) state.SkipWithError("unreadable generated file");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(lib.files().size()));
    state.SetLabel("items/s = files per second");
}

BENCHMARK(BM_ReadWithThumbnail)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_ReadOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
