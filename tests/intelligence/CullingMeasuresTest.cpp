// The culling scorer's measures on pictures and faces built in the test: eye openness, the
// sharpness region and the sharpness variance.
#include "intelligence/PhotoCullingScorer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using Scorer = PhotoCullingScorer;

// A linear grey picture whose pixel (column, row from the bottom) has value f(x, y).
Image greyPicture(int width, int height, const std::function<float(int, int)>& f) {
    ImageBuilder b(width, height, 3);
    for (int y = 0; y < height; ++y) {
        float* row = b.row(y);
        for (int x = 0; x < width; ++x) {
            const float v = f(x, y);
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        }
    }
    return std::move(b).build(0, 0);
}

Image flat(int width, int height) {
    return greyPicture(width, height, [](int, int) { return 0.18f; });
}

Image checkerboard(int width, int height, int cell) {
    return greyPicture(width, height, [cell](int x, int y) { return float(((x / cell) + (y / cell)) % 2); });
}

TEST(CullingMeasuresTest, EyeOpennessOfPointLists) {
    // Points in pixels of a 1000 x 1000 picture, given to the measure normalised to a box of
    // 0.1 x 0.1 (100 px): normalised value = pixels / 100.
    const Rect box{0.4, 0.4, 0.1, 0.1};
    auto normalised = [](std::vector<VisionPoint> px) {
        for (VisionPoint& p : px) p = {p.x / 100.0, p.y / 100.0};
        return px;
    };
    // Two corner at the ends of the axis, four at +-ratio x width / 2 across it.
    auto eye = [](double width, double ratio) {
        const double half = ratio * width / 2;
        return std::vector<VisionPoint>{{0, 0},           {width / 3, half},      {2 * width / 3, half},
                                        {width, 0},       {2 * width / 3, -half}, {width / 3, -half}};
    };
    // Two pairs 100.499 px apart: (0, 1) found first gives the axis (100, 10), whose offsets
    // span -1000/d ... 2300/d, so 3300 / d^2; the pair (2, 3) would give 2700 / d^2.
    const std::vector<VisionPoint> tie{{0, 0}, {100, 10}, {100, 0}, {0, 10}, {20, 25}, {50, 5}};

    struct Case {
        std::string label;
        std::vector<VisionPoint> pixels;
        std::optional<double> expected;
    };
    std::vector<VisionPoint> fivePoints = eye(40, 0.25);
    fivePoints.pop_back();
    const std::vector<Case> cases{
        {"six points, ratio 0.25", eye(40, 0.25), 0.25},
        {"closed eye", eye(40, 0.0), 0.0},
        {"five points", fivePoints, std::nullopt},
        {"farthest points 11 px apart", eye(11, 0.3), std::nullopt},
        {"farthest points 12 px apart", eye(12, 0.3), 0.3},
        {"equally far pairs: the first wins", tie, 3300.0 / 10100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<double> ratio = Scorer::eyeOpenness(normalised(c.pixels), box, 1000, 1000);
        ASSERT_EQ(ratio.has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_NEAR(*ratio, *c.expected, 1e-9);
        }
    }
}

TEST(CullingMeasuresTest, FacesAreNormalisedToThePictureAndTheirBox) {
    // The service saw a picture placed at (100, 50), 800 x 400.
    VisionFace face;
    face.bounds = Rect{300, 150, 200, 100};
    face.confidence = 0.9;
    face.landmarkConfidence = 0.85;
    face.yaw = 0.1;
    face.leftEye = {{300, 150}, {400, 200}};
    face.rightEye = {{500, 250}};
    const std::vector<CullingFace> faces = Scorer::normalisedFaces({face}, Rect{100, 50, 800, 400});
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].box, (Rect{0.25, 0.25, 0.25, 0.25}));
    EXPECT_EQ(faces[0].leftEye, (std::vector<VisionPoint>{{0, 0}, {0.5, 0.5}}));
    EXPECT_EQ(faces[0].rightEye, (std::vector<VisionPoint>{{1, 1}}));
    EXPECT_EQ(faces[0].confidence, 0.9);
    EXPECT_EQ(faces[0].landmarkConfidence, 0.85);
    EXPECT_EQ(faces[0].yaw, 0.1);
    EXPECT_FALSE(faces[0].pitch);
}

