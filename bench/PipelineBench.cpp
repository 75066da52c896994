// The develop pipeline in passes. A pass is a single-threaded memcpy (BM_Memcpy of the image
// layer: a 24 MP float picture, measured again here) scaled to the bytes of the image in
// question. Prints:
//  (a) the pipeline's decode step of a 24 MP DNG and a 24 MP JPEG over the codec layer's
//      decode of the same bytes;
//  (b) the stages between decode and encode of a full-size render, in passes over the
//      working image;
//  (c) ticks 2 to 8 of 1280-px exposure, temperature and contrast drags, in passes over the
//      preview, rendered as the editor's drafts are, with the minor page faults per tick and,
//      beside the wall time, the process's CPU time per tick (all threads), steadier on a busy
//      machine; after each RAW drag, the first settled picture the canvas shows (the settled
//      recipe from the neutral base) and the settled render that replaces it, each over a tick;
//  (d) totals in seconds;
//  (e) the editor canvas's work for one tick at 1920 px in process (the original through the
//      render service's original cache, then the draft), over dcraw_emu (LibRaw's sample
//      program) decoding the same DNG file in the same run, when dcraw_emu is installed.
// Usage: bench_pipeline [runs [--drags]]   (median of `runs`, default 3; --drags: (c) and (e))
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Filters.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "support/TestImages.hpp"

#include <spawn.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Minor page faults of the whole process so far (every thread's).
long minorFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

extern "C" char** environ;

