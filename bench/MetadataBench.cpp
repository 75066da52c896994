// Import's per-file work on camera JPEGs: metadata plus a 512-pixel thumbnail of 200
// 24 MP files that carry an embedded preview, and the metadata read alone. Rates are per
// wall-clock second, one thread.
#include "catalog/PhotoMetadata.hpp"
#include "support/TestImages.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

constexpr int kFiles = 200;

// The files live in one temporary folder for the whole run. Four pictures (two turned by
// their orientation) are written under 200 names: encoding 200 distinct 24 MP pictures would
// take minutes and measures the generator, not the reader.
class Library {
public:
    Library() {
        folder_ = fs::temp_directory_path() / ("quorvel-metadata-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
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
            o.exif->exposureTime = 1.0 / 250.0;
            o.exif->fNumber = 2.8;
            o.exif->latitude = 48.85;
            o.exif->longitude = 2.35;
            o.exif->dateTimeOriginal = "2024:06:01 14:30:0" + std::to_string(variant);
            o.exif->orientation = variant % 2 == 0 ? 1 : 6;
            o.thumbnail = true;
            pictures.push_back(testing::makeJpeg(o));
        }
        for (int i = 0; i < kFiles; ++i) {
            const fs::path path = folder_ / ("IMG_" + std::to_string(1000 + i) + ".JPG");
            const auto& bytes = pictures[std::size_t(i) % pictures.size()];
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            files_.push_back(path);
            bytes_ += bytes.size();
        }
    }
    ~Library() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const std::vector<fs::path>& files() const { return files_; }
    std::size_t bytes() const { return bytes_; }

private:
    fs::path folder_;
    std::vector<fs::path> files_;
    std::size_t bytes_ = 0;
};

const Library& library() {
    static const Library l;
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
