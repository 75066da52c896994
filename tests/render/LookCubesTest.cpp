// The film look cubes: strength to percent, blending, the caches, the one-at-a-time end
// builds and the cube file reader.
#include "render/LookLUT.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace quorvel {
namespace {

// The tie is a real one: 0.125 x 100 is exactly 12.5 in binary, so 13 shows the rounding direction
// and not a rounding error. Out-of-range strengths are clamped to 0 and 100, and NaN counts as 0.
TEST(LookCubes, StrengthToPercent) {
    struct Case {
        const char* label;
        double strength;
        int percent;
    } cases[] = {{"half goes away from zero", 0.125, 13}, {"negative", -0.2, 0},
                 {"NaN", std::numeric_limits<double>::quiet_NaN(), 0}, {"above one", 1.7, 100},
                 {"plain", 0.6, 60}, {"zero", 0, 0}, {"infinity", std::numeric_limits<double>::infinity(), 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(LookLUT::percent(c.strength), c.percent);
    }
}

TEST(LookCubes, BlendRunsFromTheBaseEndToTheGradedEnd) {
    const auto ends = LookLUT::ends(PhotoLook::riviera, LookInputSource::processed);
    const imaging::ColorCube identity = imaging::ColorCube::identity(33);
    // A 33-point cube has 33 x 33 x 33 = 35,937 points of four floats, 143,748 in all. The loops
    // below index both cubes by this count, so a size mismatch has to end the test here.
    ASSERT_EQ(identity.data.size(), LookLUT::kCubeFloats);
    // A colour look at 0 % is the identity cube.
    const auto zero = LookLUT::cube(PhotoLook::riviera, LookInputSource::processed, -0.2);
    double maxOff = 0;
    for (std::size_t i = 0; i < LookLUT::kCubeFloats; ++i) maxOff = std::max(maxOff, double(std::fabs(zero->data[i] - identity.data[i])));
    EXPECT_LT(maxOff, 1e-6);
    // Strength 1.7 is clamped to 100 percent, so the blend must land on the graded end and not run
    // past it.
    const auto full = LookLUT::cube(PhotoLook::riviera, LookInputSource::processed, 1.7);
    for (std::size_t i = 0; i < LookLUT::kCubeFloats; ++i) ASSERT_NEAR(full->data[i], ends->graded[i], 1e-6) << i;
    const auto half = LookLUT::cube(PhotoLook::riviera, LookInputSource::processed, 0.5);
    // The three samples are the red of the first point, the green of point 1234 and the blue of
    // the last point. Each must be the straight blend base + s x (graded - base) with s = 0.5.
    for (std::size_t i : {std::size_t(0), std::size_t(4 * 1234 + 1), LookLUT::kCubeFloats - 2})
        EXPECT_FLOAT_EQ(half->data[i], ends->base[i] + 0.5f * (ends->graded[i] - ends->base[i]));
    // The fourth float of each point is alpha, which blending must leave at 1.
    for (std::size_t i = 3; i < LookLUT::kCubeFloats; i += 4) ASSERT_EQ(half->data[i], 1.0f);
}

TEST(LookCubes, MonochromeMixesAreGreyEvenAtZero) {
    struct Case {
        PhotoLook look;
        bool greyAtZero;
    } cases[] = {{PhotoLook::monograph, true}, {PhotoLook::silverMono, true}, {PhotoLook::silver, false},
                 {PhotoLook::noir, false}, {PhotoLook::sepia, false}, {PhotoLook::cyanotype, false},
                 {PhotoLook::grain3200, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.look)));
        // At strength 0 the cube is the base end alone. Red runs fastest in the grid, so point
        // (32, 0, 0) is the 33rd point and starts at float 32 x 4 = 128.
        const auto cube = LookLUT::cube(c.look, LookInputSource::rawDecode, 0);
        // Grid point (32, 0, 0): pure red.
        const float* red = &cube->data[32 * 4];
        // For the two mixes the base end is already grey, so pure red comes out with equal
        // channels. The other monochrome looks start from the unchanged colour and lose it as the
        // strength rises.
        if (c.greyAtZero) {
            EXPECT_FLOAT_EQ(red[0], red[1]);
            EXPECT_FLOAT_EQ(red[1], red[2]);
        } else {
            EXPECT_FLOAT_EQ(red[0], 1.0f);
            EXPECT_FLOAT_EQ(red[1], 0.0f);
        }
    }
}