TEST(CullingMeasuresTest, SharpnessRegionIsTheLargestFaceCutToTheFrame) {
    const Rect frame{0, 0, 1600, 1200};
    auto face = [](Rect box) {
        CullingFace f;
        f.box = box;
        return f;
    };
    struct Case {
        std::string label;
        std::vector<CullingFace> faces;
        Rect expected;
        int workingSize;
    };
    const std::vector<Case> cases{
        {"no face: the whole frame", {}, frame, 512},
        {"the larger face, whatever its confidence",
         {face({0, 0, 0.1, 0.1}), face({0.5, 0.5, 0.25, 0.25})},
         {800, 600, 400, 300},
         256},
        {"equal areas: the earlier face", {face({0, 0, 0.2, 0.1}), face({0.5, 0.5, 0.1, 0.2})}, {0, 0, 320, 120}, 256},
        {"a box beyond the frame is intersected", {face({0.8, 0.6, 0.4, 0.6})}, {1280, 720, 320, 480}, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Scorer::SharpnessRegion region = Scorer::sharpnessRegion(c.faces, frame);
        EXPECT_NEAR(region.rect.x, c.expected.x, 1e-9);
        EXPECT_NEAR(region.rect.y, c.expected.y, 1e-9);
        EXPECT_NEAR(region.rect.width, c.expected.width, 1e-9);
        EXPECT_NEAR(region.rect.height, c.expected.height, 1e-9);
        EXPECT_EQ(region.workingSize, c.workingSize);
    }
}

TEST(CullingMeasuresTest, SharpnessOfPictures) {
    // One bright pixel in a black 64 x 64 picture, measured at its own size (no scaling):
    // the Laplacian is -4 x 255 there and 255 at its four neighbours, over 62 x 62 interior
    // pixels, so the mean is 0 and the variance (1020^2 + 4 x 255^2) / 3844.
    const Image impulse = greyPicture(64, 64, [](int x, int y) { return x == 10 && y == 20 ? 1.0f : 0.0f; });
    Image withNaN = greyPicture(600, 400, [](int x, int y) {
        return x > 200 && x < 400 && y > 100 && y < 300 ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
    });

    struct Case {
        std::string label;
        Image picture;
        int workingSize;
        std::optional<double> expected;  // exact value, or the limits below
        double above = -1;
        double below = std::numeric_limits<double>::infinity();
    };
    const std::vector<Case> cases{
        {"uniform grey 512 px", flat(512, 384), 512, 0.0},
        {"uniform grey 1600 px, scaled", flat(1600, 1200), 512, 0.0},
        {"hand-computed impulse", impulse, 64, (1020.0 * 1020.0 + 4 * 255.0 * 255.0) / 3844.0},
        // Detail finer than the working grid is filtered, not folded back as false detail.
        {"1-px checkerboard at 1600 px", checkerboard(1600, 1200, 1), 512, std::nullopt, -1, 20},
        {"16-px checkerboard at 1600 px", checkerboard(1600, 1200, 16), 512, std::nullopt, 1000},
        {"longer side 511", flat(511, 400), 512, std::nullopt},
        {"shorter side 63", flat(1600, 63), 512, std::nullopt},
        {"shorter side 64", flat(1600, 64), 512, 0.0},
        {"face region under 256 px", checkerboard(200, 200, 16), 256, std::nullopt},
        {"non-finite pixels", withNaN, 512, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<double> s = Scorer::sharpness(c.picture, c.workingSize);
        const bool bounded = c.above >= 0 || std::isfinite(c.below);
        ASSERT_EQ(s.has_value(), c.expected.has_value() || bounded);
        if (c.expected) {
            EXPECT_NEAR(*s, *c.expected, 1e-4 * std::max(1.0, *c.expected));
        }
        if (bounded) {
            EXPECT_GT(*s, c.above);
            EXPECT_LT(*s, c.below);
        }
    }
}

TEST(CullingMeasuresTest, SharpnessIgnoresWhereTheRegionIsPlaced) {
    const Image picture = checkerboard(700, 300, 8);
    const std::optional<double> atOrigin = Scorer::sharpness(picture, 256);
    ASSERT_TRUE(atOrigin);
    EXPECT_GT(*atOrigin, 0);
    EXPECT_EQ(Scorer::sharpness(picture.placedAt(-333.5, 1200), 256), atOrigin);
}

}  // namespace
}  // namespace quorvel
