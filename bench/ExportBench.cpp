// Exporting 8 generated 24 MP JPEGs as full-size JPEGs (metadata on), in two ways, each in
// a fresh child process so peak resident sizes do not mix:
//   formula: one run of 8 photos with the exporter's worker count for this machine;
//   one:     8 runs of one photo each (one worker), the reference.
// Reported: wall time per photo, its ratio to the reference, and the child's peak resident
// size over its baseline beside the memory gate's budget.
//
// Then a generated 24 MP DNG, exported as a full-size JPEG in three ways, each run in a
// fresh child process, alternating:
//   driver:   the render service's capturedPhoto then the renderer's exportData (the
//             reference);
//   sheet:    the exporter's run of that one photo, as the export sheet starts it (metadata
//             on, the write that never replaces); goal: at most 1.2 x the driver's time;
//   sheet, 2: the exporter's run of two such photos (two workers), time per photo.
//
// Usage: bench_export [runs]   (default 1; the median per mode)
#include "ChildRun.hpp"
#include "GeneratedJpegFolder.hpp"
#include "export/Exporter.hpp"
#include "platform/concurrency/RunLoopExecutor.hpp"
#include "platform/imaging/MemoryBudget.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "support/TestImages.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

constexpr int kPhotos = 8;

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

int child(const fs::path& originals, const fs::path& out, bool oneAtATime) {
    std::vector<CatalogPhoto> photos;
    for (const auto& entry : fs::directory_iterator(originals)) {
        CatalogPhoto p;
        p.filename = entry.path().filename().string();
        p.path = entry.path().string();
        photos.push_back(p);
    }
    std::sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) { return a.filename < b.filename; });
    RunLoopExecutor loop;
    Exporter exporter(loop);
    const ExportRendering rendering =
        ExportRendering::with(std::make_shared<RenderService>(LookRenderer::makeProduction(nullptr), nullptr, nullptr));
    ExportSettings settings;  // JPEG, quality 90, full size, metadata on
    std::size_t written = 0;
    auto runOnce = [&](std::vector<CatalogPhoto> batch) {
        exporter.export_(std::move(batch), out, settings, rendering, [&](std::vector<fs::path> files) {
            written += files.size();
            loop.stop();
        });
        loop.run();
    };
    const double baseline = peakResidentMiB();
    const auto start = std::chrono::steady_clock::now();
    if (oneAtATime)
        for (const auto& p : photos) runOnce({p});
    else
        runOnce(photos);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (written != photos.size()) return 2;
    std::printf("%.1f %.1f\n", ms / double(photos.size()), peakResidentMiB() - baseline);
    return 0;
}

enum class DngMode { driver, sheet, sheetOfTwo };

const char* modeName(DngMode mode) {
    switch (mode) {
    case DngMode::driver: return "driver";
    case DngMode::sheet: return "sheet";
    case DngMode::sheetOfTwo: return "sheet, 2";
    }
    return "";
}

CatalogPhoto dngPhoto(const fs::path& file) {
    CatalogPhoto photo;
    photo.filename = file.filename().string();
    photo.path = file.string();
    photo.format = CaptureFormat::bayerRAW;
    return photo;
}

