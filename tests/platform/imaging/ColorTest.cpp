/*
 * Checks the colour operations against hand-worked pixels, against the double-precision scalar
 * curves and matrices, and against each other where two routes must agree. Most tests build a
 * small or single-row float image, run an operation and compare scanlines, exactly where the
 * result must be identical and with a tolerance where it is approximated. The cube tests share one
 * data layout: four floats per entry with red varying fastest, then green, then blue. Cube lookups
 * return an empty result for unusable input, so their results are asserted before being
 * dereferenced, while bad channel arguments throw. The last tests compare the direct float-to-byte
 * path with encoding first and converting afterwards.
 */
#include "ImagingTestSupport.hpp"
#include "platform/imaging/Color.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace quorvel;
using namespace quorvel::imaging;
using namespace quorvel::test;

namespace {
// sRGB-encoded colours including out-of-gamut, negative and above-white values.
const Image kEncoded = imageFromRows({{0.0f, 0.5f, 1.0f, 0.02f, 0.9f, 0.3f, -0.2f, 1.4f, 0.6f, 0.001f, 0.04f, 0.9999f}}, 3);
}  // namespace

TEST(Color, SrgbLinearP3RoundTripWithin1e5) {
    const Image linear = srgbDecoded(kEncoded);
    const Image p3 = toDisplayP3(linear);
    const Image back = srgbEncoded(fromDisplayP3(p3));
    // Twelve floats are four RGB pixels. Going through Display P3 and back must also restore the
    // out-of-gamut ones, so no step on the way may clamp.
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(back.scanline(0)[i], kEncoded.scanline(0)[i], 1e-5) << i;
    // Pure sRGB red sits inside Display P3 at a known place.
    const Image red = toDisplayP3(imageFromRows({{1, 0, 0}}, 3));
    EXPECT_NEAR(red.at(0, 0, 0), 0.9175, 5e-4);
    EXPECT_NEAR(red.at(0, 0, 1), 0.2003, 5e-4);
    EXPECT_NEAR(red.at(0, 0, 2), 0.1386, 5e-4);
    // The exact curves meet at the linear segment and mirror negatives.
    EXPECT_NEAR(color::srgbEncode(0.0031308), 0.04045, 1e-6);
    // Exact equality holds because the negative side is the positive curve with its sign flipped,
    // not a separate fit.
    EXPECT_DOUBLE_EQ(color::srgbEncode(-0.5), -color::srgbEncode(0.5));
    // Weights that sum to 1 give a grey pixel a luma equal to its own value.
    EXPECT_NEAR(color::kDisplayP3Luma[0] + color::kDisplayP3Luma[1] + color::kDisplayP3Luma[2], 1.0, 1e-6);
}

TEST(Color, PerPixelOpsOnHandValues) {
    const Image px = imageFromRows({{0.2f, 0.5f, 0.8f}}, 3);
    struct Case {
        const char* name;
        std::function<Image(const Image&)> op;
        std::vector<float> expected;
    };
    // Worked on (0.2, 0.5, 0.8): the matrix swaps red and blue and then adds its last row, so red
    // is 0.8 + 0.1 and blue is 0.2 - 1. One stop of exposure doubles. The threshold is strict,
    // since 0.5 against 0.5 gives 0. Contrast acts about 0.5 after brightness is added: (0.2 + 0.1
    // - 0.5) * 2 + 0.5 = 0.1. Greyscale is the weighted sum 0.2126 * 0.2 + 0.7152 * 0.5 + 0.0722 *
    // 0.8 = 0.45788.
    const std::vector<Case> cases = {
        {"matrix", [](auto& i) { return colorMatrix(i, {{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0.1f, 0, -1, 0}}); }, {0.9f, 0.5f, -0.8f}},
        {"exposure", [](auto& i) { return exposureAdjust(i, 1); }, {0.4f, 1.0f, 1.6f}},
        {"clamp", [](auto& i) { return colorClamp(exposureAdjust(i, 1), {0.5f, 0, 0, 0}, {1, 1, 1, 1}); }, {0.5f, 1.0f, 1.0f}},
        {"invert", [](auto& i) { return colorInvert(i); }, {0.8f, 0.5f, 0.2f}},
        {"threshold", [](auto& i) { return colorThreshold(i, 0.5); }, {0, 0, 1}},
        {"minComponent", [](auto& i) { return minimumComponent(i); }, {0.2f, 0.2f, 0.2f}},
        {"maxComponent", [](auto& i) { return maximumComponent(i); }, {0.8f, 0.8f, 0.8f}},
        {"gamma", [](auto& i) { return gammaAdjust(i, 2); }, {0.04f, 0.25f, 0.64f}},
        {"greyscale", [](auto& i) { return colorControls(i, 0); }, {0.45788f, 0.45788f, 0.45788f}},
        {"contrast", [](auto& i) { return colorControls(i, 1, 0.1, 2); }, {0.1f, 0.7f, 1.3f}},
        {"vibrance0", [](auto& i) { return vibrance(i, 0); }, {0.2f, 0.5f, 0.8f}},
        {"curveLine", [](auto& i) { return toneCurve(i, {{0, 0}, {1, 0.5}}); }, {0.1f, 0.25f, 0.4f}},
    };
    for (const auto& c : cases) {
        const Image out = c.op(px);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out.at(0, 0, k), c.expected[k], 1e-5) << c.name << " " << k;
    }
    // A five-point curve (the flash look's lower-tone darkening) goes through its inner points.
    const Image quarters = toneCurve(imageFromRows({{0.25f, 0.5f, 0.75f}}, 3),
                                     {{0, 0}, {0.25, 0.17}, {0.5, 0.48}, {0.75, 0.78}, {1, 1}});
    // The three channels sit exactly on the inner points, so a curve that only approximated its
    // points would fail here.
    const float expectedQuarters[3] = {0.17f, 0.48f, 0.78f};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(quarters.at(0, 0, k), expectedQuarters[k], 1e-6) << k;
}

