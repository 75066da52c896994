// The real service on a real portrait: what a user would see of the faces and the person mask.
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Statistics.hpp"
#include "platform/vision/DlibVisionService.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace quorvel {
namespace {

Image loadAstronaut() {
    std::ifstream in(QUORVEL_ASTRONAUT_PNG, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) ADD_FAILURE() << "cannot read astronaut.png at '" << QUORVEL_ASTRONAUT_PNG
                                     << "' (install python3-skimage: scripts/install-deps --test)";
    return bytes.empty() ? Image() : decodeImage(bytes);
}

class DlibVisionServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service = std::make_unique<DlibVisionService>();
        astronaut = loadAstronaut();
    }
    static void TearDownTestSuite() { service.reset(); }
    static inline std::unique_ptr<DlibVisionService> service;
    static inline Image astronaut;
};

bool inside(const Rect& r, const VisionPoint& p) {
    return p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY();
}

TEST_F(DlibVisionServiceTest, PortraitHasOneFaceWithBothEyesInsideItsBox) {
    ASSERT_FALSE(astronaut.isEmpty());
    // Placed away from the origin: results follow the input's extent.
    const Image placed = astronaut.placedAt(100, -40);
    const std::vector<VisionFace> faces = service->faces(placed);
    ASSERT_EQ(faces.size(), 1u);
    const VisionFace& face = faces[0];
    // The face is in the upper half (y up), between the flag and the shuttle model.
    EXPECT_GT(face.bounds.midY(), -40 + 512 * 0.5);
    EXPECT_GT(face.bounds.midX(), 100 + 512 * 0.3);
    EXPECT_LT(face.bounds.midX(), 100 + 512 * 0.6);
    EXPECT_GT(face.confidence, 0.8);
    EXPECT_LE(face.confidence, 1.0);
    EXPECT_GT(face.landmarkConfidence, 0.5);
    EXPECT_FALSE(face.yaw.has_value());
    EXPECT_FALSE(face.pitch.has_value());
    ASSERT_EQ(face.leftEye.size(), 6u);
    ASSERT_EQ(face.rightEye.size(), 6u);
    for (const VisionPoint& p : face.leftEye) EXPECT_TRUE(inside(face.bounds, p)) << p.x << "," << p.y;
    for (const VisionPoint& p : face.rightEye) EXPECT_TRUE(inside(face.bounds, p)) << p.x << "," << p.y;
    // Eyes sit in the upper half of the face box (a y-down mix-up would put them low), the
    // image's left eye left of the other.
    for (const VisionPoint& p : face.leftEye) EXPECT_GT(p.y, face.bounds.midY());
    EXPECT_LT(face.leftEye[0].x, face.rightEye[3].x);
}

TEST_F(DlibVisionServiceTest, PersonMaskCoversThePersonAndNotTheBackdrop) {
    ASSERT_FALSE(astronaut.isEmpty());
    for (MaskQuality quality : {MaskQuality::fast, MaskQuality::balanced, MaskQuality::accurate}) {
        SCOPED_TRACE(int(quality));
        const std::optional<Image> mask = service->personMask(astronaut, quality);
        ASSERT_TRUE(mask.has_value());
        EXPECT_EQ(mask->extent(), astronaut.extent());
        EXPECT_EQ(mask->channels(), 1);
        const double coverage = (*imaging::areaAverage(*mask))[0];
        EXPECT_GT(coverage, 0.04);
        EXPECT_LT(coverage, 0.92);
        // The plain backdrop between her hair and the shuttle model: columns 320-360, rows
        // 20-100 from the top (y up: 412-492).
        const double backdrop = (*imaging::areaAverage(*mask, Rect{320, 412, 40, 80}))[0];
        EXPECT_LE(backdrop, 0.1);
        // Her face and the left of the suit (columns 60-120, rows 260-320) are person.
        EXPECT_GT((*imaging::areaAverage(*mask, Rect{200, 360, 40, 40}))[0], 0.9);
        EXPECT_GT((*imaging::areaAverage(*mask, Rect{60, 192, 60, 60}))[0], 0.9);
    }
}

