// RAW files are first opened in a child process, so a crash in LibRaw's header parser
// refuses the file instead of ending the program. The child is a spawned check program, or a
// forked copy of the test when that cannot be started.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/EmbeddedThumbnail.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/codecs/detail/RawOpenProbe.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

#include <optional>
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
    for (const Case& c :
         {Case{"crash", crashes, RawProbeResult::crashed}, Case{"refusal", refuses, RawProbeResult::refused},
          Case{"open, reading the parent's bytes", reads, RawProbeResult::opens}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(codecs::detail::runInChildProcess(c.open, bytes), c.expected);
    }
}

// Bytes ending in the FNV-1a hash of the others, which the stand-in program checks.
Bytes withHash(Bytes bytes) {
    std::uint32_t hash = 2166136261u;
    for (std::uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(hash >> shift));
    return bytes;
}

TEST(RawOpenProbe, TheSpawnedProgramsFateIsTheAnswer) {
    // A descriptor without close-on-exec, which the program must not inherit.
    int leaky[2];
    ASSERT_EQ(pipe(leaky), 0);
    std::mt19937 rng(104);
    Bytes large(3 << 20);  // far more than a socket's buffer or one send takes
    for (std::uint8_t& b : large) b = std::uint8_t(rng());
    large[0] = 7;
    Bytes corrupted = withHash(large);
    corrupted[corrupted.size() / 2] ^= 1;
    struct Case {
        const char* label;
        Bytes bytes;
        std::optional<RawProbeResult> expected;
    };
    const Case cases[] = {
        {"crash", {'S'}, RawProbeResult::crashed},
        {"hang, ended by the time limit", {'H'}, RawProbeResult::crashed},
        {"a request past the end is refused, so the check did not run", {'B'}, std::nullopt},
        {"exactly the parent's bytes, in pieces, nothing else inherited", withHash(large), RawProbeResult::opens},
        {"bytes that differ from what their hash says", corrupted, RawProbeResult::refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(codecs::detail::runInSpawnedProgram(QUORVEL_RAW_CHECK_STUB, c.bytes, 1), c.expected);
    }
    SCOPED_TRACE("no such program");
    EXPECT_EQ(codecs::detail::runInSpawnedProgram("/nonexistent/quorvel-raw-check", withHash(large)), std::nullopt);
    close(leaky[0]);
    close(leaky[1]);
}

TEST(RawOpenProbe, LibRawOpensRawFilesAndRefusesOthers) {
    // The build's check program is found, so these go through it rather than a fork.
    ASSERT_NE(codecs::detail::rawCheckProgram(), nullptr);
    testing::DngOptions dng;
    dng.width = 64;
    dng.height = 48;
    EXPECT_EQ(codecs::detail::probeRawOpen(testing::makeDng(dng)), RawProbeResult::opens);
    EXPECT_EQ(codecs::detail::probeRawOpen(testing::makePng(16, 16)), RawProbeResult::refused);
    EXPECT_EQ(codecs::detail::probeRawOpen(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}), RawProbeResult::refused);
}

// The check program reads only the bytes its parse reaches; its verdict must be the one of
// LibRaw opening the whole buffer, here in a forked child, on sound and damaged files alike.
TEST(RawOpenProbe, TheProgramsVerdictIsLibRawsOnTheWholeBuffer) {
    const char* program = codecs::detail::rawCheckProgram();
    ASSERT_NE(program, nullptr);
    // Sensor data of several of the program's blocks, with a preview's IFD after it, so the
    // parse reaches bytes well past the first block.
    testing::DngOptions options;
    options.width = 512;
    options.height = 384;
    options.preview = true;
    options.subIfdPreviewEdges = {256};
    const Bytes dng = testing::makeDng(options);
    std::mt19937 rng(2202);
    for (int round = 0; round < 100; ++round) {
        Bytes m = dng;
        // The structures at both ends of the file: IFD0 at the start, the preview's at the end.
        for (int i = round == 0 ? 0 : 1 + int(rng() % 8); i > 0; --i) {
            const std::size_t at = rng() % 4096;
            m[rng() % 2 ? at : m.size() - 1 - at] = std::uint8_t(rng());
        }
        if (round % 4 == 3) m.resize(8 + rng() % (m.size() - 8));
        SCOPED_TRACE(round);
        EXPECT_EQ(codecs::detail::runInSpawnedProgram(program, m), codecs::detail::probeRawOpenInFork(m));
    }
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