TEST(Color, ExtractChannelGivesOneChannelWithTheSameExtent) {
    const Image rgba = imageFromRows({{0.1f, -0.2f, 1.5f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}}, 4, 3.5, -2);
    const Image rgb = imageFromRows({{0.1f, -0.2f, 1.5f, 0.5f, 0.6f, 0.7f}}, 3, 3.5, -2);
    const Image grey = imageFromRows({{0.3f, 0.9f}}, 1, 3.5, -2);
    struct Case {
        const Image* in;
        int component;
        std::vector<float> expected;
    };
    // A missing alpha reads as opaque, so component 3 of the RGB and grey images is 1, and a grey
    // image answers its one value for a colour component. Values such as -0.2 and 1.5 come through
    // unclamped.
    const std::vector<Case> cases = {
        {&rgba, 0, {0.1f, 0.5f}}, {&rgba, 1, {-0.2f, 0.6f}}, {&rgba, 2, {1.5f, 0.7f}}, {&rgba, 3, {0.4f, 0.8f}},
        {&rgb, 2, {1.5f, 0.7f}},  {&rgb, 3, {1.0f, 1.0f}},   {&grey, 1, {0.3f, 0.9f}}, {&grey, 3, {1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        const Image out = extractChannel(c.in->clampedToExtent(), c.component);
        EXPECT_EQ(out.channels(), 1);
        EXPECT_EQ(out.extent(), (Rect{3.5, -2, 2, 1}));
        // The input was clamped before extraction, and the single channel must keep that edge mode
        // as well as the fractional origin; otherwise a later blur or blend would see the mask end
        // at its border.
        EXPECT_EQ(out.edgeMode(), EdgeMode::clamped);
        EXPECT_EQ(rowsOf(out), (std::vector<std::vector<float>>{c.expected})) << c.in->channels() << " " << c.component;
    }
    // A grey mask held in colour becomes an 8-bit grey buffer.
    std::uint8_t bytes[2] = {};
    extractChannel(rgb, 2).toInterleaved8(bytes, 2, 1);
    // Blue is 1.5 and 0.7. The first saturates at 255 instead of wrapping, and 0.7 * 255 = 178.5
    // comes out as 179.
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 179);
    EXPECT_THROW(extractChannel(rgb, 4), std::invalid_argument);
    EXPECT_THROW(extractChannel(rgb, -1), std::invalid_argument);
}

TEST(Color, NegativeAndAboveOneValuesSurvive) {
    const Image px = imageFromRows({{-0.5f, 2.0f, 0.25f}}, 3);
    // A default-constructed matrix is the identity, and applying it must not change or clamp
    // anything.
    EXPECT_EQ(rowsOf(colorMatrix(px, {})), rowsOf(px));
    EXPECT_EQ(rowsOf(exposureAdjust(px, -1)), (std::vector<std::vector<float>>{{-0.25f, 1.0f, 0.125f}}));
    // The power works on the magnitude and the sign is put back: -0.5 becomes -0.25, where plain
    // squaring would give +0.25.
    EXPECT_EQ(rowsOf(gammaAdjust(px, 2)), (std::vector<std::vector<float>>{{-0.25f, 4.0f, 0.0625f}}));
    // A curve continues its end segments beyond the points.
    const Image curved = toneCurve(px, {{0, 0}, {0.5, 0.5}, {1, 1}});
    // The points lie on the line y = x, so extending the end segments must return -0.5 and 2.0
    // themselves. Clamping to the end points would give 0 and 1.
    EXPECT_NEAR(curved.at(0, 0, 0), -0.5, 1e-5);
    EXPECT_NEAR(curved.at(0, 0, 1), 2.0, 1e-5);
    const Image back = srgbDecoded(srgbEncoded(px));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back.at(0, 0, k), px.at(0, 0, k), 1e-5);
}

