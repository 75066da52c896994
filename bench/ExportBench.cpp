// Exporting 8 generated 24 MP JPEGs as full-size JPEGs (metadata on), in two ways, each in
// a fresh child process so peak resident sizes do not mix:
//   formula: one run of 8 photos with the exporter's worker count for this machine;
//   one:     8 runs of one photo each (one worker), the reference.
// Reported: wall time per photo, its ratio to the reference, and the child's peak resident
// size over its baseline beside the memory gate's budget.
//
// Usage: bench_export [runs]   (default 1; the median per mode)
#include "ChildRun.hpp"
#include "GeneratedJpegFolder.hpp"
#include "export/Exporter.hpp"
#include "platform/concurrency/RunLoopExecutor.hpp"
#include "platform/imaging/MemoryBudget.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"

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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3], std::strcmp(argv[4], "one") == 0);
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
    return 0;
}
