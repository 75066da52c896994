// Preview ticks with portrait work. A pass is a single-threaded memcpy (as BM_Memcpy of the
// image layer) scaled to the bytes of the 1280-px preview. Prints, for the steady ticks
// (2 to 6) of a 1280-px preview of a 2560-px portrait: an aperture (f/2.8) drag, a studio
// look (lowKey, no aperture) drag, and a plain look drag for reference; each in ms and passes.
// Usage: bench_portrait [ticks]   (default 5)
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Filters.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "render/LookRenderer.hpp"
#include "render/SceneMasks.hpp"
#include "render/StudioStage.hpp"
#include "support/TestImages.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

// Times preview renders and expresses them in units of this machine's own memory copy speed, so
// that figures from different machines can be compared. The copy speed is measured first and one
// encoded photo is built; each drag then sends that photo through the same renderer with a
// changing recipe. After the drags, single vision, mask and stage calls are timed on one rendered
// preview. The subject mask made by one of those calls feeds the refinement and blur after it, so
// their order matters.
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double passSecondsPerByte() {
    const Image in = imaging::randomNoise(Rect{0, 0, 6000, 4000}, 42, 3);
    std::unique_ptr<float[]> dst(new float[in.bytes() / sizeof(float)]);
    // Writing the buffer once faults its pages in, so the first timed copy does not pay for fresh
    // memory.
    std::memset(dst.get(), 0, in.bytes());
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
        const auto a = Clock::now();
        std::memcpy(dst.get(), in.scanline(0), in.bytes());
        // The empty asm claims to touch memory, which keeps the compiler from dropping a copy
        // whose result is never read.
        asm volatile("" ::: "memory");
        t.push_back(seconds(a, Clock::now()));
    }
    std::sort(t.begin(), t.end());
    // Index 2 of five sorted times is the median, so one or two slow copies do not shift the unit.
    return t[2] / double(in.bytes());
}