TEST(LookCubes, TheTwentyFifthCubeEvictsTheLeastRecentlyUsed) {
    const auto source = LookInputSource::rawDecode;
    // Keys are whole percents, so p / 100.0 gives the 24 distinct keys 1 to 24. They fill the
    // cache whatever earlier tests left in it, and they leave it ordered from key 1, the oldest,
    // to key 24.
    for (int p = 1; p <= 24; ++p) LookLUT::cube(PhotoLook::golden, source, p / 100.0);
    ASSERT_EQ(LookLUT::cachedCubeCount(), 24u);
    // A hit makes key 1 the most recent, so key 2 is now the oldest.
    const auto first = LookLUT::cube(PhotoLook::golden, source, 0.01);
    LookLUT::cube(PhotoLook::golden, source, 0.25);
    EXPECT_EQ(LookLUT::cachedCubeCount(), 24u);
    // The query takes the percent that forms the key, not the strength. Key 3 is checked as well,
    // to show that just one cube had to go.
    EXPECT_TRUE(LookLUT::isCubeCached(PhotoLook::golden, 1, source));
    EXPECT_FALSE(LookLUT::isCubeCached(PhotoLook::golden, 2, source));
    EXPECT_TRUE(LookLUT::isCubeCached(PhotoLook::golden, 3, source));
    EXPECT_EQ(LookLUT::cube(PhotoLook::golden, source, 0.01), first);  // same stored cube
}

TEST(LookCubes, TheSeventeenthEndPairEvictsTheLeastRecentlyUsed) {
    std::vector<PhotoLook> looks;
    for (PhotoLook look : allPhotoLooks())
        if (looks.size() < 17 && look != PhotoLook::natural) looks.push_back(look);
    // Fresh keys on the RAW shoulder, oldest first.
    for (std::size_t i = 0; i < 16; ++i) LookLUT::ends(looks[i], LookInputSource::rawDecode);
    // Built or found, each request in the loop made its pair the newest, so looks[0] is now the
    // oldest and looks[1] the next. After this refresh, looks[1] is the one that has to make room
    // for looks[16].
    LookLUT::ends(looks[0], LookInputSource::rawDecode);  // refresh the oldest
    LookLUT::ends(looks[16], LookInputSource::rawDecode);
    EXPECT_EQ(LookLUT::cachedEndsCount(), 16u);
    EXPECT_TRUE(LookLUT::areEndsCached(looks[0], LookInputSource::rawDecode));
    EXPECT_FALSE(LookLUT::areEndsCached(looks[1], LookInputSource::rawDecode));
    EXPECT_TRUE(LookLUT::areEndsCached(looks[16], LookInputSource::rawDecode));
}

TEST(LookCubes, ConcurrentRequestsForOneEndPairBuildItOnce) {
    const PhotoLook look = PhotoLook::afterhours;
    // The pair must not be cached yet. If an earlier test in the same process had asked for it,
    // the build counter below would not move and the test would prove nothing.
    ASSERT_FALSE(LookLUT::areEndsCached(look, LookInputSource::processed));
    // The counter runs on across tests, so the check below uses its difference.
    const std::size_t before = LookLUT::endsBuilt();
    // The threads spin on this flag until all eight exist, which makes their requests overlap
    // instead of running one after another.
    std::atomic<bool> go{false};
    std::vector<std::shared_ptr<const LookLUT::Ends>> got(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            // Each thread writes its own slot of a vector that is already full size, so no lock is
            // needed. The joins come before the slots are read.
            got[t] = LookLUT::ends(look, LookInputSource::processed);
        });
    go = true;
    for (auto& th : threads) th.join();
    EXPECT_EQ(LookLUT::endsBuilt() - before, 1u);
    // Equal shared pointers mean that all eight callers hold the same stored pair, not eight equal
    // copies.
    for (const auto& e : got) EXPECT_EQ(e, got[0]);
}

