// A whole import run: 100 24 MP camera JPEGs with embedded previews, chosen as one folder,
// copied into a fresh library (metadata, 512-pixel thumbnail, copy, one catalog batch).
// Rates are per wall-clock second. The run reports the shares of the workers' time spent
// reading metadata and copying; the reference is the same metadata read, one file after
// another on one thread, so "speedup" is the import's files per second over the
// reference's.
#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/files/FileOperations.hpp"
#include "support/TestImages.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorvel;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 100;

// Four pictures under 100 names, as in bench_metadata: encoding 100 distinct 24 MP pictures
// would measure the generator.
class Source {
public:
    Source() {
        folder_ = fs::temp_directory_path() / ("quorvel-import-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "card");
        std::vector<testing::Bytes> pictures;
        for (int variant = 0; variant < 4; ++variant) {
            testing::JpegOptions o;
            o.width = 6000;
            o.height = 4000;
            o.quality = 90;
            o.exif = testing::ExifFields{};
            o.exif->make = "Canon";
            o.exif->model = "EOS R5";
            o.exif->iso = 100 << variant;
            o.exif->dateTimeOriginal = "2024:06:01 14:30:0" + std::to_string(variant);
            o.exif->orientation = variant % 2 == 0 ? 1 : 6;
            o.thumbnail = true;
            pictures.push_back(testing::makeJpeg(o));
        }
        for (int i = 0; i < kFiles; ++i) {
            const fs::path path = folder_ / "card" / ("IMG_" + std::to_string(1000 + i) + ".JPG");
            const auto& bytes = pictures[std::size_t(i) % pictures.size()];
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            files_.push_back(path);
            bytes_ += bytes.size();
        }
    }
    ~Source() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }
    const std::vector<fs::path>& files() const { return files_; }
    std::size_t bytes() const { return bytes_; }

private:
    fs::path folder_;
    std::vector<fs::path> files_;
    std::size_t bytes_ = 0;
};

const Source& source() {
    static const Source s;
    return s;
}

void BM_ImportCopyOn(benchmark::State& state) {
    const Source& src = source();
    ManualExecutor executor;
    TaskPool pool;
    std::atomic<std::int64_t> readNs{0}, copyNs{0};
    ImportServices services{&executor, &pool, nullptr};
    services.readMetadata = [&](const fs::path& file, int edge) {
        const auto start = Clock::now();
        auto r = PhotoMetadata::readWithThumbnail(file, edge);
        readNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        return r;
    };
    services.copyFile = [&](const fs::path& from, const fs::path& folder, std::string_view name) {
        const auto start = Clock::now();
        auto r = copyNoReplace(from, folder, name);
        copyNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
        return r;
    };
    auto drainUntil = [&](auto done) {
        while (!done())
            if (executor.drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };

    std::size_t imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path libraryFolder = src.folder() / "library";
        std::optional<Catalog> catalog(std::in_place, CatalogServices{&executor, nullptr, nullptr, &pool}, libraryFolder);
        catalog->load();
        ImportSession session(ImportSource::files({src.folder() / "card"}), services);
        bool scanned = false;
        session.scan(*catalog, [&] { scanned = true; });
        drainUntil([&] { return scanned; });
        session.setCopyIntoLibrary(true);
        state.ResumeTiming();

        std::optional<std::vector<Uuid>> ids;
        session.importSelected(*catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
        drainUntil([&] { return ids.has_value(); });

        state.PauseTiming();
        imported = ids->size();
        if (imported != src.files().size()) state.SkipWithError("not every file was imported");
        catalog->saveQueue().waitUntilIdle();
        catalog.reset();
        std::error_code ignored;
        fs::remove_all(libraryFolder, ignored);
        state.ResumeTiming();
    }
    const double read = double(readNs.load()) / 1e9, copy = double(copyNs.load()) / 1e9;
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.files().size()));
    state.SetBytesProcessed(state.iterations() * std::int64_t(src.bytes()));
    state.counters["read_share"] = read / (read + copy);
    state.counters["copy_share"] = copy / (read + copy);
    // The metadata read alone, per worker-second: comparable with the reference below.
    state.counters["read_files_per_worker_s"] = double(state.iterations() * std::int64_t(src.files().size())) / read;
    state.SetLabel("items/s = files per second");
}

void BM_MetadataReference(benchmark::State& state) {
    const Source& src = source();
    for (auto _ : state) {
        for (const fs::path& file : src.files()) {
            auto r = PhotoMetadata::readWithThumbnail(file, 512);
            if (!r.thumbnail || r.pixelWidth < 1) state.SkipWithError("unreadable generated file");
            benchmark::DoNotOptimize(r);
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(src.files().size()));
    state.SetLabel("items/s = files per second, one thread");
}

BENCHMARK(BM_MetadataReference)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportCopyOn)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