// Wall seconds of `program args...` run to its end with its output thrown away; a negative
// value when it cannot be started or fails.
double runProgram(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto a = Clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return seconds(a, Clock::now());
}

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
    // The program's renders come through the original cache, which keeps each original's
    // probe with its bytes; the photos here carry a slot of their own to the same effect.
    CapturedPhoto raw;
    raw.probe = std::make_shared<OriginalProbeSlot>();
    raw.format = CaptureFormat::bayerRAW;
    raw.originalData = shareBytes(testing::makeDng(o));
    raw.originalExtension = "dng";
    CapturedPhoto jpeg;
    jpeg.probe = std::make_shared<OriginalProbeSlot>();
    jpeg.format = CaptureFormat::processed;
    jpeg.originalData = shareBytes(testing::makeJpeg(testing::testPattern(kWidth, kHeight), 92));
    jpeg.originalExtension = "jpg";

    const double spb = passSecondsPerByte(runs);
    std::printf("reference: single-thread memcpy %.2f GB/s (a pass over 24 MP floats: %.1f ms)\n",
                2.0 / spb / 1e9, spb * floatBytes(kWidth, kHeight) * 1e3);

    std::shared_ptr<RawDecoder> decoder(makeLibRawDecoder(kRawThreads));
    LookRenderer renderer = *LookRenderer::makeProduction(nullptr, decoder);
    renderer.cachesPreviewBases = false;

    double rawMedian = 0, jpegMedian = 0;
    if (!dragsOnly) {
    // (a) decode.
    const double codecRaw = median(runs, [&] {
        auto f = decoder->makeFilter(std::span<const std::uint8_t>(raw.original()), ImageType::dng);
        (void)f->outputImage();
    });
    const double codecJpeg = median(runs, [&] { (void)decodeImage(jpeg.original()); });
    LookRecipe natural;
    natural.look = PhotoLook::natural;
    std::vector<double> pipeRaw, pipeJpeg;
    for (int i = 0; i < runs; ++i) {
        pipeRaw.push_back(timedRender(renderer, raw, natural, std::nullopt, false, false).decode);
        pipeJpeg.push_back(timedRender(renderer, jpeg, natural, std::nullopt, false, false).decode);
    }
    std::sort(pipeRaw.begin(), pipeRaw.end());
    std::sort(pipeJpeg.begin(), pipeJpeg.end());
    const double copyMs = median(std::max(runs, 5), [&] { (void)copySharedBytes(raw.original()); }) * 1e3;
    std::printf("(a) decode, pipeline / codec layer on the same bytes:\n");
    std::printf("    24 MP DNG  %.3f s / %.3f s = %.2f (LibRaw, %d threads)\n", pipeRaw[runs / 2], codecRaw,
                pipeRaw[runs / 2] / codecRaw, kRawThreads);
    std::printf("    24 MP JPEG %.3f s / %.3f s = %.2f\n", pipeJpeg[runs / 2], codecJpeg, pipeJpeg[runs / 2] / codecJpeg);
    std::printf("    copies of the original per RAW render: 1 (the filter's shared buffer), %.1f MB, %.2f ms "
                "= %.1f%% of the decode; the photo itself is passed by reference\n",
                double(raw.original().size()) / 1e6, copyMs, copyMs / 1e3 / pipeRaw[runs / 2] * 100);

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
    LookRenderer preview = *LookRenderer::makeProduction(nullptr, decoder);
    preview.cachesPreviewBases = true;
    const auto drag = [&](const char* label, const CapturedPhoto& photo, auto&& tick) {
        preview.purgeCaches();
        LookRecipe r;
        r.look = PhotoLook::cover;
        tick(r, 1);
        const auto first = timedRender(preview, photo, r, 1280.0, true, true);
        double sum = 0;
        Split s;
        const long faults0 = minorFaults();
        const double cpu0 = processCpuSeconds();
        for (int t = 2; t <= 8; ++t) {
            tick(r, t);
            s = timedRender(preview, photo, r, 1280.0, true, true);
            sum += s.decode + s.after;
        }
        const double faultsPerTick = double(minorFaults() - faults0) / 7;
        const double cpuPerTick = (processCpuSeconds() - cpu0) / 7;
        const double perTick = sum / 7;
        const double previewPass = spb * floatBytes(first.image.width(), first.image.height());
        std::printf("    %-30s first %.3f s; ticks 2-8 %.1f ms each = %.1f passes over %dx%d (goal <= 40); "
                    "CPU %.1f ms a tick = %.1f passes; %.0f minor faults a tick\n",
                    label, first.decode + first.after, perTick * 1e3, perTick / previewPass, first.image.width(),
                    first.image.height(), cpuPerTick * 1e3, cpuPerTick / previewPass, faultsPerTick);
        std::printf("      tick 8 by step (ms):");
        for (const auto& [name, t] : s.steps) std::printf(" %s %.1f", name.c_str(), t * 1e3);
        std::printf("\n");
        if (photo.format == CaptureFormat::processed) return;
        // The drag ends: the canvas first shows the settled recipe drawn as the drag drew it,
        // then the settled (non-interactive) render replaces it.
        // The first picture repeats the same render on the same cached base: the median of
        // three. The settled render is timed once, as its base is cached afterwards.
        std::vector<double> shownTimes;
        for (int i = 0; i < 3; ++i) {
            const Split shown = timedRender(preview, photo, r, 1280.0, true, true);
            shownTimes.push_back(shown.decode + shown.after);
        }
        std::sort(shownTimes.begin(), shownTimes.end());
        const double shown = shownTimes[1];
        const Split settled = timedRender(preview, photo, r, 1280.0, false, true);
        std::printf("      after the drag: first settled picture %.1f ms = %.2f ticks (goal <= 1.3); "
                    "settled render %.1f ms = %.2f ticks\n",
                    shown * 1e3, shown / perTick, (settled.decode + settled.after) * 1e3,
                    (settled.decode + settled.after) / perTick);
    };
    std::printf("(c) 1280-px drags:\n");
    drag("DNG exposure drag", raw, [](LookRecipe& r, int t) { r.exposure = 0.1 * t; });
    drag("DNG temperature drag", raw, [](LookRecipe& r, int t) {
        LookAdjustments a;
        a.temperature = 5.0 * t;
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

    // (e) The canvas's work for one tick at 1920 px: the original from the render service's
    // cache, then an interactive draft on a warm base.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_pipeline." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path dng = folder / "IMG_0001.dng";
    {
        const auto bytes = raw.original();
        std::ofstream(dng, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    auto canvasRenderer = LookRenderer::makeProduction(nullptr, decoder);
    canvasRenderer->cachesPreviewBases = true;
    auto service = std::make_shared<RenderService>(canvasRenderer, nullptr, nullptr);
    CatalogPhoto photo;
    photo.path = dng.string();
    photo.filename = dng.filename().string();
    photo.format = CaptureFormat::bayerRAW;
    LookRecipe recipe;
    recipe.look = PhotoLook::cover;
    const auto canvasTick = [&](int t) {
        recipe.exposure = 0.1 * t;
        const CapturedPhoto captured = service->capturedPhoto(photo);
        (void)service->renderer->draftPreview(captured, recipe, 1920, true);
    };
    canvasTick(0);  // reads the original and builds the base
    std::vector<double> ticks;
    const long faults0 = minorFaults();
    for (int t = 1; t <= std::max(runs, 7); ++t) {
        const auto a = Clock::now();
        canvasTick(t);
        ticks.push_back(seconds(a, Clock::now()));
    }
    const double faults = double(minorFaults() - faults0) / double(ticks.size());
    std::sort(ticks.begin(), ticks.end());
    const double tick = ticks[ticks.size() / 2];
    std::printf("(e) canvas tick at 1920 px in process (original cache + interactive draft): %.1f ms, "
                "%.0f minor faults a tick\n", tick * 1e3, faults);
    std::vector<double> reference;
    for (int i = 0; i < runs; ++i) {
        const double s = runProgram({"dcraw_emu", "-Z", "-", dng.string()});
        if (s < 0) break;
        reference.push_back(s);
    }
    if (reference.empty()) {
        std::printf("    dcraw_emu (libraw-bin) is not installed: no reference ratio\n");
    } else {
        std::sort(reference.begin(), reference.end());
        const double ref = reference[reference.size() / 2];
        std::printf("    dcraw_emu decoding the same DNG to PPM: %.3f s; tick / dcraw_emu = %.3f\n", ref, tick / ref);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
