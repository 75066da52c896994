// The thumbnail queue at work: every photo of a fresh catalog enqueued at once, rendered as
// a 512-pixel thumbnail JPEG two at a time through the render service, and handed to the
// catalog until every thumbnail file is written. Inputs: generated 24 MP camera JPEGs (200)
// and 24 MP Bayer DNGs (50), distinct paths with repeated content.
//
// The reference for each format is the decode alone of the same files, two at a time as
// the queue renders: the file read, then the decode at the scale the renderer uses for a
// 512-pixel thumbnail (JPEG DCT-scaled to 1/8, LibRaw's half-size path for the DNG, two
// threads per LibRaw decode as the renderer's). The ratio printed at the end is the queue's
// thumbnails per second over the reference's files per second (goal: at least 0.8).
// The renderer rows make the same thumbnails two at a time without the queue or the
// catalog, which splits the gap into the renderer's share and the queue's.
//
// The thumbnail view's loader reads the library's 512-pixel thumbnail file, and falls back
// to the original only when that file is missing; an original without an embedded
// thumbnail (a PNG, a plain TIFF) is then decoded whole. The loader rows give that cost per
// file beside the usual read of a thumbnail file.
//
// Every row also gives the process's minor page faults per file (fresh memory faulted in).
// When vipsthumbnail (libvips-tools) is on the PATH, BM_VipsThumbnailDng makes 512-pixel
// thumbnails of the same DNGs with it, two processes at a time, each given half the files,
// as the outside reference for the renderer's DNG row.
//
//   bench_thumbnails [--thumb_jpegs=N] [--thumb_dngs=M] [Google Benchmark flags]
#include "catalog/Catalog.hpp"
#include "catalog/PhotoMetadata.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageType.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "render/RenderService.hpp"
#include "render/ThumbnailQueue.hpp"
#include "GeneratedJpegFolder.hpp"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

int jpegCount = 200;
int dngCount = 50;
std::map<std::string, double> rates;  // benchmark name to files per second