TEST(Color, TemperatureAndTintDirections) {
    const Image grey = imageFromRows({{0.5f, 0.5f, 0.5f}}, 3);
    // 6500 with no tint is the neutral setting. The small tolerance allows for rounding in the
    // conversion there and back.
    const Image same = temperatureAndTint(grey, {6500, 0});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(same.at(0, 0, k), 0.5, 1e-4);
    // A picture taken under warm light (low kelvin) is cooled on its way to daylight.
    const Image cooled = temperatureAndTint(grey, {4000, 0});
    // The 0.05 margin makes this a check of direction and of a visible effect, not of exact colour
    // values.
    EXPECT_GT(cooled.at(0, 0, 2), cooled.at(0, 0, 0) + 0.05);
    const Image warmed = temperatureAndTint(grey, {13000, 0});
    EXPECT_GT(warmed.at(0, 0, 0), warmed.at(0, 0, 2) + 0.05);
    // A magenta-tinted light is corrected towards green.
    const Image tinted = temperatureAndTint(grey, {6500, 40});
    EXPECT_GT(tinted.at(0, 0, 1), tinted.at(0, 0, 0));
    EXPECT_GT(tinted.at(0, 0, 1), tinted.at(0, 0, 2));
}

TEST(Color, CubeIdentityKnownCubeAndInvalidData) {
    const Image in = imageFromRows({{0.1f, 0.5f, 0.9f, 0.0f, 1.0f, 0.33f, 0.7f, 0.2f, 0.05f}}, 3);
    const auto plain = colorCube(in, ColorCube::identity(33));
    ASSERT_TRUE(plain);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(plain->scanline(0)[i], in.scanline(0)[i], 1e-6);
    // This variant takes and returns linear colour and does the encoding for the lookup itself, so
    // the input is decoded first and the result encoded again before comparing with the original
    // values.
    const auto spaced = colorCubeWithColorSpace(srgbDecoded(in), ColorCube::identity(33));
    ASSERT_TRUE(spaced);
    const Image spacedEncoded = srgbEncoded(*spaced);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(spacedEncoded.scanline(0)[i], in.scanline(0)[i], 1e-4);

    // Red fastest: a cube whose entries swap red and blue, and halve green.
    ColorCube swap = ColorCube::identity(2);
    // Entries are four floats wide, so the step is 4 and the fourth float is left as it was.
    for (std::size_t k = 0; k < swap.data.size(); k += 4) {
        std::swap(swap.data[k], swap.data[k + 2]);
        swap.data[k + 1] *= 0.5f;
    }
    const auto swapped = colorCube(imageFromRows({{0.25f, 0.5f, 1.0f, -1.0f, 3.0f, 0.5f}}, 3), swap);
    ASSERT_TRUE(swapped);
    // The first pixel becomes blue, half of green, red: (1.0, 0.25, 0.25). The second is clamped
    // to the cube's range first, (-1, 3, 0.5) to (0, 1, 0.5), and then gives (0.5, 0.5, 0).
    EXPECT_EQ(rowsOf(*swapped), (std::vector<std::vector<float>>{{1.0f, 0.25f, 0.25f, 0.5f, 0.5f, 0.0f}}));
    // A 33-point cube needs 33 * 33 * 33 * 4 = 143748 floats. A table of 10 must be refused before
    // anything is read from it.
    EXPECT_FALSE(colorCube(in, ColorCube{33, std::vector<float>(10)}));
}

