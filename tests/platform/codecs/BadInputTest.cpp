#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <random>

namespace quorvel {
namespace {

using testing::Bytes;

struct Sample {
    const char* name;
    Bytes bytes;
};

std::vector<Sample> samples() {
    testing::JpegOptions jpeg{48, 32, 90};
    jpeg.exif = testing::ExifFields{};
    jpeg.exif->iso = 200;
    jpeg.thumbnail = true;
    testing::DngOptions dng;
    dng.width = 64;
    dng.height = 48;
    dng.preview = true;
    return {{"jpeg", testing::makeJpeg(jpeg)}, {"png", testing::makePng(32, 24, true, true)},
            {"tiff", testing::makeTiff(32, 24, true)}, {"webp", testing::makeWebp(32, 24, false)},
            {"heic", testing::makeHeic(64, 48)},      {"dng", testing::makeDng(dng)},
            // Hostile files: huge claimed pictures with almost no data behind them, and a flood
            // of scans.
            {"jpeg ending early", testing::makeJpegEndingEarly()},
            {"jpeg empty scans", testing::makeJpegWithEmptyScans(60)},
            {"jpeg end-of-band runs", testing::makeJpegOfEndOfBandRuns()},
            {"jpeg repeated scans", testing::makeJpegWithRepeatedScans(600)}};
}

// Runs every reader over the bytes; only CodecError may come out, and none from the
// auxiliary images. Decoding is limited to small declared sizes, JPEG aside, so a mutated
// header cannot make the loop slow.
void readEverything(const Bytes& bytes) {
    (void)sniffImageType(bytes);
    (void)readAuxiliaryImages(bytes);
    std::optional<ImageProperties> props;
    try {
        props = readImageProperties(bytes);
    } catch (const CodecError&) {
    }
    // JPEGs are decoded at any declared size: the decoder stops at the first scan whose data
    // ends short of the picture, so a claimed size costs nothing without the data for it.
    const bool small = props && std::int64_t(props->pixelWidth) * props->pixelHeight <= 4'000'000;
    if (props && !isRawType(props->type) && (small || props->type == ImageType::jpeg)) {
        try {
            (void)decodeImage(bytes);
        } catch (const CodecError&) {
        }
    }
    if (isRawType(sniffImageType(bytes))) {
        static const auto decoder = makeLibRawDecoder();
        try {
            auto filter = decoder->makeFilter(bytes, ImageType::unknown);
            const PixelSize n = filter->nativeSize();
            if (std::int64_t(n.width) * n.height <= 4'000'000) (void)filter->outputImage();
        } catch (const CodecError&) {
        }
    }
}

TEST(CodecBadInput, TruncatedFilesGiveTypedErrors) {
    for (const Sample& s : samples()) {
        const bool raw = isRawType(sniffImageType(s.bytes));
        // A DNG's last bytes are directories, not pixels, so it is cut inside its data.
        const std::size_t late = raw ? s.bytes.size() * 3 / 4 : s.bytes.size() - 16;
        for (std::size_t keep : {std::size_t(0), std::size_t(7), s.bytes.size() / 2, late}) {
            const Bytes cut(s.bytes.begin(), s.bytes.begin() + std::ptrdiff_t(keep));
            try {
                if (raw) makeLibRawDecoder()->makeFilter(cut, ImageType::dng)->outputImage();
                else decodeImage(cut);
                ADD_FAILURE() << s.name << " cut to " << keep << " bytes decoded";
            } catch (const CodecError& e) {
                EXPECT_TRUE(e.kind() == CodecErrorKind::invalidSource || e.kind() == CodecErrorKind::rawUnavailable)
                    << s.name << " " << keep << ": " << e.what();
            }
        }
    }
}

TEST(CodecBadInput, GarbageGivesTypedErrors) {
    std::mt19937 rng(7);
    for (const Sample& s : samples()) {
        // The real magic number followed by noise.
        Bytes garbage(s.bytes.begin(), s.bytes.begin() + 16);
        for (int i = 0; i < 600; ++i) garbage.push_back(std::uint8_t(rng()));
        EXPECT_THROW(readImageProperties(garbage), CodecError) << s.name;
        EXPECT_THROW(decodeImage(garbage), CodecError) << s.name;
    }
    EXPECT_THROW(readImageProperties(Bytes{}), CodecError);
    EXPECT_THROW(decodeImage(Bytes(100, 0)), CodecError);
    EXPECT_THROW(makeLibRawDecoder()->makeFilter(Bytes(100, 0x55), ImageType::rawImage), CodecError);
}

TEST(CodecBadInput, HostileJpegsFailWithTheCodecError) {
    // Without the checks the 32000 x 4000 files decode as such pictures, each costing
    // seconds and gigabytes. A file too short for its claimed size is refused before any
    // decoding; the 16 x 4000 claims pass that and are stopped where their data ends.
    const struct {
        const char* name;
        testing::Bytes bytes;
    } cases[] = {
        {"32000 x 4000, end marker inside the first row", testing::makeJpegEndingEarly()},
        {"32000 x 4000, progressive, empty scans", testing::makeJpegWithEmptyScans(60)},
        {"16 x 4000, end marker after 16 rows", testing::makeJpegEndingEarly(16, 4000)},
        {"16 x 4000, progressive, empty scans", testing::makeJpegWithEmptyScans(60, 16, 4000)},
        {"32000 x 4000, progressive, end-of-band runs only", testing::makeJpegOfEndOfBandRuns()},
        {"progressive, 2000 complete scans", testing::makeJpegWithRepeatedScans(2000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)decodeImage(c.bytes);
            ADD_FAILURE() << "decoded";
        } catch (const CodecError& e) {
            EXPECT_EQ(e.kind(), CodecErrorKind::invalidSource) << e.what();
        }
    }
    // The same constructions with data enough for their size are still pictures.
    EXPECT_EQ(decodeImage(testing::makeJpegWithRepeatedScans(40)).width(), 16);
    EXPECT_EQ(decodeImage(testing::makeJpegOfEndOfBandRuns(64, 48)).width(), 64);
}

TEST(CodecBadInput, JpegWithoutItsEndMarkerAfterCompleteDataDecodes) {
    // Some cameras and editors stop right after the coded data; the picture is whole.
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        Bytes jpeg = testing::makeJpeg420(48, 32, progressive);
        ASSERT_EQ(jpeg[jpeg.size() - 2], 0xFF);
        ASSERT_EQ(jpeg[jpeg.size() - 1], 0xD9);
        jpeg.resize(jpeg.size() - 2);
        if (progressive) {
            // All scans are read before the first row comes out, so an end of data there
            // cannot be told from a cut file.
            EXPECT_THROW((void)decodeImage(jpeg), CodecError);
        } else {
            EXPECT_EQ(decodeImage(jpeg).width(), 48);
        }
    }
}

TEST(CodecBadInput, DamagedHeifHasNoAuxiliaryImages) {
    const Bytes heic = testing::makeHeic(64, 48);
    std::mt19937 rng(11);
    Bytes garbage(heic.begin(), heic.begin() + 16);
    for (int i = 0; i < 600; ++i) garbage.push_back(std::uint8_t(rng()));
    for (const Bytes& damaged : {Bytes(heic.begin(), heic.begin() + std::ptrdiff_t(heic.size() / 2)), garbage,
                                 Bytes(heic.begin(), heic.begin() + 40)}) {
        SCOPED_TRACE(damaged.size());
        std::vector<AuxiliaryImage> aux;
        EXPECT_NO_THROW(aux = readAuxiliaryImages(damaged));
        EXPECT_TRUE(aux.empty());
    }
}

TEST(CodecBadInput, MutatedFilesNeverCrash) {
    std::mt19937 rng(20240501);
    for (const Sample& s : samples()) {
        for (int round = 0; round < 120; ++round) {
            Bytes m = s.bytes;
            const int kind = int(rng() % 3);
            if (kind == 0) {
                m.resize(rng() % m.size());
            } else {
                const int flips = 1 + int(rng() % 8);
                // Half the rounds aim at the first 512 bytes, where the headers are.
                const std::size_t span = kind == 1 ? std::min<std::size_t>(m.size(), 512) : m.size();
                for (int i = 0; i < flips; ++i) m[rng() % span] = std::uint8_t(rng());
            }
            SCOPED_TRACE(std::string(s.name) + " round " + std::to_string(round));
            EXPECT_NO_THROW(readEverything(m));
        }
    }
}

}  // namespace
}  // namespace quorvel
