// The develop pipeline in passes. A pass is a single-threaded memcpy (BM_Memcpy of the image
// layer: a 24 MP float picture, measured again here) scaled to the bytes of the image in
// question. Prints:
//  (a) the pipeline's decode step of a 24 MP DNG and a 24 MP JPEG over the codec layer's
//      decode of the same bytes;
//  (b) the stages between decode and encode of a full-size render, in passes over the
//      working image;
//  (c) ticks 2 to 8 of a 1280-px exposure, temperature and contrast drag, in passes over the
//      preview, rendered as the editor's drafts are; beside the wall time, the process's CPU
//      time per tick (all threads), steadier on a busy machine;
//  (d) totals in seconds.
// Usage: bench_pipeline [runs [--drags]]   (median of `runs`, default 3; --drags: (c) only)
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Filters.hpp"
#include "render/LookRenderer.hpp"
#include "support/TestImages.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 6000, kHeight = 4000;
constexpr int kRawThreads = 2;  // the renderer's default decoder

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// CPU seconds of the whole process (every thread) so far: on a busy machine a tick's wall time
// swings with the other load, its CPU time much less.
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

template <class F>
double median(int runs, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto a = Clock::now();
        f();
        t.push_back(seconds(a, Clock::now()));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Seconds per byte of a single-threaded copy of a 24 MP three-channel float picture.
double passSecondsPerByte(int runs) {
    const Image in = imaging::randomNoise(Rect{0, 0, kWidth, kHeight}, 42, 3);
    std::unique_ptr<float[]> dst(new float[in.bytes() / sizeof(float)]);
    std::memset(dst.get(), 0, in.bytes());
    const double t = median(std::max(runs, 5), [&] {
        std::memcpy(dst.get(), in.scanline(0), in.bytes());
        asm volatile("" ::: "memory");
    });
    return t / double(in.bytes());
}

double floatBytes(int w, int h) { return double(w) * h * 3 * sizeof(float); }

// Times of one render: its decode step and everything after it.
struct Split {
    std::vector<std::pair<std::string, double>> steps;  // each step's seconds
    double decode = 0;
    double after = 0;
    Image image;
};

Split timedRender(const LookRenderer& base, const CapturedPhoto& photo, const LookRecipe& recipe,
                  std::optional<double> edge, bool interactive, bool cache) {
    LookRenderer& r = const_cast<LookRenderer&>(base);
    Clock::time_point decodeStart{}, decodeEnd{};
    bool inDecode = false;
    Split out;
    Clock::time_point last = Clock::now();
    r.stepObserver = [&](std::string_view s) {
        const auto now = Clock::now();
        if (!out.steps.empty()) out.steps.back().second = seconds(last, now);
        out.steps.emplace_back(std::string(s), 0.0);
        last = now;
        if (inDecode) {
            decodeEnd = now;
            inDecode = false;
        }
        if (s == "decode") {
            decodeStart = now;
            inDecode = true;
        }
    };
    const auto a = Clock::now();
    // Previews as the editor's drafts render them.
    out.image = r.renderImage(photo, recipe, edge, interactive, cache,
                              edge ? RenderingContext::editing : RenderingContext::export_, {}, edge.has_value())
                    .image;
    const auto b = Clock::now();
    if (!out.steps.empty()) out.steps.back().second = seconds(last, b);
    r.stepObserver = {};
    if (decodeStart != Clock::time_point{}) {
        out.decode = seconds(decodeStart, decodeEnd);
        out.after = seconds(decodeEnd, b);
    } else {
        out.after = seconds(a, b);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const bool dragsOnly = argc > 2 && std::strcmp(argv[2], "--drags") == 0;
    const auto total0 = Clock::now();

    testing::DngOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.patchColumns = 6;
    o.patchRows = 4;
    CapturedPhoto raw;
    raw.format = CaptureFormat::bayerRAW;
    raw.originalData = testing::makeDng(o);
    raw.originalExtension = "dng";
    CapturedPhoto jpeg;
    jpeg.format = CaptureFormat::processed;
    jpeg.originalData = testing::makeJpeg(testing::testPattern(kWidth, kHeight), 92);
    jpeg.originalExtension = "jpg";

    const double spb = passSecondsPerByte(runs);
    std::printf("reference: single-thread memcpy %.2f GB/s (a pass over 24 MP floats: %.1f ms)\n",
                2.0 / spb / 1e9, spb * floatBytes(kWidth, kHeight) * 1e3);

    std::shared_ptr<RawDecoder> decoder(makeLibRawDecoder(kRawThreads));
    LookRenderer renderer(decoder);
    renderer.cachesPreviewBases = false;

    double rawMedian = 0, jpegMedian = 0;
    if (!dragsOnly) {
    // (a) decode.
    const double codecRaw = median(runs, [&] {
        auto f = decoder->makeFilter(std::span<const std::uint8_t>(raw.originalData), ImageType::dng);
        (void)f->outputImage();
    });
    const double codecJpeg = median(runs, [&] { (void)decodeImage(jpeg.originalData); });
    LookRecipe natural;
    natural.look = PhotoLook::natural;
    std::vector<double> pipeRaw, pipeJpeg;
    for (int i = 0; i < runs; ++i) {
        pipeRaw.push_back(timedRender(renderer, raw, natural, std::nullopt, false, false).decode);
        pipeJpeg.push_back(timedRender(renderer, jpeg, natural, std::nullopt, false, false).decode);
    }
    std::sort(pipeRaw.begin(), pipeRaw.end());
    std::sort(pipeJpeg.begin(), pipeJpeg.end());
    const double copyMs = median(std::max(runs, 5), [&] { (void)copySharedBytes(raw.originalData); }) * 1e3;
    std::printf("(a) decode, pipeline / codec layer on the same bytes:\n");
    std::printf("    24 MP DNG  %.3f s / %.3f s = %.2f (LibRaw, %d threads)\n", pipeRaw[runs / 2], codecRaw,
                pipeRaw[runs / 2] / codecRaw, kRawThreads);
    std::printf("    24 MP JPEG %.3f s / %.3f s = %.2f\n", pipeJpeg[runs / 2], codecJpeg, pipeJpeg[runs / 2] / codecJpeg);
    std::printf("    copies of the original per RAW render: 1 (the filter's shared buffer), %.1f MB, %.2f ms "
                "= %.1f%% of the decode; the photo itself is passed by reference\n",
                double(raw.originalData.size()) / 1e6, copyMs, copyMs / 1e3 / pipeRaw[runs / 2] * 100);

    // (b) stages after the decode on a full-size render with a look and adjustments.
    LookRecipe developed;
    developed.look = PhotoLook::cover;
    LookAdjustments adj;
    adj.contrast = 25;
    adj.highlights = -30;
    adj.vibrance = 20;
    developed.adjustments = adj;
    std::vector<Split> splits;
    for (int i = 0; i < runs; ++i) splits.push_back(timedRender(renderer, jpeg, developed, std::nullopt, false, false));
    std::sort(splits.begin(), splits.end(), [](const Split& x, const Split& y) { return x.after < y.after; });
    const Split& mid = splits[std::size_t(runs / 2)];
    const double workPass = spb * floatBytes(kWidth, kHeight);
    std::printf("(b) stages after the decode, full size, look cover + adjustments: %.3f s = %.1f passes (goal <= 40)\n",
                mid.after, mid.after / workPass);
    std::printf("      by step (passes):");
    bool afterDecode = false;
    for (const auto& [name, t] : mid.steps) {
        if (afterDecode) std::printf(" %s %.1f", name.c_str(), t / workPass);
        if (name == "downsample" || name == "geometry") afterDecode = true;
    }
    std::printf("\n");
    rawMedian = pipeRaw[runs / 2];
    jpegMedian = pipeJpeg[runs / 2];
    }

    // (c) drags at 1280 px, ticks 2 to 8.
    LookRenderer preview(decoder);
    preview.cachesPreviewBases = true;
    const auto drag = [&](const char* label, const CapturedPhoto& photo, auto&& tick) {
        preview.purgeCaches();
        LookRecipe r;
        r.look = PhotoLook::cover;
        tick(r, 1);
        const auto first = timedRender(preview, photo, r, 1280.0, true, true);
        double sum = 0;
        Split s;
        const double cpu0 = processCpuSeconds();
        for (int t = 2; t <= 8; ++t) {
            tick(r, t);
            s = timedRender(preview, photo, r, 1280.0, true, true);
            sum += s.decode + s.after;
        }
        const double cpuPerTick = (processCpuSeconds() - cpu0) / 7;
        const double perTick = sum / 7;
        const double previewPass = spb * floatBytes(first.image.width(), first.image.height());
        std::printf("    %-30s first %.3f s; ticks 2-8 %.1f ms each = %.1f passes over %dx%d (goal <= 40); "
                    "CPU %.1f ms a tick = %.1f passes\n",
                    label, first.decode + first.after, perTick * 1e3, perTick / previewPass, first.image.width(),
                    first.image.height(), cpuPerTick * 1e3, cpuPerTick / previewPass);
        std::printf("      tick 8 by step (ms):");
        for (const auto& [name, t] : s.steps) std::printf(" %s %.1f", name.c_str(), t * 1e3);
        std::printf("\n");
    };
    std::printf("(c) 1280-px drags:\n");
    drag("DNG exposure drag", raw, [](LookRecipe& r, int t) { r.exposure = 0.1 * t; });
    drag("DNG temperature drag", raw, [](LookRecipe& r, int t) {
        LookAdjustments a;
        a.temperature = 4.0 * t;
        r.adjustments = a;
    });
    drag("DNG contrast drag (cube rebuilt)", raw, [](LookRecipe& r, int t) {
        LookAdjustments a;
        a.contrast = 5.0 * t;
        r.adjustments = a;
    });
    drag("JPEG contrast drag (cube rebuilt)", jpeg, [](LookRecipe& r, int t) {
        LookAdjustments a;
        a.contrast = 5.0 * t;
        r.adjustments = a;
    });

    std::printf("(d) totals: (a) DNG %.2f s, JPEG %.2f s per full-size decode; whole run %.1f s\n",
                rawMedian, jpegMedian, seconds(total0, Clock::now()));
    return 0;
}