TEST(Color, CubeWithColorSpaceMatchesExactMaths) {
    // Colours across and beyond the cube's range, in one row long enough for the vector
    // paths and a ragged tail.
    std::vector<float> row;
    // Thirteen levels per channel give 2197 colours, which is 5 more than a multiple of 8.
    const float levels[] = {-0.3f, 0.0f, 0.0004f, 0.002f, 0.01f, 0.05f, 0.18f, 0.33f, 0.5f, 0.77f, 0.999f, 1.0f, 1.6f};
    for (float r : levels)
        for (float g : levels)
            for (float b : levels) row.insert(row.end(), {r, g, b});
    const Image in = imageFromRows({row}, 3);
    struct Case {
        const char* name;
        int dimension;
        double gain;  // entries reach up to about this
    };
    for (const Case& c : {Case{"ordinary look", 33, 1.0}, Case{"bright look", 17, 12.0}}) {
        SCOPED_TRACE(c.name);
        ColorCube cube = ColorCube::identity(c.dimension);
        for (std::size_t k = 0; k < cube.data.size(); k += 4) {
            const float r = cube.data[k], g = cube.data[k + 1], b = cube.data[k + 2];
            // Each output channel mixes several inputs, so the reference has to blend all eight
            // corners and a mistake in the axis order shows up. The gain of 12 pushes entries far
            // above 1, where the decoding must still be accurate.
            cube.data[k] = float(c.gain * (0.8 * r + 0.2 * g * b));
            cube.data[k + 1] = float(c.gain * (0.1 + 0.85 * g * g - 0.1 * r));  // reaches below 0
            cube.data[k + 2] = float(c.gain * std::sqrt(0.5 * b + 0.5 * r * g));
        }
        const auto out = colorCubeWithColorSpace(in, cube);
        ASSERT_TRUE(out);
        const Matrix3& toP3 = color::linearSrgbToLinearP3();
        const Matrix3& fromP3 = color::linearP3ToLinearSrgb();
        const int n = c.dimension;
        for (int i = 0; i < in.width(); ++i) {
            // The reference follows the whole route in double: linear sRGB to linear P3, clamp and
            // encode, blend in the cube, decode, and back to linear sRGB.
            const std::array<double, 3> p3 = toP3.apply({in.at(i, 0, 0), in.at(i, 0, 1), in.at(i, 0, 2)});
            int cell[3];
            double f[3];
            for (int k = 0; k < 3; ++k) {
                const double x = color::srgbEncode(std::clamp(p3[k], 0.0, 1.0)) * (n - 1);
                // The upper corner of a cell is at cell + 1, so the cell may be n - 2 at most. For
                // a fully bright channel with n = 33, x is 32, the cell is 31 and the fraction is
                // 1, which picks the last entry without reading past it.
                cell[k] = std::min(int(x), n - 2);
                f[k] = x - cell[k];
            }
            std::array<double, 3> looked{};
            // The three bits of the corner number choose the lower or upper neighbour on red,
            // green and blue, and the weight is the product of the matching fractions. The eight
            // weights sum to 1.
            for (int corner = 0; corner < 8; ++corner) {
                const int dr = corner & 1, dg = (corner >> 1) & 1, db = corner >> 2;
                const double w = (dr ? f[0] : 1 - f[0]) * (dg ? f[1] : 1 - f[1]) * (db ? f[2] : 1 - f[2]);
                // Blue is the slowest axis and red the fastest, the same order as the cube's data.
                const std::size_t e = 4 * ((std::size_t(cell[2] + db) * n + cell[1] + dg) * n + cell[0] + dr);
                for (int k = 0; k < 3; ++k) looked[k] += w * cube.data[e + k];
            }
            double largest = 1;  // the primaries change mixes components, so errors scale with the largest
            // The assignment inside abs also replaces each looked-up value with its decoded one,
            // so the matrix on the next line receives linear colour.
            for (double& v : looked) largest = std::max(largest, std::abs(v = color::srgbDecode(v)));
            const std::array<double, 3> expected = fromP3.apply(looked);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(out->at(i, 0, k), expected[k], 1e-5 * largest)
                    << "colour " << in.at(i, 0, 0) << " " << in.at(i, 0, 1) << " " << in.at(i, 0, 2) << ", component " << k;
        }
    }
}

