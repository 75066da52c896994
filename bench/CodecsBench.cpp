// Decode speed of 24 MP inputs made by the test-image generator. The DNG is written to a
// temporary file as well, so an external decoder can be timed on the same bytes:
// `bench_codecs --keep_dng` prints its path and leaves it in place.
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "support/TestImages.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace quorvel;

const testing::Bytes& dng24() {
    static const testing::Bytes bytes = [] {
        testing::DngOptions o;
        o.width = 6000;
        o.height = 4000;
        o.patchColumns = 6;
        o.patchRows = 4;
        o.iso.reset();
        o.exposureTime.reset();
        return testing::makeDng(o);
    }();
    return bytes;
}

const testing::Bytes& jpeg24() {
    static const testing::Bytes bytes = testing::makeJpeg(testing::testPattern(6000, 4000), 92);
    return bytes;
}

void decodeDng(benchmark::State& state, double scale, const char* version) {
    const auto decoder = makeLibRawDecoder(int(state.range(0)));
    const auto& bytes = dng24();
    for (auto _ : state) {
        auto filter = decoder->makeFilter(bytes, ImageType::dng);
        filter->settings.scaleFactor = scale;
        filter->settings.decoderVersion = version;
        benchmark::DoNotOptimize(filter->outputImage());
    }
}

void BM_DngFull(benchmark::State& s) { decodeDng(s, 1.0, "9"); }
void BM_DngFullFast(benchmark::State& s) { decodeDng(s, 1.0, "8"); }
void BM_DngHalf(benchmark::State& s) { decodeDng(s, 0.5, "9"); }

void decodeJpeg(benchmark::State& state, int denominator) {
    const auto& bytes = jpeg24();
    DecodeOptions options;
    options.scaleDenominator = denominator;
    for (auto _ : state) benchmark::DoNotOptimize(decodeImage(bytes, options));
}

void BM_JpegFull(benchmark::State& s) { decodeJpeg(s, 1); }
void BM_JpegQuarter(benchmark::State& s) { decodeJpeg(s, 4); }

}  // namespace

BENCHMARK(BM_DngFull)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DngFullFast)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DngHalf)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegFull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegQuarter)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--keep_dng") == 0) keep = true;
    if (keep) std::printf("DNG: %s\n", testing::writeTemporaryFile(dng24(), ".dng").c_str());
    // Google Benchmark rejects flags it does not know.
    int kept = 0;
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--keep_dng") != 0) argv[kept++] = argv[i];
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