// Exports of the DNGs in `folder` into `out`, the export driver's way or the export
// sheet's; prints the wall time per photo.
int dngChild(const fs::path& folder, const fs::path& out, DngMode mode) {
    const auto service = std::make_shared<RenderService>(LookRenderer::makeProduction(nullptr), nullptr, nullptr);
    const ExportSettings settings;  // JPEG, quality 90, full size, metadata on
    std::vector<CatalogPhoto> photos{dngPhoto(folder / "IMG_0001.dng")};
    if (mode == DngMode::sheetOfTwo) photos.push_back(dngPhoto(folder / "IMG_0002.dng"));
    const auto start = std::chrono::steady_clock::now();
    if (mode == DngMode::driver) {
        const CapturedPhoto captured = service->capturedPhoto(photos.front());
        const std::vector<std::uint8_t> bytes =
            service->renderer->exportData(captured, photos.front().recipe, std::nullopt, ExportFormat::jpeg,
                                          Exporter::encoderQuality(settings.quality), nullptr, false, {});
        if (bytes.empty()) return 2;
    } else {
        RunLoopExecutor loop;
        Exporter exporter(loop);
        std::size_t written = 0;
        exporter.export_(photos, out, settings, ExportRendering::with(service), [&](std::vector<fs::path> files) {
            written = files.size();
            loop.stop();
        });
        loop.run();
        if (written != photos.size()) return 2;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.1f %.1f\n", ms / double(photos.size()), peakResidentMiB());
    return 0;
}

struct Sample {
    double msPerPhoto = 0, mib = 0;
};

bool runChild(const std::string& self, const fs::path& originals, const fs::path& out, bool oneAtATime,
              Sample& sample) {
    const std::string output = (out / ".result").string();
    if (!bench::runChildTo({self, "--child", originals.string(), out.string(), oneAtATime ? "one" : "formula"}, output))
        return false;
    std::ifstream in(output);
    return static_cast<bool>(in >> sample.msPerPhoto >> sample.mib);
}

// The DNG rows: the modes alternate, `runs` fresh children each.
int dngRows(const std::string& self, const fs::path& root, int runs) {
    testing::DngOptions o;
    o.width = 6000;
    o.height = 4000;
    o.patchColumns = 6;
    o.patchRows = 4;
    const fs::path folder = root / "dng";
    fs::create_directories(folder);
    {
        const auto bytes = testing::makeDng(o);
        for (const char* name : {"IMG_0001.dng", "IMG_0002.dng"})
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::printf("\nExport of a generated 6000x4000 DNG as a full-size JPEG (quality 90); \"sheet, 2\": two at once\n");
    constexpr DngMode modes[] = {DngMode::driver, DngMode::sheet, DngMode::sheetOfTwo};
    std::vector<double> times[3];
    for (int i = 0; i < runs; ++i) {
        for (std::size_t m = 0; m < 3; ++m) {
            const fs::path out = root / ("dng-out-" + std::to_string(i) + "-" + std::to_string(m));
            fs::create_directories(out);
            const std::string output = (root / "dng-result").string();
            const char* arg = m == 0 ? "driver" : m == 1 ? "sheet" : "two";
            Sample s;
            if (bench::runChildTo({self, "--dng-child", folder.string(), out.string(), arg}, output) &&
                (std::ifstream(output) >> s.msPerPhoto >> s.mib))
                times[m].push_back(s.msPerPhoto);
            else
                std::fprintf(stderr, "bench_export: a DNG child failed (%s)\n", modeName(modes[m]));
            fs::remove_all(out);
        }
    }
    std::printf("%-10s %12s %10s\n", "mode", "ms/photo", "ratio");
    double driver = 0;
    for (std::size_t m = 0; m < 3; ++m) {
        if (times[m].empty()) return 1;
        std::sort(times[m].begin(), times[m].end());
        const double median = times[m][times[m].size() / 2];
        if (m == 0) driver = median;
        std::printf("%-10s %12.0f %10.2f%s\n", modeName(modes[m]), median, median / driver,
                    m == 0 ? "" : "   (goal: at most 1.2)");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3], std::strcmp(argv[4], "one") == 0);
    if (argc == 5 && std::strcmp(argv[1], "--dng-child") == 0)
        return dngChild(argv[2], argv[3],
                        std::strcmp(argv[4], "driver") == 0  ? DngMode::driver
                        : std::strcmp(argv[4], "sheet") == 0 ? DngMode::sheet
                                                             : DngMode::sheetOfTwo);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const bench::GeneratedJpegFolder originals("export", kPhotos, "originals");

    const int processors = Exporter::activeProcessorCount();
    std::printf("Export of %d generated 6000x4000 JPEGs as full-size JPEG; %d processors, formula %d workers\n",
                kPhotos, processors, Exporter::workerCount(kPhotos, processors));
    std::printf("Memory gate budget: %.0f MiB\n", double(MemoryBudget::shared().capacity()) / (1 << 20));
    std::printf("%-10s %12s %10s %14s\n", "mode", "ms/photo", "ratio", "peak RSS MiB");
    double reference = 0;
    for (const bool oneAtATime : {true, false}) {
        std::vector<Sample> samples;
        for (int i = 0; i < runs; ++i) {
            const fs::path out = originals.folder() / ("out-" + std::to_string(i) + (oneAtATime ? "-one" : "-formula"));
            fs::create_directories(out);
            Sample s;
            if (runChild(self, originals.folder() / "originals", out, oneAtATime, s)) samples.push_back(s);
            else std::fprintf(stderr, "bench_export: a child failed\n");
            fs::remove_all(out);
        }
        if (samples.empty()) return 1;
        std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.msPerPhoto < b.msPerPhoto; });
        const Sample& median = samples[samples.size() / 2];
        if (oneAtATime) reference = median.msPerPhoto;
        std::printf("%-10s %12.0f %10.2f %14.0f\n", oneAtATime ? "one" : "formula", median.msPerPhoto,
                    median.msPerPhoto / reference, median.mib);
    }
    return dngRows(self, originals.folder(), std::max(runs, 3));
}