// A cube whose channels each follow their own axis (tone and curve adjustments) is looked up
// one channel at a time; the result must be the eight-corner blend's, bit for bit. The same
// cube with a corner that no colour here reaches changed is not separable and takes the blend.
TEST(Color, SeparableCubeGivesTheBlendsResultExactly) {
    std::vector<float> row;
    const float levels[] = {-0.3f, 0.0f, 0.0004f, 0.002f, 0.01f, 0.05f, 0.18f, 0.33f, 0.5f, 0.77f, 0.999f, 1.0f, 1.6f};
    for (float r : levels)
        for (float g : levels)
            for (float b : levels)
                if (!(r > 0.5f && b > 0.5f && g < 0.2f)) row.insert(row.end(), {r, g, b});  // the changed corner's cell
    while (row.size() / 3 % 8 != 5) row.insert(row.end(), {0.3f, 0.6f, 0.1f});  // a ragged tail
    // The second row is the first one read backwards, which also swaps red and blue in each pixel.
    // The exclusion above treats red and blue alike, so this row avoids the changed corner as
    // well.
    const Image rgb = imageFromRows({row, std::vector<float>(row.rbegin(), row.rend())}, 3);
    ColorCube separable = ColorCube::identity(17);
    for (std::size_t k = 0; k < separable.data.size(); k += 4) {
        const float r = separable.data[k], g = separable.data[k + 1], b = separable.data[k + 2];
        // Red, green and blue each depend on their own coordinate alone, through three different
        // curves, so mixing up the per-channel tables would be noticed.
        separable.data[k] = r * r * (3 - 2 * r);
        separable.data[k + 1] = 0.1f + 0.8f * g;
        separable.data[k + 2] = std::sqrt(b);
    }
    ColorCube blended = separable;
    // Entry with blue 16, green 0 and red 16, the full magenta corner: 4 * ((16 * 17 + 0) * 17 +
    // 16) = 18560.
    const std::size_t magenta = 4 * ((std::size_t(16) * 17 + 0) * 17 + 16);
    // Green was 0.1 here, as in the other entries with green 0. Changing this one makes green
    // depend on red and blue, which is enough to end separability without touching a result in
    // this picture.
    blended.data[magenta + 1] = 0.5f;
    struct Case {
        const char* label;
        Image image;
    };
    const Case cases[] = {
        {"rgb", rgb},
        {"rgba", colorMatrix(rgb, ColorMatrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0.5f}})},
        {"grey", extractChannel(rgb, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto fast = colorCubeWithColorSpace(c.image, separable);
        const auto reference = colorCubeWithColorSpace(c.image, blended);
        ASSERT_TRUE(fast && reference);
        EXPECT_EQ(fast->extent(), c.image.extent());
        // Equality without a tolerance: the choice between the two lookups must not be visible in
        // the output.
        EXPECT_EQ(rowsOf(*fast), rowsOf(*reference));
    }
}