// Generated 24 MP DNGs under `count` names, kept for the whole run.
class GeneratedDngFolder {
public:
    explicit GeneratedDngFolder(int count) {
        folder_ = fs::temp_directory_path() / ("quorvel-thumbnails-dng-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        testing::DngOptions o;
        o.width = 6000;
        o.height = 4000;
        o.patchColumns = 6;
        o.patchRows = 4;
        const testing::Bytes bytes = testing::makeDng(o);
        for (int i = 0; i < count; ++i) {
            const fs::path path = folder_ / ("RAW_" + std::to_string(1000 + i) + ".DNG");
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            files_.push_back(path);
        }
    }
    ~GeneratedDngFolder() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const std::vector<fs::path>& files() const { return files_; }

private:
    fs::path folder_;
    std::vector<fs::path> files_;
};

const std::vector<fs::path>& jpegs() {
    static const bench::GeneratedJpegFolder folder("thumbnails", jpegCount);
    return folder.files();
}
const std::vector<fs::path>& dngs() {
    static const GeneratedDngFolder folder(dngCount);
    return folder.files();
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Minor page faults of this process since `start`, per file.
void countFaults(benchmark::State& state, long start, std::size_t files) {
    const double processed = double(state.iterations()) * double(files);
    if (processed > 0) state.counters["minflt/file"] = double(minorFaults() - start) / processed;
}

std::vector<std::uint8_t> readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `each` over the files on two threads.
template <class Each>
void twoAtATime(const std::vector<fs::path>& files, Each each) {
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        for (std::size_t i; (i = next++) < files.size();) each(files[i]);
    };
    std::thread other(worker);
    worker();
    other.join();
}

void decodeOnly(benchmark::State& state, const char* name, const std::vector<fs::path>& files, bool raw) {
    std::atomic<bool> failed{false};
    const long faults = minorFaults();
    for (auto _ : state) {
        twoAtATime(files, [&](const fs::path& file) {
            const std::vector<std::uint8_t> bytes = readAll(file);
            Image image;
            try {
                if (raw) {
                    auto decoder = makeLibRawDecoder(2);
                    auto filter = decoder->makeFilter(std::span<const std::uint8_t>(bytes), ImageType::dng);
                    filter->settings.scaleFactor = 0.5;
                    image = filter->outputImage();
                } else {
                    DecodeOptions options;
                    options.scaleDenominator = 8;  // 6000 / 8 = 750 pixels still cover 512
                    image = decodeImage(bytes, options);
                }
            } catch (...) {
                failed = true;
            }
            if (std::max(image.width(), image.height()) < 512) failed = true;
        });
    }
    countFaults(state, faults, files.size());
    if (failed) state.SkipWithError("a generated file did not decode to at least 512 pixels");
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
    rates[name] = double(state.iterations() * std::int64_t(files.size()));
    state.SetLabel("items/s = files per second");
}

void rendererOnly(benchmark::State& state, const char* name, const std::vector<fs::path>& files,
                  CaptureFormat format) {
    auto service = std::make_shared<RenderService>(LookRenderer::makeProduction(nullptr), nullptr,
                                                   std::make_shared<InMemoryUserDefaults>());
    const LookRecipe recipe = uneditedLookRecipe();
    std::atomic<bool> failed{false};
    const long faults = minorFaults();
    for (auto _ : state) {
        twoAtATime(files, [&](const fs::path& file) {
            CatalogPhoto photo;
            photo.path = file.string();
            photo.filename = file.filename().string();
            photo.format = format;
            try {
                const CapturedPhoto captured = service->capturedPhoto(photo);
                benchmark::DoNotOptimize(service->renderer->thumbnailJPEG(captured, recipe, ThumbnailQueue::kEdge));
            } catch (...) {
                failed = true;
            }
        });
    }
    countFaults(state, faults, files.size());
    if (failed) state.SkipWithError("a generated file did not render");
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
    rates[name] = double(state.iterations() * std::int64_t(files.size()));
    state.SetLabel("items/s = thumbnails per second");
}

void queueRun(benchmark::State& state, const char* name, const std::vector<fs::path>& files, CaptureFormat format) {
    const fs::path libraryFolder = fs::temp_directory_path() / ("quorvel-thumbnails-library-" + std::to_string(::getpid()));
    bool complete = true;
    const long faults = minorFaults();
    for (auto _ : state) {
        state.PauseTiming();
        ManualExecutor executor;
        std::optional<Catalog> catalog(std::in_place, CatalogServices{&executor, nullptr, nullptr, nullptr},
                                       libraryFolder);
        catalog->load();
        std::vector<CatalogPhoto> photos;
        std::vector<Uuid> ids;
        for (const fs::path& file : files) {
            CatalogPhoto photo;
            photo.path = file.string();
            photo.filename = file.filename().string();
            photo.fileSize = std::int64_t(fs::file_size(file));
            photo.format = format;
            ids.push_back(photo.id);
            photos.push_back(std::move(photo));
        }
        catalog->addPhotos(photos, Uuid::random(), false);
        auto service = std::make_shared<RenderService>(LookRenderer::makeProduction(nullptr), nullptr,
                                                       std::make_shared<InMemoryUserDefaults>());
        std::optional<ThumbnailQueue> queue(std::in_place, *catalog, service);
        state.ResumeTiming();

        queue->enqueue(ids);
        while (queue->pending() > 0)
            if (executor.drain() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        catalog->saveQueue().waitUntilIdle();
        executor.drain();

        state.PauseTiming();
        for (const Uuid& id : ids) complete = complete && catalog->thumbnailVersion(id) == 1;
        queue.reset();
        catalog->saveQueue().waitUntilIdle();
        catalog.reset();
        std::error_code ignored;
        fs::remove_all(libraryFolder, ignored);
        state.ResumeTiming();
    }
    countFaults(state, faults, files.size());
    if (!complete) state.SkipWithError("not every photo got its thumbnail");
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
    rates[name] = double(state.iterations() * std::int64_t(files.size()));
    state.SetLabel("items/s = thumbnails per second");
}

bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        const std::string dir = dirs.substr(at, end - at);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

// vipsthumbnail over `files` in two processes, each given every other file, written to a
// scratch folder; the minor faults of both processes go into the row.
void BM_VipsThumbnailDng(benchmark::State& state) {
    if (!onPath("vipsthumbnail")) {
        state.SkipWithError("vipsthumbnail (libvips-tools) is not installed");
        return;
    }
    const std::vector<fs::path>& files = dngs();
    const fs::path out = fs::temp_directory_path() / ("quorvel-thumbnails-vips-" + std::to_string(::getpid()));
    fs::create_directories(out);
    double faults = 0;
    bool failed = false;
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (int half = 0; half < 2; ++half) {
            std::vector<std::string> args = {"vipsthumbnail", "-s", "512", "-o", (out / "%s.jpg").string()};
            for (std::size_t i = std::size_t(half); i < files.size(); i += 2) args.push_back(files[i].string());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = 0;
            if (posix_spawnp(&pid, "vipsthumbnail", nullptr, nullptr, argv.data(), environ) == 0)
                children.push_back(pid);
            else
                failed = true;
        }
        for (pid_t pid : children) {
            int status = 0;
            rusage usage{};
            if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
            faults += double(usage.ru_minflt);
        }
    }
    std::error_code ignored;
    fs::remove_all(out, ignored);
    if (failed) state.SkipWithError("vipsthumbnail failed");
    const double processed = double(state.iterations()) * double(files.size());
    state.counters["minflt/file"] = processed > 0 ? faults / processed : 0;
    state.SetItemsProcessed(state.iterations() * std::int64_t(files.size()));
    rates["BM_VipsThumbnailDng"] = double(state.iterations() * std::int64_t(files.size()));
    state.SetLabel("items/s = thumbnails per second");
}

void BM_DecodeOnlyJpeg(benchmark::State& s) { decodeOnly(s, "BM_DecodeOnlyJpeg", jpegs(), false); }
void BM_QueueJpeg(benchmark::State& s) { queueRun(s, "BM_QueueJpeg", jpegs(), CaptureFormat::processed); }
void BM_RendererOnlyJpeg(benchmark::State& s) { rendererOnly(s, "BM_RendererOnlyJpeg", jpegs(), CaptureFormat::processed); }
void BM_RendererOnlyDng(benchmark::State& s) { rendererOnly(s, "BM_RendererOnlyDng", dngs(), CaptureFormat::bayerRAW); }
void BM_DecodeOnlyDng(benchmark::State& s) { decodeOnly(s, "BM_DecodeOnlyDng", dngs(), true); }
void BM_QueueDng(benchmark::State& s) { queueRun(s, "BM_QueueDng", dngs(), CaptureFormat::bayerRAW); }

// One file of each kind for the loader rows, kept for the whole run.
class LoaderFiles {
public:
    LoaderFiles() {
        folder_ = fs::temp_directory_path() / ("quorvel-thumbnails-loader-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        write("thumbnail.jpg", testing::makeJpeg(testing::JpegOptions(512, 341, 80)));
        write("original.png", testing::makePng(6000, 4000));
        write("original.tif", testing::makeTiff(6000, 4000));
    }
    ~LoaderFiles() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path operator/(const char* name) const { return folder_ / name; }

private:
    void write(const char* name, const testing::Bytes& bytes) {
        std::ofstream(folder_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path folder_;
};

void loaderDecode(benchmark::State& state, const char* name) {
    static const LoaderFiles files;
    const fs::path file = files / name;
    for (auto _ : state) {
        std::optional<Image> image = PhotoMetadata::thumbnail(file, 512);
        if (!image || std::max(image->width(), image->height()) != 512) state.SkipWithError("no 512-pixel thumbnail");
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel("time = one decode of the file at 512 pixels");
}

void BM_LoaderThumbnailFile(benchmark::State& s) { loaderDecode(s, "thumbnail.jpg"); }
void BM_LoaderFallbackPng24MP(benchmark::State& s) { loaderDecode(s, "original.png"); }
void BM_LoaderFallbackTiff24MP(benchmark::State& s) { loaderDecode(s, "original.tif"); }

BENCHMARK(BM_DecodeOnlyJpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RendererOnlyJpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_QueueJpeg)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DecodeOnlyDng)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_VipsThumbnailDng)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RendererOnlyDng)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_QueueDng)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LoaderThumbnailFile)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_LoaderFallbackPng24MP)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LoaderFallbackTiff24MP)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Collects each run's files per second for the closing ratios.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred && run.real_accumulated_time > 0)
                rates[run.run_name.function_name] = rates[run.run_name.function_name] / run.real_accumulated_time;
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--thumb_jpegs=", 14) == 0)
            jpegCount = std::max(1, std::atoi(argv[i] + 14));
        else if (std::strncmp(argv[i], "--thumb_dngs=", 13) == 0)
            dngCount = std::max(1, std::atoi(argv[i] + 13));
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (const char* format : {"Jpeg", "Dng"}) {
        const auto queue = rates.find(std::string("BM_Queue") + format);
        const auto decode = rates.find(std::string("BM_DecodeOnly") + format);
        const auto renderer = rates.find(std::string("BM_RendererOnly") + format);
        if (queue != rates.end() && decode != rates.end() && decode->second > 0)
            std::printf("%s: queue %.2f thumbnails/s, decode only %.2f files/s, ratio %.2f\n", format, queue->second,
                        decode->second, queue->second / decode->second);
        if (renderer != rates.end() && decode != rates.end() && decode->second > 0 && renderer->second > 0 &&
            queue != rates.end())
            std::printf("%s: renderer alone %.2f thumbnails/s (%.2f of decode only); queue over renderer alone %.2f\n",
                        format, renderer->second, renderer->second / decode->second, queue->second / renderer->second);
    }
    const auto vips = rates.find("BM_VipsThumbnailDng");
    const auto rendererDng = rates.find("BM_RendererOnlyDng");
    if (vips != rates.end() && rendererDng != rates.end() && rendererDng->second > 0 && vips->second > 0)
        std::printf("Dng: renderer alone takes %.2fx vipsthumbnail's time on the same files\n",
                    vips->second / rendererDng->second);
    return 0;
}
