// RAW files are first opened in a child process, so a crash in LibRaw's header parser
// refuses the file instead of ending the program.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/EmbeddedThumbnail.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/codecs/detail/RawOpenProbe.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>

namespace quorvel {
namespace {

using codecs::detail::RawProbeResult;
using testing::Bytes;

bool crashes(std::span<const std::uint8_t>) {
    std::raise(SIGSEGV);
    return true;
}
bool refuses(std::span<const std::uint8_t>) { return false; }
bool reads(std::span<const std::uint8_t> bytes) { return !bytes.empty() && bytes[0] == 7; }

TEST(RawOpenProbe, TheChildsFateIsTheAnswer) {
    const Bytes bytes{7, 1, 2};
    struct Case {
        const char* label;
        bool (*open)(std::span<const std::uint8_t>);
        RawProbeResult expected;
    };
    for (const Case& c : {Case{"crash", crashes, RawProbeResult::crashed}, Case{"refusal", refuses, RawProbeResult::refused},
                          Case{"open, reading the parent's bytes", reads, RawProbeResult::opens}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(codecs::detail::runInChildProcess(c.open, bytes), c.expected);
    }
}

TEST(RawOpenProbe, LibRawOpensRawFilesAndRefusesOthers) {
    testing::DngOptions dng;
    dng.width = 64;
    dng.height = 48;
    EXPECT_EQ(codecs::detail::probeRawOpen(testing::makeDng(dng)), RawProbeResult::opens);
    EXPECT_EQ(codecs::detail::probeRawOpen(testing::makePng(16, 16)), RawProbeResult::refused);
    EXPECT_EQ(codecs::detail::probeRawOpen(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}), RawProbeResult::refused);
}

// Damaged TIFF structures (IFD offsets, entry counts, types and values) through every path
// that opens RAW bytes: each ends in a filter or a CodecError, never in a crash.
TEST(RawOpenProbe, DamagedTiffRawsNeverTakeTheProcessDown) {
    testing::DngOptions options;
    options.width = 64;
    options.height = 48;
    options.preview = true;
    const Bytes dng = testing::makeDng(options);
    const auto decoder = makeLibRawDecoder(1);
    std::mt19937 rng(1405);
    const std::size_t header = std::min<std::size_t>(dng.size(), 4096);  // the IFDs and their values
    for (int round = 0; round < 150; ++round) {
        Bytes m = dng;
        const int flips = 1 + int(rng() % 12);
        for (int i = 0; i < flips; ++i) {
            const std::size_t at = rng() % header;
            m[at] = (rng() % 4 == 0) ? std::uint8_t(0xFF) : std::uint8_t(rng());
        }
        if (round % 5 == 0) m.resize(8 + rng() % (m.size() - 8));
        SCOPED_TRACE(round);
        try {
            const auto filter = decoder->makeFilter(m, ImageType::dng);
            EXPECT_GT(filter->nativeSize().width, 0);
        } catch (const CodecError&) {
        }
        try {
            const ImageProperties props = readImageProperties(m);
            (void)readEmbeddedThumbnail(m, props, 32);
        } catch (const CodecError&) {
        }
    }
}

}  // namespace
}  // namespace quorvel