// The draft lookup of tone-like cubes stays within half an 8-bit level of the exact one (a
// tenth here: in practice it is off by hundredths) over
// colours from deep shadow to beyond white; other cubes, and ones bending too sharply for its
// tables, get no draft.
TEST(Color, DraftCubeStaysWithinHalfALevelAndRefusesOtherCubes) {
    std::vector<float> row;
    const float levels[] = {-0.3f,  0.0f,  0.00003f, 0.0002f, 0.0007f, 0.002f, 0.004f, 0.01f, 0.03f, 0.05f, 0.11f,
                            0.18f, 0.26f, 0.33f,    0.42f,   0.5f,    0.61f,  0.77f,  0.9f,  0.999f, 1.0f, 1.6f};
    for (float r : levels)
        for (float g : levels)
            for (float b : levels) row.insert(row.end(), {r, g, b});
    row.insert(row.end(), {0.3f, 0.6f, 0.9f, 0.0001f, 0.7f, 0.02f, 0.95f, 0.45f, 0.001f});  // a ragged tail
    const Image rgb = imageFromRows({row}, 3);
    // Builds a cube by passing each entry's own coordinate and its channel number to f. Since f
    // never sees the other two coordinates, the result is separable whatever curve is given.
    auto perAxis = [](std::function<float(float, int)> f) {
        ColorCube cube = ColorCube::identity(33);
        for (std::size_t k = 0; k < cube.data.size(); k += 4)
            for (int c = 0; c < 3; ++c) cube.data[k + std::size_t(c)] = f(cube.data[k + std::size_t(c)], c);
        return cube;
    };
    struct Case {
        const char* name;
        ColorCube cube;
        bool drafted;
    };
    // The refused cubes fail for different reasons: min(5x, 1) turns from slope 5 to slope 0 at x
    // = 0.2, the red-from-green cube is not separable, and 2x has entries up to 2.
    const Case cases[] = {
        {"strong contrast", perAxis([](float x, int) { return x + 0.85f * (x * x * (3 - 2 * x) - x); }), true},
        {"flat contrast", perAxis([](float x, int) { return 0.5f + (x - 0.5f) * 0.5f; }), true},
        {"a curve per channel", perAxis([](float x, int c) { return std::pow(x, 0.8f + 0.2f * float(c)); }), true},
        {"a bend too sharp", perAxis([](float x, int) { return std::min(5 * x, 1.0f); }), false},
        {"red from green", [] {
             ColorCube cube = ColorCube::identity(33);
             for (std::size_t k = 0; k < cube.data.size(); k += 4) cube.data[k] = 0.5f * (cube.data[k] + cube.data[k + 1]);
             return cube;
         }(),
         false},
        {"entries past the limit", perAxis([](float x, int) { return 2 * x; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draft = draftColorCubeWithColorSpace(rgb, c.cube);
        // Compares the presence of a draft with the expectation, so a cube wrongly accepted fails
        // just as one wrongly refused does.
        ASSERT_EQ(draft.has_value(), c.drafted);
        if (!draft) continue;
        const auto exact = colorCubeWithColorSpace(rgb, c.cube);
        ASSERT_TRUE(exact);
        EXPECT_EQ(draft->extent(), rgb.extent());
        // The difference is measured after encoding and multiplying by 255, so the bound is in
        // 8-bit levels and deep shadows count as much as they do on screen.
        const Image d = srgbEncoded(*draft), e = srgbEncoded(*exact);
        for (int i = 0; i < rgb.width() * 3; ++i)
            ASSERT_NEAR(d.scanline(0)[i] * 255, e.scanline(0)[i] * 255, 0.1) << "colour " << i / 3;
        // The cube given by its axes alone looks up the same.
        CubeAxes axes;
        // Walks each axis with the other two coordinates at 0. The strides are 1, 33 and 33 * 33
        // entries, so step 1 reads floats 4, 133 and 4358. For a separable cube these three lines
        // hold all its colour information.
        for (std::size_t i = 0; i < 33; ++i) {
            axes.red.push_back(c.cube.data[4 * i]);
            axes.green.push_back(c.cube.data[4 * 33 * i + 1]);
            axes.blue.push_back(c.cube.data[4 * 33 * 33 * i + 2]);
        }
        const auto fromAxes = draftColorCubeWithColorSpace(rgb, axes);
        ASSERT_TRUE(fromAxes);
        EXPECT_EQ(rowsOf(*fromAxes), rowsOf(*draft));
        // Axes of unequal length, here 33, 33 and 32, do not describe a cube and must be refused.
        axes.blue.pop_back();
        EXPECT_FALSE(draftColorCubeWithColorSpace(rgb, axes));
    }
}

TEST(Color, CubeWithAMaskGivesTheCubesResultAndTheMaskCubesFirstChannel) {
    // Colours across and beyond the cube's range on two rows wide enough for the vector
    // paths and a ragged tail, in each layout; the grey mask cube within the decoding tables
    // (like a skin weight) or beyond them.
    std::vector<float> row;
    const float levels[] = {-0.3f, 0.0f, 0.002f, 0.05f, 0.18f, 0.33f, 0.5f, 0.77f, 1.0f, 1.6f};
    for (float r : levels)
        for (float g : levels)
            for (float b : levels) row.insert(row.end(), {r, g, b});
    const Image rgb = imageFromRows({row, std::vector<float>(row.rbegin(), row.rend())}, 3);
    ColorCube cube = ColorCube::identity(17), grey = ColorCube::identity(17), wild = ColorCube::identity(17);
    for (std::size_t k = 0; k < cube.data.size(); k += 4) {
        cube.data[k] = cube.data[k + 1] * 0.7f + 0.1f;
        // Red was already replaced on the line before, so the weight uses the new red: with green
        // and blue at 1, red is 0.8 and w is 0.2.
        const float w = 1 - cube.data[k] * cube.data[k + 2];
        grey.data[k] = grey.data[k + 1] = grey.data[k + 2] = w;
        // Runs from -1 at blue 0 to 2 at blue 1, leaving 0...1 on both sides. The three channels
        // stay equal, so this still counts as a grey cube.
        wild.data[k] = wild.data[k + 1] = wild.data[k + 2] = 3 * wild.data[k + 2] - 1;
        wild.data[k + 3] = 0.5f;
    }
    struct Case {
        const char* label;
        Image image;
        // Points at the cubes declared above, which must outlive the case table.
        const ColorCube* mask;
    };
    const Case cases[] = {{"rgb, grey mask", rgb, &grey},
                          {"rgb, mask beyond the tables", rgb, &wild},
                          {"grey image", extractChannel(rgb, 1), &grey},
                          {"rgba", colorMatrix(rgb, ColorMatrix{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0.5f}}),
                           &grey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto both = colorCubeWithColorSpaceAndMask(c.image, cube, *c.mask);
        ASSERT_TRUE(both);
        const auto graded = colorCubeWithColorSpace(c.image, cube);
        const auto masked = colorCubeWithColorSpace(c.image, *c.mask);
        ASSERT_TRUE(graded && masked);
        // The graded picture must be identical to the one from a separate lookup; the mask below
        // is allowed a small tolerance, relative to its value once that exceeds 1.
        EXPECT_EQ(rowsOf(both->first), rowsOf(*graded));
        EXPECT_EQ(both->first.extent(), c.image.extent());
        const Image expected = extractChannel(*masked, 0);
        ASSERT_EQ(both->second.channels(), 1);
        ASSERT_EQ(both->second.extent(), c.image.extent());
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                ASSERT_NEAR(both->second.at(x, y, 0), expected.at(x, y, 0), 1e-6 * std::max(1.0f, std::abs(expected.at(x, y, 0))))
                    << x << ", " << y;
    }
    // Both cubes must have the same dimension; 9 against 17 gives no result.
    EXPECT_FALSE(colorCubeWithColorSpaceAndMask(rgb, cube, ColorCube::identity(9)));
    EXPECT_FALSE(colorCubeWithColorSpaceAndMask(rgb, cube, ColorCube::identity(17)));  // not grey
    // An empty image gives no result here, even though both cubes are usable.
    EXPECT_FALSE(colorCubeWithColorSpaceAndMask(Image{}, cube, grey));
}

TEST(Color, FastPathsMatchExactMathsOverWideRangesAndLayouts) {
    // The transfer curves over a sweep of magnitudes, both signs, on wide rows (vector
    // loops plus a ragged tail).
    std::vector<float> sweep;
    // Multiplying by 1.013 spaces the values evenly by ratio, about 1500 steps from a millionth to
    // 300, so small magnitudes are covered as densely as large ones.
    for (float v = 1e-6f; v < 300.0f; v *= 1.013f) sweep.insert(sweep.end(), {v, -v, v * 0.5f});
    const Image in = imageFromRows({sweep}, 3);
    const Image enc = srgbEncoded(in), dec = srgbDecoded(in);
    for (std::size_t i = 0; i < sweep.size(); ++i) {
        const double e = color::srgbEncode(sweep[i]), d = color::srgbDecode(sweep[i]);
        // The tolerance is absolute up to magnitude 1 and relative beyond, since float rounding
        // grows with the value.
        EXPECT_NEAR(enc.scanline(0)[i], e, 1e-5 * std::max(1.0, std::abs(e))) << sweep[i];
        EXPECT_NEAR(dec.scanline(0)[i], d, 1e-5 * std::max(1.0, std::abs(d))) << sweep[i];
    }
    // Alpha and grey layouts, wide enough for the vector path and a tail.
    const ColorMatrix m{{0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 0.25f}};
    std::vector<float> rgba, expected;
    // Seven pixels leave a remainder after groups of four. For i = 2 the input (0.2, -0.4, 3.5,
    // 0.1) becomes (3.5, -0.4, 0.2, 0.3): red and blue swapped, alpha 0.5 * 0.1 + 0.25.
    for (int i = 0; i < 7; ++i) {
        const float f = float(i), r = 0.1f * f, g = -0.2f * f, b = 1.5f + f, a = 0.05f * f;
        rgba.insert(rgba.end(), {r, g, b, a});
        expected.insert(expected.end(), {b, g, r, 0.5f * a + 0.25f});
    }
    EXPECT_EQ(rowsOf(colorMatrix(imageFromRows({rgba}, 4), m)), (std::vector<std::vector<float>>{expected}));
    const Image grey = imageFromRows({{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}}, 1);
    EXPECT_EQ(rowsOf(colorMatrix(grey, m)), rowsOf(grey));  // grey keeps the red result: b of (v, v, v)
    // A NaN colour looks up the cube's first entry instead of reading outside it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second pixel shows that the NaN does not disturb its neighbour. 0.5 * 16 = 8 falls
    // exactly on an entry, so the comparison needs no tolerance.
    const auto cubed = colorCube(imageFromRows({{nan, nan, nan, 0.5f, 0.5f, 0.5f}}, 3), ColorCube::identity(17));
    ASSERT_TRUE(cubed);
    EXPECT_EQ(rowsOf(*cubed), (std::vector<std::vector<float>>{{0, 0, 0, 0.5f, 0.5f, 0.5f}}));
}

// The preview's one-pass bytes must be exactly the two-pass ones, whatever the values, the
// channel counts, rows longer than a block, a view into a wider picture or padded rows.
TEST(Color, EncodedBytesInOnePassEqualTheEncodedPictureWrittenOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> values = {0.0f,  -0.0f,   1e-6f,  0.0031308f, 0.5f,  0.2140f, 0.2158f, 0.9999f,
                                       1.0f,  1.0001f, 7.5f,   -0.3f,      nan,   inf,     -inf,    0.18f,
                                       0.75f, 0.001f,  0.012f, 0.33f,      0.66f, 0.999f,  0.04f,   0.25f};
    // Fills a picture by cycling through the 24 values, scaled by a factor that cycles with period
    // 7. The pairing repeats after 168 floats, so special values such as NaN and the infinities
    // land in varying columns and channels.
    auto picture = [&](int width, int height, int channels) {
        std::vector<std::vector<float>> rows(std::size_t(height), std::vector<float>(std::size_t(width) * channels));
        std::size_t k = 0;
        for (auto& row : rows)
            for (float& v : row) {
                v = values[k % values.size()] * (1.0f + 0.001f * float(k % 7));
                ++k;
            }
        return imageFromRows(rows, channels);
    };
    struct Case {
        const char* name;
        Image image;
        int outChannels;
        std::size_t padding;
    };
    const Image wide = picture(700, 5, 4);
    const std::vector<Case> cases = {
        {"RGB to RGBA", picture(300, 3, 3), 4, 0},
        {"RGBA to RGBA", picture(257, 2, 4), 4, 0},
        {"RGBA to RGB", picture(33, 2, 4), 3, 0},
        {"grey to RGBA", picture(520, 2, 1), 4, 0},
        {"grey to grey", picture(19, 3, 1), 1, 0},
        {"padded rows", picture(31, 4, 3), 4, 12},
        {"view into a wider picture", cropView(wide, 130, 1, 400, 3, 0, 0), 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance between row starts in bytes: the padded case has 31 * 4 + 12 = 136.
        const std::size_t rowBytes = std::size_t(c.image.width()) * std::size_t(c.outChannels) + c.padding;
        const std::size_t size = rowBytes * std::size_t(c.image.height());
        // Both buffers start with the same filler, so comparing them whole also catches a path
        // that writes into the padding at the end of a row.
        std::vector<std::uint8_t> expected(size, 0xA5), actual(size, 0xA5);
        srgbEncoded(c.image).toInterleaved8(expected.data(), rowBytes, c.outChannels);
        srgbEncodedInterleaved8(c.image, actual.data(), rowBytes, c.outChannels);
        EXPECT_EQ(actual, expected);
    }
    std::uint8_t out[64];
    // Two RGBA pixels need 8 bytes, one more than the 7 given.
    EXPECT_THROW(srgbEncodedInterleaved8(picture(2, 1, 3), out, 7, 4), std::invalid_argument);  // rows too short
    EXPECT_THROW(srgbEncodedInterleaved8(picture(2, 1, 3), out, 8, 2), std::invalid_argument);
    EXPECT_THROW(srgbEncodedInterleaved8(picture(2, 1, 3), out, 8, 1), std::invalid_argument);
    // The empty image has to return before the null pointer or the zero row size matters; an
    // exception here would fail the test.
    srgbEncodedInterleaved8(Image(), nullptr, 0, 4);  // nothing to write
}

// RGBA bytes come from level thresholds rather than the curve: every value in 0...1 must get
// the curve's byte. Values 4096 floats apart across the range, and every float between two of
// them whose bytes differ, so each step from one level to the next is checked exactly.
TEST(Color, EncodedBytesEqualTheCurvesAtEveryLevelStep) {
    // Runs the values as a one-channel row through both routes and returns the expected bytes
    // first. The output is RGBA, so the byte for value k is at index 4 * k.
    auto twoPass = [](const std::vector<float>& values) {
        const Image image = imageFromRows({values}, 1);
        std::vector<std::uint8_t> expected(values.size() * 4), actual(values.size() * 4);
        srgbEncoded(image).toInterleaved8(expected.data(), values.size() * 4, 4);
        srgbEncodedInterleaved8(image, actual.data(), values.size() * 4, 4);
        return std::pair{expected, actual};
    };
    constexpr std::uint32_t kStride = 4096, kOne = 0x3f800000u;
    std::vector<float> coarse;
    // Non-negative floats sort in the same order as their bit patterns, so counting up the integer
    // visits them in ascending order. The pattern of 1.0 is a multiple of the stride, so 1.0
    // itself is included.
    for (std::uint32_t bits = 0; bits <= kOne; bits += kStride) coarse.push_back(std::bit_cast<float>(bits));
    const auto [coarseExpected, coarseActual] = twoPass(coarse);
    ASSERT_EQ(coarseActual, coarseExpected);
    std::vector<float> steps;
    // Looks for neighbouring coarse values with different bytes and collects the floats from one
    // to the other, both ends included, so the exact point of change is among them.
    for (std::size_t k = 1; k < coarse.size(); ++k)
        if (coarseExpected[4 * k] != coarseExpected[4 * (k - 1)])
            for (std::uint32_t bits = std::bit_cast<std::uint32_t>(coarse[k - 1]); bits <= std::bit_cast<std::uint32_t>(coarse[k]); ++bits)
                steps.push_back(std::bit_cast<float>(bits));
    // Going from byte 0 to 255 takes 255 changes, and each stretch found holds 4097 floats. A
    // smaller total would mean that two changes shared a stretch or that some were missed.
    ASSERT_GE(steps.size(), 255 * kStride);  // every level's step
    const auto [expected, actual] = twoPass(steps);
    for (std::size_t k = 0; k < steps.size(); ++k)
        ASSERT_EQ(actual[4 * k], expected[4 * k]) << "value " << steps[k];
}