TEST_F(DlibVisionServiceTest, BlankImageHasNoFaceAndNoPerson) {
    const Image blank = Image::filled(Rect{0, 0, 640, 480}, 3, {0.5f, 0.5f, 0.5f, 1});
    EXPECT_TRUE(service->faces(blank).empty());
    EXPECT_FALSE(service->personMask(blank, MaskQuality::balanced).has_value());
    EXPECT_FALSE(service->foregroundMask(blank).has_value());
    EXPECT_TRUE(service->faces(Image()).empty());
}

TEST(DlibVisionServiceSetup, MissingModelIsAClearError) {
    try {
        DlibVisionService service("/nonexistent/shape_predictor_68_face_landmarks.dat");
        FAIL() << "expected VisionError";
    } catch (const VisionError& error) {
        EXPECT_NE(std::string(error.what()).find("libdlib-data"), std::string::npos) << error.what();
    }
}

TEST(DlibVisionServiceSetup, ConfidenceIsMonotonicWithinZeroToOne) {
    EXPECT_LT(DlibVisionService::faceConfidence(DlibVisionService::kDetectionThreshold), 0.3);
    EXPECT_GT(DlibVisionService::faceConfidence(1.0), 0.8);
    double previous = 0;
    for (double score = -1; score <= 4; score += 0.25) {
        const double c = DlibVisionService::faceConfidence(score);
        EXPECT_GT(c, previous);
        EXPECT_LT(c, 1.0);
        previous = c;
    }
}

// The eye outline's heights are recalibrated for the culling scorer's ratio: an open eye
// reads as open, a shut one (whose outline dlib never closes) as shut, never inverted.
TEST(DlibVisionServiceSetup, EyeOutlinesAreCalibratedAcrossTheirAxis) {
    // A tilted six-point eye 40 px wide whose height is `ratio` of its width.
    const auto eye = [](double ratio) {
        const double c = std::cos(0.3), s = std::sin(0.3), h = 20 * ratio;
        std::vector<VisionPoint> points;
        for (const auto& [x, y] : {std::pair{-20.0, 0.0}, {-7.0, h}, {7.0, h}, {20.0, 0.0}, {7.0, -h}, {-7.0, -h}})
            points.push_back({100 + c * x - s * y, 50 + s * x + c * y});
        return points;
    };
    const auto height = [](const std::vector<VisionPoint>& p) {
        // Across the axis through the corners (points 0 and 3).
        const double dx = p[3].x - p[0].x, dy = p[3].y - p[0].y, d = std::hypot(dx, dy);
        double low = 0, high = 0;
        for (const VisionPoint& q : p) {
            const double across = ((q.x - p[0].x) * -dy + (q.y - p[0].y) * dx) / d;
            low = std::min(low, across), high = std::max(high, across);
        }
        return (high - low) / d;
    };
    const struct {
        const char* label;
        double measured;
        double reported;
    } cases[] = {{"wide open", 0.36, 0.3625}, {"open", 0.31, 0.3}, {"shut", 0.11, 0.05}, {"flat", 0.05, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<VisionPoint> in = eye(c.measured), out = DlibVisionService::calibratedEye(in);
        ASSERT_EQ(out.size(), 6u);
        EXPECT_NEAR(height(out), c.reported, 1e-9);
        // The corners and the centre stay where they were.
        EXPECT_NEAR(out[0].x, in[0].x, 1e-9);
        EXPECT_NEAR(out[3].y, in[3].y, 1e-9);
        EXPECT_NEAR((out[1].x + out[5].x) / 2, (in[1].x + in[5].x) / 2, 1e-9);
    }
}

}  // namespace
}  // namespace quorvel