// The portrait at 2560 px as a JPEG original, or a test pattern when it is not installed.
CapturedPhoto portraitPhoto(bool& isPortrait) {
    CapturedPhoto photo;
    photo.format = CaptureFormat::processed;
    photo.originalExtension = "jpg";
    std::ifstream in(QUORVEL_ASTRONAUT_PNG, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened yields no bytes rather than an exception, so emptiness alone
    // selects the test pattern.
    isPortrait = !bytes.empty();
    if (!isPortrait) {
        photo.originalData = shareBytes(testing::makeJpeg(testing::testPattern(2560, 2560), 92));
        return photo;
    }
    // 2560 / 5 = 512, so the size that main prints holds for a 512-px source.
    const Image big = imaging::srgbEncoded(imaging::scale(decodeImage(bytes), 5.0, imaging::ScaleQuality::lanczos));
    testing::Rgb8 rgb;
    rgb.width = big.width();
    rgb.height = big.height();
    rgb.pixels.resize(std::size_t(rgb.width) * std::size_t(rgb.height) * 3);
    big.toInterleaved8(rgb.pixels.data(), std::size_t(rgb.width) * 3, 3);
    photo.originalData = shareBytes(testing::makeJpeg(rgb, 92));
    return photo;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0 and is raised to 1, so the list of times is never empty
    // when its median is taken.
    const int ticks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double spb = passSecondsPerByte();
    bool isPortrait = false;
    const CapturedPhoto photo = portraitPhoto(isPortrait);
    std::printf("input: %s at 2560 px\n", isPortrait ? "astronaut.png" : "test pattern (no faces)");

    LookRenderer renderer = *LookRenderer::makeProduction(std::make_shared<DlibVisionService>());
    const auto drag = [&](const char* label, LookRecipe recipe) {
        // Starts each drag without what the previous one left in the renderer's caches.
        renderer.purgeCaches();
        recipe.exposure = 0.05;
        // This first render is left out of the times; its dimensions set the size of a pass.
        const Image first = renderer.renderImage(photo, recipe, 1280.0, true, true).image;
        std::vector<double> t;
        for (int i = 0; i < ticks; ++i) {
            // Exposure runs 0.10, 0.15, 0.20 and so on, so no timed tick repeats the recipe before
            // it.
            recipe.exposure = 0.05 * (i + 2);
            const auto a = Clock::now();
            renderer.renderImage(photo, recipe, 1280.0, true, true);
            t.push_back(seconds(a, Clock::now()));
        }
        std::sort(t.begin(), t.end());
        const double median = t[t.size() / 2];
        // For 1280x1280 this is 19,660,800 bytes; at 0.1 ns per byte a pass takes about 1.97 ms,
        // and a 39.3 ms tick counts as 20 passes.
        const double pass = spb * double(first.width()) * double(first.height()) * 3 * sizeof(float);
        std::printf("  %-28s tick %.1f ms = %.1f passes over %dx%d (goal <= 40)\n", label, median * 1e3,
                    median / pass, first.width(), first.height());
        // One more tick, step by step.
        std::vector<std::pair<std::string, Clock::time_point>> steps;
        // Only the moment of each call is stored. A step's time runs to the next call, or to the
        // end of the render for the last one, and work before the first call is not listed.
        renderer.stepObserver = [&](std::string_view step) { steps.emplace_back(std::string(step), Clock::now()); };
        renderer.renderImage(photo, recipe, 1280.0, true, true);
        const auto end = Clock::now();
        // The observer refers to the local list of steps, so it must be cleared before this lambda
        // returns, as the renderer lives on.
        renderer.stepObserver = {};
        std::printf("    by step (ms):");
        for (std::size_t i = 0; i < steps.size(); ++i)
            std::printf(" %s %.1f", steps[i].first.c_str(),
                        seconds(steps[i].second, i + 1 < steps.size() ? steps[i + 1].second : end) * 1e3);
        std::printf("\n");
    };
    LookRecipe plain;
    plain.look = PhotoLook::cover;
    drag("plain look (cover)", plain);
    LookRecipe aperture = plain;
    aperture.aperture = 2.8;
    drag("aperture f/2.8 (cover)", aperture);
    LookRecipe studio;
    studio.look = PhotoLook::lowKey;
    studio.strength = 0.8;
    drag("studio look (lowKey)", studio);

    // Where a tick's portrait time goes, operation by operation on the 1280-px preview.
    LookRecipe natural;
    natural.look = PhotoLook::natural;
    const Image preview = renderer.renderImage(photo, natural, 1280.0, false, true).image;
    const DlibVisionService vision;
    // Prepared once outside the timers, so the three vision rows leave this conversion out.
    const Image input = StudioStage::visionInput(preview);
    const SceneMasks::CoverageMeter meter = [](const Image& m) { return LookRenderer::areaAverage(m); };
    // Runs the operation once, so these rows are single readings and not medians.
    const auto time = [&](const char* label, auto&& f) {
        const auto a = Clock::now();
        f();
        std::printf("    %-36s %.1f ms\n", label, seconds(a, Clock::now()) * 1e3);
    };
    std::printf("  by operation at %dx%d:\n", preview.width(), preview.height());
    time("vision faces (full input)", [&] { (void)vision.faces(input); });
    time("vision person mask (balanced)", [&] { (void)vision.personMask(input, MaskQuality::balanced); });
    time("vision foreground mask", [&] { (void)vision.foregroundMask(input); });
    std::optional<SceneMasks::SubjectMask> subject;
    time("subject mask (balanced, all of it)",
         [&] { subject = SceneMasks::subjectMask(vision, preview, std::nullopt, std::nullopt, MaskQuality::balanced, meter); });
    // Without a subject there is no mask to work on, and the refinement and blur rows are not
    // printed.
    if (subject) {
        // The face boxes are computed inside the timed call, so this row includes finding them.
        time("guided refinement with hair matte", [&] {
            (void)SceneMasks::guidedRefine(subject->mask, preview, true, SceneMasks::faceBoxes(vision, preview));
        });
        time("background blur (f/2.8)", [&] {
            (void)SceneMasks::blurBackground(preview, subject->mask,
                                             SceneMasks::backgroundBlurRadius(1280, 2.8));
        });
    }
    // Takes no subject mask from above, so it runs even when none was found; 0.8 matches the
    // strength of the studio drag.
    time("studio apply (balanced, lowKey)", [&] {
        (void)StudioStage::apply(vision, preview, MaskQuality::balanced, std::nullopt,
                                 *StudioStage::presets(PhotoLook::lowKey), meter, 0.8);
    });
    return 0;
}
