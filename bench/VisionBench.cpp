// The vision fixture table, measured. Prints:
// - faces found on the portrait and its mirror image at 256, 360, 512 and 1024 px (count and
//   the best confidence), the detection rate per size;
// - the foreground mask's intersection over union with the hand-made mask for the cup, the
//   cat, and the cup cut out onto a plain and a busy backdrop; its coverage on textures
//   without a subject (none is right);
// - the eye verdict (the culling scorer's eyesOpen) of the portrait as it is and with its
//   eyes shut;
// - renders of the portrait (as a 2048-px original) at 256, 360, 512 and 1024 px with an
//   aperture and with lowKey: their difference from the same render where nobody is found,
//   and from the export scaled to their size;
// - detection time per photo (faces, and the foreground mask with its own detection) at 512
//   and 1024 px,
//   median of the runs, in ms and in passes of a single-threaded memcpy of that picture.
// Usage: bench_vision [runs]   (default 5)
#include "intelligence/PhotoCullingScorer.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Statistics.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "render/LookRenderer.hpp"
#include "support/VisionFixtures.hpp"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace quorvel;
using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double memcpyMs(const Image& picture) {
    std::vector<float> dst(picture.bytes() / sizeof(float));
    std::vector<double> t;
    for (int i = 0; i < 9; ++i) {
        const auto a = Clock::now();
        std::memcpy(dst.data(), picture.scanline(0), picture.bytes());
        asm volatile("" ::: "memory");
        t.push_back(ms(a, Clock::now()));
    }
    return median(t);
}

// Mean absolute difference of the sRGB-encoded pictures, in 8-bit levels.
double levels(const Image& a, const Image& b) {
    const Image x = imaging::srgbEncoded(a.placedAt(0, 0)), y = imaging::srgbEncoded(b.placedAt(0, 0));
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int i = 0; i < x.width() * 3; ++i) sum += std::fabs(x.scanline(r)[i] - y.scanline(r)[i]);
    return 255 * sum / (double(x.width()) * x.height() * 3);
}

