// What a RAW decode costs the process besides its result: threads, copies of the file and
// LibRaw's buffers.
#include "platform/base/SharedBytes.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Geometry.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <thread>

namespace quorvel {
namespace {

int threadsOfProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return int(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// Decodes on a thread of its own and returns how many threads the decode ran on, its own
// included. OpenMP keeps a thread's team alive until the thread ends, so counting just
// after the decode, still on that thread, sees every thread the decode started.
int threadsUsedByDecode(int maxThreads, const SharedBytes& dng) {
    int used = 0;
    std::thread([&] {
        const int before = threadsOfProcess();
        auto filter = makeLibRawDecoder(maxThreads)->makeFilter(dng, ImageType::dng);
        const Image image = filter->outputImage();
        EXPECT_FALSE(image.isEmpty());
        used = threadsOfProcess() - before + 1;
    }).join();
    return used;
}

TEST(RawDecoderResources, ThreadCapHolds) {
    testing::DngOptions o;
    o.width = 512;
    o.height = 384;
    const SharedBytes dng = shareBytes(testing::makeDng(o));
    EXPECT_EQ(threadsUsedByDecode(1, dng), 1);
    const int four = threadsUsedByDecode(4, dng);
    EXPECT_LE(four, 4);
    EXPECT_GT(four, 1) << "the decode ran on one thread: the count cannot tell a cap from none";
}

TEST(RawDecoderResources, FilterSharesTheCallersBytesAndOutlivesTheCallersReference) {
    testing::DngOptions o;
    o.orientation = 6;
    SharedBytes dng = shareBytes(testing::makeDng(o));
    auto filter = makeLibRawDecoder()->makeFilter(dng, ImageType::dng);
    EXPECT_EQ(dng.use_count(), 2) << "the filter holds the caller's buffer";
    dng.reset();
    // A second decode opens the file afresh from the bytes the filter still holds.
    const Image first = filter->outputImage();
    const Image second = filter->outputImage();
    ASSERT_EQ(first.width(), 96);
    ASSERT_EQ(first.height(), 128);
    ASSERT_EQ(second.width(), first.width());
    for (int y = 0; y < first.height(); ++y)
        for (int i = 0; i < first.width() * 3; ++i) ASSERT_EQ(second.scanline(y)[i], first.scanline(y)[i]) << "row " << y;
}

// Minor page faults of the finished child processes: they grow exactly when a checking
// process ran.
long childFaults() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_minflt;
}

// Every render of a known original makes a filter of the same shared buffer: the bytes that
// a checking process opened once are not checked again while that buffer lives, and bytes in
// any other buffer are.
TEST(RawDecoderResources, AFilterOfBytesCheckedBeforeOpensWithoutAnotherCheckingProcess) {
    const auto decoder = makeLibRawDecoder();
    const SharedBytes dng = shareBytes(testing::makeDng({}));
    const long start = childFaults();
    decoder->makeFilter(dng, ImageType::dng);
    const long checked = childFaults();
    EXPECT_GT(checked, start);
    EXPECT_FALSE(decoder->makeFilter(dng, ImageType::dng)->outputImage().isEmpty());
    EXPECT_EQ(childFaults(), checked);
    decoder->makeFilter(copySharedBytes(bytesOf(dng)), ImageType::dng);
    EXPECT_GT(childFaults(), checked);

    // Reading a new buffer's header checks it once; the filter made next opens unchecked.
    const SharedBytes other = copySharedBytes(bytesOf(dng));
    const long beforeHeader = childFaults();
    EXPECT_EQ(readSharedImageProperties(other, "dng").type, ImageType::dng);
    const long afterHeader = childFaults();
    EXPECT_GT(afterHeader, beforeHeader);
    decoder->makeFilter(other, ImageType::dng);
    EXPECT_EQ(childFaults(), afterHeader);
}

// Large enough that LibRaw's processed buffer is handed back page by page while its rows
// are converted, on several threads, in each way a picture is turned.
TEST(RawDecoderResources, LargeDecodeTurnsEveryRowUpright) {
    testing::DngOptions o;
    o.width = 1792;  // 18 MB of processed 16-bit RGBG
    o.height = 1280;
    const auto decoder = makeLibRawDecoder(4);
    const Image stored = decoder->makeFilter(testing::makeDng(o), ImageType::dng)->outputImage();
    ASSERT_EQ(stored.width(), o.width);
    for (int orientation : {3, 6, 8}) {
        SCOPED_TRACE("orientation " + std::to_string(orientation));
        o.orientation = orientation;
        const Image got = decoder->makeFilter(testing::makeDng(o), ImageType::dng)->outputImage();
        const Image want = imaging::oriented(stored, orientation);
        ASSERT_EQ(got.width(), want.width());
        ASSERT_EQ(got.height(), want.height());
        for (int y = 0; y < want.height(); ++y)
            for (int i = 0; i < want.width() * 3; ++i) ASSERT_NEAR(got.scanline(y)[i], want.scanline(y)[i], 1e-6) << "row " << y;
    }
}

bool samePixels(const Image& a, const Image& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.channels() != b.channels()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * a.channels(); ++i)
            if (a.scanline(y)[i] != b.scanline(y)[i]) return false;
    return true;
}

// LibRaw processors are reused from file to file: a decode gives the same picture whatever
// the files and settings decoded before it, on this thread or another, and a file that
// failed to decode leaves nothing behind.
TEST(RawDecoderResources, AReusedProcessorCarriesNothingFromTheFileBefore) {
    testing::DngOptions plain;
    plain.width = 256;
    plain.height = 192;
    const SharedBytes dng = shareBytes(testing::makeDng(plain));
    const auto decoder = makeLibRawDecoder(2);
    const Image alone = decoder->makeFilter(dng, ImageType::dng)->outputImage();

    testing::DngOptions other = plain;
    other.orientation = 6;
    other.blackLevel = 1024;
    other.whiteLevel = 4095;
    other.cameraGain = {0.9, 1.0, 0.3};
    const SharedBytes otherDng = shareBytes(testing::makeDng(other));
    testing::DngOptions lying = plain;
    lying.declaredSize = std::array<std::uint32_t, 2>{6000, 4000};
    const SharedBytes damaged = shareBytes(testing::makeDng(lying));

    const struct {
        const char* name;
        std::function<void()> before;
    } cases[] = {
        {"a half-size decode with highlight recovery and noise reduction", [&] {
             auto f = decoder->makeFilter(otherDng, ImageType::dng);
             f->settings.scaleFactor = 0.5;
             f->settings.highlightRecoveryEnabled = true;
             f->settings.luminanceNoiseReductionAmount = 0.8f;
             f->settings.colorNoiseReductionAmount = 1.0f;
             f->settings.decoderVersion = "8";
             EXPECT_FALSE(f->outputImage().isEmpty());
         }},
        {"another file's header only", [&] { decoder->makeFilter(otherDng, ImageType::dng); }},
        {"a file that fails to decode", [&] {
             try {
                 decoder->makeFilter(damaged, ImageType::dng)->outputImage();
                 ADD_FAILURE() << "the damaged file decoded";
             } catch (const std::exception&) {
             }
         }},
        {"decodes on another thread", [&] {
             std::thread([&] { EXPECT_FALSE(decoder->makeFilter(otherDng, ImageType::dng)->outputImage().isEmpty()); })
                 .join();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        EXPECT_TRUE(samePixels(decoder->makeFilter(dng, ImageType::dng)->outputImage(), alone));
    }
}

// A decode that keeps the unpacked file lets later decodes of the same bytes skip reading it;
// each of them, in whatever order of settings and paths (LibRaw's half-size processing, the
// direct half-size read, full-size demosaicing), gives exactly the picture of a fresh decode.
TEST(RawDecoderResources, DecodesOfAKeptUnpackedFileEqualFreshDecodes) {
    struct Settings {
        const char* name;
        double scale = 0.5, exposure = 0, warmer = 0;
        bool highlights = false;
        const char* version = "9";
    };
    const Settings sequence[] = {
        {"half size, as shot"},
        {"half size, brighter and warmer", 0.5, 1.5, 900},
        {"half size with highlight recovery", 0.5, -0.5, 0, true},
        {"full size, demosaiced", 1.0, 0.7, -600, false, "8"},
        {"quarter size, cooler", 0.25, 0, -1200},
        {"half size, as shot again"},
    };
    releaseKeptRawData();
    testing::DngOptions o;
    o.width = 258;
    o.height = 194;
    o.orientation = 6;
    const std::vector<std::uint8_t> file = testing::makeDng(o);
    const SharedBytes kept = shareBytes(std::vector<std::uint8_t>(file));
    const auto decoder = makeLibRawDecoder(3);
    auto decode = [&](const SharedBytes& bytes, const Settings& s, bool keeps) {
        auto filter = decoder->makeFilter(bytes, ImageType::dng);
        filter->settings.scaleFactor = s.scale;
        filter->settings.exposure = s.exposure;
        filter->settings.neutralTemperature += s.warmer;
        filter->settings.highlightRecoveryEnabled = s.highlights;
        filter->settings.decoderVersion = s.version;
        filter->keepsUnpackedData = keeps;
        return filter->outputImage();
    };
    for (const Settings& s : sequence) {
        SCOPED_TRACE(s.name);
        const Image fresh = decode(shareBytes(std::vector<std::uint8_t>(file)), s, false);  // new bytes: nothing kept for them
        EXPECT_TRUE(samePixels(decode(kept, s, true), fresh));
        EXPECT_GE(keptRawDataBytes(), std::size_t(o.width) * o.height * 2);
    }
    // A decode that does not ask to keep still uses, and returns, what is kept.
    EXPECT_TRUE(samePixels(decode(kept, sequence[1], false), decode(shareBytes(std::vector<std::uint8_t>(file)), sequence[1], false)));
    EXPECT_GT(keptRawDataBytes(), 0u);
    // Decodes on several threads at once: one has the kept file, the others read it afresh.
    std::vector<Image> fresh, got(4);
    for (int i = 0; i < 4; ++i) fresh.push_back(decode(shareBytes(std::vector<std::uint8_t>(file)), sequence[i], false));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { got[std::size_t(i)] = decode(kept, sequence[i], true); });
    for (auto& t : threads) t.join();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(samePixels(got[i], fresh[i])) << sequence[i].name;
    EXPECT_GT(keptRawDataBytes(), 0u);
    releaseKeptRawData();
    EXPECT_EQ(keptRawDataBytes(), 0u);
}

}  // namespace
}  // namespace quorvel
