// The culling scorer's steps on 24 MP originals. For a generated 6000 x 4000 JPEG (the upper
// two thirds of the public-domain portrait of python3-skimage when it is installed, so the
// detector has a face to fit; else a test pattern) and a generated 6000 x 4000 DNG, prints the
// median over the runs of (a) decoding to 1600 px, (b) the face and landmark request on the
// decoded picture, (c) the sharpness measure, in ms, with (b) and (c) as ratios to (a).
// Usage: bench_culling [runs]   (default 3)
#include "intelligence/PhotoCullingScorer.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<std::uint8_t> portraitJpeg(bool& isPortrait) {
    std::ifstream in(QUORVEL_ASTRONAUT_PNG, std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    isPortrait = !png.empty();
    if (!isPortrait) return testing::makeJpeg(testing::testPattern(6000, 4000), 90);
    // The square portrait at 6000 px, its upper two thirds (where the face is): a face of
    // some 340 px once decoded to 1600 px, large enough for the face sharpness measure.
    const Image square = imaging::resize(decodeImage(png), 6000, 6000, imaging::ScaleQuality::linear);
    return encodeJPEG(imaging::crop(square, Rect{0, 2000, 6000, 4000}).placedAt(0, 0), 0.9);
}

void measure(const char* label, const std::filesystem::path& path, int runs, RawDecoder& raw,
             const VisionService& vision) {
    std::vector<double> decode, faces, sharp;
    std::size_t faceCount = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const Image picture = PhotoCullingScorer::decodeOriginal(path, raw);
        const auto t1 = Clock::now();
        const int longer = std::max(picture.width(), picture.height());
        const Image input =
            longer > PhotoCullingScorer::kVisionInputSize
                ? imaging::scale(picture, double(PhotoCullingScorer::kVisionInputSize) / longer, imaging::ScaleQuality::area)
                : picture;
        const auto found = PhotoCullingScorer::normalisedFaces(vision.faces(input), input.extent());
        const auto t2 = Clock::now();
        const auto region = PhotoCullingScorer::sharpnessRegion(found, picture.extent());
        const auto s = PhotoCullingScorer::sharpness(imaging::crop(picture, region.rect), region.workingSize);
        const auto t3 = Clock::now();
        if (!s) std::fprintf(stderr, "%s: no sharpness\n", label);
        faceCount = found.size();
        decode.push_back(ms(t0, t1));
        faces.push_back(ms(t1, t2));
        sharp.push_back(ms(t2, t3));
    }
    const double a = median(decode), b = median(faces), c = median(sharp);
    std::printf("%-5s (a) decode to 1600 px %8.1f ms | (b) faces %7.1f ms = %.3f x (a) [%zu found] | "
                "(c) sharpness %6.2f ms = %.4f x (a)\n",
                label, a, b, b / a, faceCount, c, c / a);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    testing::TempFolder folder;
    bool isPortrait = false;
    write(folder / "photo.jpg", portraitJpeg(isPortrait));
    testing::DngOptions dng;
    dng.width = 6000;
    dng.height = 4000;
    write(folder / "photo.dng", testing::makeDng(dng));
    std::printf("culling steps, median of %d runs; JPEG content: %s\n", runs,
                isPortrait ? "astronaut portrait" : "test pattern");
    auto raw = makeLibRawDecoder();
    const DlibVisionService vision;
    measure("JPEG", folder / "photo.jpg", runs, *raw, vision);
    measure("DNG", folder / "photo.dng", runs, *raw, vision);
    return 0;
}