std::optional<double> eyesOpen(const DlibVisionService& vision, const Image& picture) {
    const auto faces = PhotoCullingScorer::normalisedFaces(vision.faces(picture), picture.extent());
    return PhotoCullingScorer::eyesOpen(faces, picture.width(), picture.height());
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const Image astronaut = testing::loadSample("astronaut.png");
    const Image coffee = testing::loadSample("coffee.png");
    const Image cat = testing::loadSample("chelsea.png");
    if (astronaut.isEmpty() || coffee.isEmpty() || cat.isEmpty()) {
        std::fprintf(stderr, "the sample photographs of python3-skimage are missing\n");
        return 1;
    }
    const DlibVisionService vision;

    std::printf("faces found (count, best confidence):\n");
    int found = 0, cases = 0;
    for (int size : {256, 360, 512, 1024}) {
        int here = 0;
        std::printf("  %4d px:", size);
        for (bool mirror : {false, true}) {
            const Image picture = testing::scaledToLongSide(mirror ? testing::mirrored(astronaut) : astronaut, size);
            const auto faces = vision.faces(picture);
            double best = 0;
            for (const auto& f : faces) best = std::max(best, f.confidence);
            std::printf("  %s %zu (%.2f)", mirror ? "mirrored" : "portrait", faces.size(), best);
            here += faces.empty() ? 0 : 1;
            ++cases;
        }
        found += here;
        std::printf("  -> %d/2\n", here);
    }
    std::printf("  detection rate %d/%d\n", found, cases);

    std::printf("foreground mask, intersection over union with the hand-made mask:\n");
    const Image cup = testing::cupMask(coffee.width(), coffee.height());
    struct MaskCase {
        const char* name;
        Image picture;
        Image truth;
    };
    const std::vector<MaskCase> maskCases{
        {"cup on its table", coffee, cup},
        {"cat", cat, testing::catMask(cat.width(), cat.height())},
        {"cup on a plain backdrop", testing::composite(coffee, cup, testing::plainBackdrop(coffee.width(), coffee.height())), cup},
        {"cup on a busy backdrop", testing::composite(coffee, cup, testing::busyBackdrop(coffee.width(), coffee.height())), cup},
    };
    for (const MaskCase& c : maskCases) {
        const auto mask = vision.foregroundMask(c.picture);
        std::printf("  %-26s %s\n", c.name,
                    mask ? std::to_string(testing::intersectionOverUnion(*mask, c.truth)).c_str() : "no mask");
    }

    std::printf("foreground mask where there is no subject (coverage; none is right):\n");
    for (const char* name : {"grass.png", "gravel.png", "brick.png", "busy backdrop"}) {
        const Image picture = std::string(name) == "busy backdrop" ? testing::busyBackdrop(600, 400) : testing::loadSample(name);
        const auto mask = picture.isEmpty() ? std::nullopt : vision.foregroundMask(picture);
        std::printf("  %-26s %s\n", name, mask ? std::to_string((*imaging::areaAverage(*mask))[0]).c_str() : "none");
    }
    std::printf("eyes (eyesOpen; the blink limit is 0.35):\n");
    const Image big = testing::scaledToLongSide(astronaut, 1024);
    const auto faces = vision.faces(big);
    const auto open = eyesOpen(vision, big);
    std::printf("  open        %s\n", open ? std::to_string(*open).c_str() : "no value");
    if (!faces.empty()) {
        const Image shut = testing::eyesShut(big, faces[0]);
        const auto closed = eyesOpen(vision, shut);
        const auto shutFaces = vision.faces(shut);
        std::printf("  shut        %s (confidence %.2f)\n", closed ? std::to_string(*closed).c_str() : "no value",
                    shutFaces.empty() ? 0.0 : shutFaces[0].confidence);
    }

    // The portrait as a 2048-px original, rendered at each size: how far each render is from
    // the same recipe without the portrait step (0: nobody was found), and from the export
    // scaled down to its size (0: the same decision as the export).
    std::printf("portrait renders (mean difference in 8-bit levels: to the natural look | to the export):\n");
    CapturedPhoto original;
    original.id = Uuid::random();
    original.format = CaptureFormat::processed;
    original.originalExtension = "jpg";
    original.originalData = shareBytes(encodeJPEG(imaging::scale(astronaut, 4.0, imaging::ScaleQuality::lanczos), 0.92));
    const auto renderer = LookRenderer::makeProduction(std::make_shared<DlibVisionService>());
    const auto blind = LookRenderer::makeProduction(nullptr);
    LookRecipe aperture;
    aperture.look = PhotoLook::natural;
    aperture.aperture = 1.4;
    LookRecipe lowKey;
    lowKey.look = PhotoLook::lowKey;
    lowKey.strength = 1;
    for (const auto& [label, recipe] : {std::pair<const char*, LookRecipe>{"aperture f/1.4", aperture}, {"lowKey", lowKey}}) {
        const Image exported = renderer->renderImage(original, recipe, std::nullopt, false, false).image;
        std::printf("  %s:", label);
        for (int size : {256, 360, 512, 1024}) {
            const Image draft = renderer->renderImage(original, recipe, double(size), false, false).image;
            const Image without = blind->renderImage(original, recipe, double(size), false, false).image;
            const Image reference = imaging::resize(exported.placedAt(0, 0), draft.width(), draft.height(), imaging::ScaleQuality::area);
            std::printf("  %d px %.1f | %.1f", size, levels(draft, without), levels(draft, reference));
        }
        std::printf("\n");
    }

    std::printf("time per photo (median of %d):\n", runs);
    for (int size : {512, 1024}) {
        for (const auto& [name, photo] : {std::pair<const char*, Image>{"portrait", astronaut}, {"cup", coffee}}) {
            const Image picture = testing::scaledToLongSide(photo, size);
            std::vector<double> f, m;
            for (int i = 0; i < runs; ++i) {
                const auto a = Clock::now();
                (void)vision.faces(picture);
                const auto b = Clock::now();
                (void)vision.foregroundMask(picture);
                const auto c = Clock::now();
                f.push_back(ms(a, b));
                m.push_back(ms(b, c));
            }
            const double pass = memcpyMs(picture);
            std::printf("  %4d px %-8s faces %7.1f ms = %6.0f passes | foreground mask %7.1f ms = %6.0f passes\n",
                        size, name, median(f), median(f) / pass, median(m), median(m) / pass);
        }
    }
    return 0;
}