// A 33-point cube file in text: the identity scaled by `gain`, with the usual header lines.
std::string cubeText(int size, std::size_t rows, char separator = ' ', double gain = 1.0) {
    // `size` goes into the header alone, so a test can make it disagree with the rows, and `gain`
    // scales just the red column. The stream's six significant digits write each k / 32 exactly,
    // for example 31/32 as 0.96875.
    std::ostringstream out;
    out << "# generated\n\nTITLE \"test\"\r\nLUT_3D_SIZE " << size << "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n";
    std::size_t written = 0;
    for (int b = 0; b < 33 && written < rows; ++b)
        for (int g = 0; g < 33 && written < rows; ++g)
            for (int r = 0; r < 33 && written < rows; ++r, ++written)
                out << gain * r / 32.0 << separator << g / 32.0 << separator << b / 32.0 << "\n";
    return out.str();
}

TEST(LookCubes, CubeFileReaderTakesOnlyTheNarrowForm) {
    const auto good = LookLUT::parseCubeFile(cubeText(33, 35937));
    ASSERT_TRUE(good.has_value());
    ASSERT_EQ(good->size(), 35937u);
    // Rows run with red fastest, then green, then blue: row 1 is the first step in red and row 33
    // the first step in green.
    EXPECT_DOUBLE_EQ((*good)[1][0], 1 / 32.0);
    EXPECT_DOUBLE_EQ((*good)[33][1], 1 / 32.0);
    // Each text breaks one rule. Size 32 would need 32,768 rows but gets 35,937, and the row
    // counts of 35,936 and 35,938 miss the needed 35,937 by one on either side.
    struct Case {
        const char* label;
        std::string text;
    } refused[] = {
        {"size 32", cubeText(32, 35937)},
        {"35,936 rows", cubeText(33, 35936)},
        {"tab separated", cubeText(33, 35937, '\t')},
        {"unparsable size", "LUT_3D_SIZE x33\n" + cubeText(33, 35937).substr(0)},
        {"one row too many", cubeText(33, 35937) + "0 0 0\n"},
        {"empty", ""},
    };
    // The "unparsable size" case needs the bad size line last (a later line wins).
    refused[3].text = cubeText(33, 35937) + "LUT_3D_SIZE x33\n";
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(LookLUT::parseCubeFile(c.text).has_value());
    }
    // Four-number rows, comments and a size given twice (last wins) are fine.
    const std::string extra = "LUT_3D_SIZE 17\n" + cubeText(33, 35937) + "# end\n1 2 3 4\n";
    // The size 17 is replaced by the later 33. The line of four numbers must not count as a row,
    // or the total would be 35,938 and the text would be refused.
    EXPECT_TRUE(LookLUT::parseCubeFile(extra).has_value());
}

TEST(LookCubes, ACubeFileReplacesTheGradeUnclamped) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvel-cubes-" + std::to_string(::getpid()));
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    std::filesystem::create_directories(dir);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before buildEnds reads it.
    std::ofstream(dir / "punch.cube") << cubeText(33, 35937, ' ', 1.5);
    LookLUT::setCubeFileFolder(dir);
    // The pair is built directly because `ends` could answer from its cache with a pair made
    // before the folder was set. The folder setting outlives the test, so it is cleared right
    // after this.
    const LookLUT::Ends ends = LookLUT::buildEnds(PhotoLook::punch, LookInputSource::processed);
    LookLUT::setCubeFileFolder(std::nullopt);
    std::filesystem::remove_all(dir);
    EXPECT_FLOAT_EQ(ends.graded[32 * 4], 1.5f);  // red 1 x 1.5, not clamped
    // The file replaces the graded end alone; the base end keeps pure red at 1.
    EXPECT_FLOAT_EQ(ends.base[32 * 4], 1.0f);
    EXPECT_FALSE(LookLUT::loadCubeFile(PhotoLook::punch).has_value());
}

}  // namespace
}  // namespace quorvel
