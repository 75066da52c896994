// Peak resident memory of one full-size render, in units of the working image's bytes
// (width x height x 3 channels x 4 bytes of the rendered picture).
//
// The parent generates a 24 MP input (a Bayer DNG and a JPEG), writes it to a temporary file
// and starts one child per input and run. The child reads the file, notes its peak resident
// size so far (the program and the input bytes), runs `LookRenderer::render` at full
// size (JPEG and thumbnail, as the render service's full-resolution renders do) and reports
// the growth of its peak resident size over that baseline, and the render's time. The image
// layer's buffer pool is part of the child's memory, so it is counted in the figure.
//
// Each input is also rendered by the pipeline alone (`renderImage`, no encoding), so the
// encoders' share shows, and with the HEIF encode the render service's full-resolution
// renders add ("with HEIF").
//
// Usage: bench_rendition [runs]   (default 3; median and maximum per input and row)
//        bench_rendition --inputs FOLDER   (writes the generated inputs there and ends)
//        bench_rendition --child FILE dng|jpg rendition|heif|pipeline   (one render, for a profiler)
#include "ChildRun.hpp"
#include "render/LookRenderer.hpp"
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
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

using namespace quorvel;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

double peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024.0;  // KiB on Linux
}

enum class Work { rendition, withHEIF, pipeline };

const char* workName(Work work) {
    switch (work) {
    case Work::rendition: return "rendition";
    case Work::withHEIF: return "heif";
    case Work::pipeline: return "pipeline";
    }
    return "";
}

int child(const char* path, const char* extension, Work work) {
    std::ifstream in(path, std::ios::binary);
    CapturedPhoto photo;
    photo.originalData = shareBytes(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    photo.originalExtension = extension;
    photo.format = std::strcmp(extension, "dng") == 0 ? CaptureFormat::bayerRAW : CaptureFormat::processed;
    LookRenderer renderer = *LookRenderer::makeProduction(nullptr);
    const double baseline = peakResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    int width = 0, height = 0;
    if (work == Work::pipeline) {
        const Image image = renderer.renderImage(photo, {}, std::nullopt, false, false).image;
        width = image.width(), height = image.height();
    } else {
        const RenderedPhoto r = renderer.render(photo, {}, std::nullopt, work == Work::withHEIF);
        width = r.pixelWidth, height = r.pixelHeight;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double working = double(width) * height * 3 * sizeof(float);
    std::printf("%.4f %.1f %.1f %d %d\n", (peakResidentBytes() - baseline) / working, ms,
                (peakResidentBytes() - baseline) / (1 << 20), width, height);
    return 0;
}

struct Sample {
    double ratio = 0, ms = 0, mib = 0;
};

bool runChild(const std::string& self, const std::string& path, const char* extension, Work work, Sample& out) {
    const std::string output = path + ".out";
    const bool exited = bench::runChildTo({self, "--child", path, extension, workName(work)}, output);
    std::ifstream in(output);
    int w = 0, h = 0;
    const bool ok = exited && (in >> out.ratio >> out.ms >> out.mib >> w >> h);
    std::filesystem::remove(output);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], argv[3],
                     std::strcmp(argv[4], "pipeline") == 0 ? Work::pipeline
                     : std::strcmp(argv[4], "heif") == 0   ? Work::withHEIF
                                                           : Work::rendition);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();

    testing::DngOptions dng;
    dng.width = kWidth;
    dng.height = kHeight;
    dng.patchColumns = 6;
    dng.patchRows = 4;
    struct Input {
        const char* name;
        const char* extension;
        testing::Bytes bytes;
    } inputs[] = {{"DNG 6000x4000", "dng", testing::makeDng(dng)},
                  {"JPEG 6000x4000", "jpg", testing::makeJpeg(testing::testPattern(kWidth, kHeight), 92)}};

    if (argc == 3 && std::strcmp(argv[1], "--inputs") == 0) {
        for (const Input& input : inputs) {
            const std::filesystem::path file = std::filesystem::path(argv[2]) / (std::string("input.") + input.extension);
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(input.bytes.data()), std::streamsize(input.bytes.size()));
            std::printf("%s\n", file.c_str());
        }
        return 0;
    }
    std::printf("Peak RSS of one full-size render over the child's baseline, in working-image bytes\n");
    std::printf("(working image = width x height x 12 bytes = %.1f MiB); goal: at most 6\n",
                double(kWidth) * kHeight * 12 / (1 << 20));
    std::printf("%-16s %-10s %8s %8s %10s %10s\n", "input", "work", "median", "max", "MiB(med)", "ms(med)");
    for (Input& input : inputs) {
        const std::string path = testing::writeTemporaryFile(input.bytes, input.extension);
        for (const Work work : {Work::rendition, Work::withHEIF, Work::pipeline}) {
            std::vector<Sample> samples;
            for (int i = 0; i < runs; ++i) {
                Sample s;
                if (runChild(self, path, input.extension, work, s)) samples.push_back(s);
                else std::fprintf(stderr, "bench_rendition: a child failed for %s\n", input.name);
            }
            if (samples.empty()) return 1;
            std::sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.ratio < b.ratio; });
            const Sample& median = samples[samples.size() / 2];
            std::printf("%-16s %-10s %8.2f %8.2f %10.0f %10.0f\n", input.name, workName(work),
                        median.ratio, samples.back().ratio, median.mib, median.ms);
        }
        std::filesystem::remove(path);
    }
    return 0;
}
