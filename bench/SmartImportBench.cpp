// The smart-import analysis on 24 MP originals. For a 6000 x 4000 JPEG without an embedded
// preview (the public-domain portrait of python3-skimage when it is installed, so the vision
// step has a face to find; else a test pattern), the same size with a small EXIF thumbnail,
// and 6000 x 4000 DNGs with a 1500-px preview and without one, prints the median over the
// runs of (a) the thumbnail, (b) the tonal statistics, (c) the vision step, in ms, with (b)
// and (c) as ratios to (a). Then photos per second of whole analyses (no language model, so
// the keyword rule decides) over the four files, one at a time against two at once.
// Usage: bench_smartimport [runs]   (default 3)
#include "intelligence/SmartImport.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/llm/UnavailableLanguageModel.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "support/TestImages.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace quorvel;
using Clock = std::chrono::steady_clock;
namespace SI = SmartImport;

namespace {

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<std::uint8_t> portraitJpeg(bool& isPortrait) {
    std::ifstream in(QUORVEL_ASTRONAUT_PNG, std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    isPortrait = !png.empty();
    if (!isPortrait) return testing::makeJpeg(testing::testPattern(6000, 4000), 90);
    const Image square = imaging::resize(decodeImage(png), 6000, 6000, imaging::ScaleQuality::linear);
    return encodeJPEG(imaging::crop(square, Rect{0, 2000, 6000, 4000}).placedAt(0, 0), 0.9);
}

struct Photo {
    const char* label;
    SharedBytes bytes;
};

void measure(const Photo& photo, int runs, const SI::AnalysisServices& services) {
    std::vector<double> thumb, stats, vision;
    bool people = false;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const LanguageModelImage picture = SI::thumbnail(photo.bytes, *services.rawDecoder);
        const auto t1 = Clock::now();
        const SI::TonalStats tones = SI::tonalStats(picture);
        const auto t2 = Clock::now();
        people = SI::visionStats(*services.vision, SI::visionInput(picture), {}).people;
        const auto t3 = Clock::now();
        (void)tones;
        thumb.push_back(ms(t0, t1));
        stats.push_back(ms(t1, t2));
        vision.push_back(ms(t2, t3));
    }
    const double a = median(thumb), b = median(stats), c = median(vision);
    std::printf("%-24s (a) thumbnail %8.1f ms | (b) statistics %6.2f ms = %.4f x (a) | (c) vision %7.1f ms = %.3f x (a)%s\n",
                photo.label, a, b, b / a, c, c / a, people ? " [people]" : "");
}

// Photos per second analysing `count` photos (the files in turn) with `workers` at once.
double photosPerSecond(const std::vector<Photo>& photos, int count, int workers, const SI::AnalysisServices& services) {
    std::atomic<int> next{0};
    const TripContext trip{Uuid::random(), "Trip", "", Date(0)};
    const LookRecipe recipe;
    const auto t0 = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++)
                (void)SI::analyze(photos[std::size_t(i) % photos.size()].bytes, trip, recipe, services, {});
        });
    for (std::thread& t : threads) t.join();
    return count / (ms(t0, Clock::now()) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    bool isPortrait = false;
    testing::JpegOptions withThumbnail(6000, 4000, 90);
    testing::ExifFields exif;
    exif.thumbnail = true;
    withThumbnail.exif = exif;
    testing::DngOptions dng;
    dng.width = 6000;
    dng.height = 4000;
    testing::DngOptions dngPreview = dng;
    dngPreview.preview = true;
    const std::vector<Photo> photos{
        {"JPEG, no preview", shareBytes(portraitJpeg(isPortrait))},
        {"JPEG, 32-px thumbnail", shareBytes(testing::makeJpeg(withThumbnail))},
        {"DNG, 1500-px preview", shareBytes(testing::makeDng(dngPreview))},
        {"DNG, no preview", shareBytes(testing::makeDng(dng))},
    };
    std::printf("smart-import analysis steps, median of %d runs; first JPEG: %s; %u hardware threads\n", runs,
                isPortrait ? "astronaut portrait" : "test pattern", std::thread::hardware_concurrency());
    const SI::AnalysisServices services{std::make_shared<DlibVisionService>(), std::make_shared<UnavailableLanguageModel>(),
                                        makeLibRawDecoder()};
    for (const Photo& photo : photos) measure(photo, runs, services);

    const int count = 4 * runs;
    const double one = photosPerSecond(photos, count, 1, services);
    const double two = photosPerSecond(photos, count, 2, services);
    std::printf("whole analyses, %d photos: one at a time %.2f photos/s | two at once %.2f photos/s = %.2f x one\n", count,
                one, two, two / one);
    return 0;
}
