// The culling scorer on real files: the decode paths, scripted faces through the whole call,
// the real face detector on a portrait, bad input and cancellation.
#include "intelligence/PhotoCullingScorer.hpp"

#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using Scorer = PhotoCullingScorer;
using testing::TempFolder;

// The value f gives for a pixel goes into red, green and blue alike, so the picture has no colour
// and a test controls its brightness pattern alone. Row y counts upwards from the bottom edge, and
// build(0, 0) puts the lower left corner at the origin, so the tests can write regions straight in
// pixel coordinates.
Image greyPicture(int width, int height, const std::function<float(int, int)>& f) {
    ImageBuilder b(width, height, 3);
    for (int y = 0; y < height; ++y) {
        float* row = b.row(y);
        for (int x = 0; x < width; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = f(x, y);
    }
    return std::move(b).build(0, 0);
}

// The stream closes when the function returns, which flushes the bytes, so the path can go to the
// scorer at once. An empty vector still creates a file of zero length, which the empty-file case
// in UndecodableOriginalsFail relies on.
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Encoding is lossy even at 0.95, so a pattern comes back slightly changed. The tests therefore
// bound the sharpness of patterns and ask for exact values only on flat pictures or against a
// measurement of the same decoded file.
std::filesystem::path writeJpeg(const TempFolder& folder, const std::string& name, const Image& picture) {
    const std::filesystem::path path = folder / name;
    writeBytes(path, encodeJPEG(picture, 0.95));
    return path;
}

// With one value everywhere there is no detail to find, so a sharpness of exactly 0 means
// "measured and flat". An absent sharpness means "not measured", and the tests keep the two apart.
Image flat(int width, int height) {
    return greyPicture(width, height, [](int, int) { return 0.18f; });
}

// A service that hands back the scripted faces, keeps the picture it was given and can run
// an action while it works.
class ScriptedVision final : public VisionService {
public:
    FakeVisionService fake;
    // Runs after the picture is stored and before the fake answers, outside the lock.
    // CancellationAtEachCheck uses it to request a stop while the face request is still under way.
    std::function<void()> during;
    bool fail = false;
    mutable std::mutex mutex;
    // A copy of the latest picture passed to faces(), taken before a scripted failure can throw.
    // Tests read it after score() has returned, to see what size and which way up the decoded
    // picture was. It is mutable because faces() is const.
    mutable Image seen;

    std::vector<VisionFace> faces(const Image& image) const override {
        {
            std::lock_guard lock(mutex);
            seen = image;
        }
        if (during) during();
        // Thrown before the fake is asked, so a failed request leaves the fake's own counter
        // untouched.
        if (fail) throw VisionError("the face model could not be loaded");
        return fake.faces(image);
    }
    std::optional<Image> personMask(const Image& image, MaskQuality quality) const override {
        return fake.personMask(image, quality);
    }
    std::optional<Image> foregroundMask(const Image& image) const override { return fake.foregroundMask(image); }
};

// Six eye points, in pixels of the decoded picture from the eye's left corner: two at the ends
// of a `width` px axis, four at +-ratio x width / 2 across it.
std::vector<VisionPoint> eyePixels(double width, double ratio, std::size_t count = 6) {
    const double half = ratio * width / 2;
    std::vector<VisionPoint> points{{0, 0},           {width / 3, half},      {2 * width / 3, half},
                                    {width, 0},       {2 * width / 3, -half}, {width / 3, -half}};
    points.resize(count);
    return points;
}

// A face scripted for the fake in unit coordinates of a W x H picture; sizes in pixels.
struct FaceSpec {
    double x = 400, y = 300, width = 320, height = 320;
    double confidence = 0.9, landmarkConfidence = 0.9;
    std::optional<double> yaw, pitch;
    std::vector<VisionPoint> leftEye = eyePixels(40, 0.35), rightEye = eyePixels(40, 0.35);
};

// x is divided by the width and y by the height, so unit coordinates distort shapes on a frame
// that is not square. On 1600 x 1200 an eye of 40 x 14 px becomes 0.025 x 0.01167, a ratio of
// 0.467 instead of 0.35. The expected values below hold only if the scorer turns the points back
// into pixels first.
VisionFace unitFace(const FaceSpec& s, double W, double H) {
    VisionFace f;
    f.bounds = Rect{s.x / W, s.y / H, s.width / W, s.height / H};
    f.confidence = s.confidence;
    f.landmarkConfidence = s.landmarkConfidence;
    f.yaw = s.yaw;
    f.pitch = s.pitch;
    // An eye starts at the face's x plus ex, at 0.6 of the face's height. For the default face the
    // left eye begins at 400 + 64 = 464 and the right one at 400 + 192 = 592, both at y = 300 +
    // 192 = 492. An empty input gives an empty eye, which stands for one that was not located.
    auto place = [&](const std::vector<VisionPoint>& eye, double ex) {
        std::vector<VisionPoint> out;
        for (const VisionPoint& p : eye) out.push_back({(s.x + ex + p.x) / W, (s.y + 0.6 * s.height + p.y) / H});
        return out;
    };
    f.leftEye = place(s.leftEye, 0.2 * s.width);
    f.rightEye = place(s.rightEye, 0.6 * s.width);
    return f;
}

// GoogleTest builds a new fixture for each test, so scripted faces, flags and counters do not
// carry over between tests. Within a test the scorer shares `vision` with the fixture, so changes
// to the script made after the scorer was built still reach it.
class PhotoCullingScorerTest : public ::testing::Test {
protected:
    std::shared_ptr<ScriptedVision> vision = std::make_shared<ScriptedVision>();
    std::shared_ptr<RawDecoder> raw = makeLibRawDecoder();
    TempFolder folder;
};

TEST_F(PhotoCullingScorerTest, InjectedFacesGiveTheLeastOpenQualifyingFace) {
    // A flat 1600 x 1200 frame; the faces come from the script.
    const auto path = writeJpeg(folder, "frame.jpg", flat(1600, 1200));
    Scorer scorer(vision, raw);
    FaceSpec open;
    // Copies the open face, applies one change and returns the copy, so the cases cannot affect
    // each other.
    auto with = [&open](const std::function<void(FaceSpec&)>& change) {
        FaceSpec s = open;
        change(s);
        return s;
    };
    struct Case {
        std::string label;
        std::vector<FaceSpec> faces;
        std::optional<double> expected;
    };
    // The expected values follow min(1, ratio / 0.3): 0.35 gives 1.0, 0.28 gives 0.933 and 0.06
    // gives 0.2. Within a face the more open eye counts, so a wink is not a blink; between faces
    // the least open one counts. The width case uses 100.01 rather than 100, so that the trip
    // through unit coordinates cannot round it below the limit. As a float, 0.8 is about
    // 0.80000001, slightly above the double, and the first confidence case makes sure such a face
    // still passes.
    const std::vector<Case> cases{
        {"no face", {}, std::nullopt},
        {"an open face", {open}, 1.0},
        {"confidence 0.8 in single precision", {with([](FaceSpec& s) { s.confidence = 0.8; })}, 1.0},
        {"confidence 0.7", {with([](FaceSpec& s) { s.confidence = 0.7; })}, std::nullopt},
        {"90 px wide", {with([](FaceSpec& s) { s.width = 90; })}, std::nullopt},
        {"100 px wide", {with([](FaceSpec& s) { s.width = 100.01; })}, 1.0},
        {"yaw 0.6", {with([](FaceSpec& s) { s.yaw = 0.6; })}, std::nullopt},
        {"yaw -0.3", {with([](FaceSpec& s) { s.yaw = -0.3; })}, 1.0},
        {"pitch -0.45", {with([](FaceSpec& s) { s.pitch = -0.45; })}, std::nullopt},
        {"landmark confidence 0.7", {with([](FaceSpec& s) { s.landmarkConfidence = 0.7; })}, std::nullopt},
        {"an eye of 5 points", {with([](FaceSpec& s) { s.leftEye = eyePixels(40, 0.35, 5); })}, std::nullopt},
        {"an eye 11 px wide", {with([](FaceSpec& s) { s.rightEye = eyePixels(11, 0.35); })}, std::nullopt},
        {"one eye not located", {with([](FaceSpec& s) { s.rightEye.clear(); })}, std::nullopt},
        {"a wink: 0.05 and 0.28",
         {with([](FaceSpec& s) {
             s.leftEye = eyePixels(40, 0.05);
             s.rightEye = eyePixels(40, 0.28);
         })},
         0.28 / 0.3},
        {"two faces, 1.0 and 0.2",
         {open, with([](FaceSpec& s) {
              s.x = 1000;
              s.leftEye = s.rightEye = eyePixels(50, 0.06);
          })},
         0.2},
        {"a face that does not qualify does not count",
         {with([](FaceSpec& s) {
              s.confidence = 0.5;
              s.leftEye = s.rightEye = eyePixels(50, 0.03);
          }),
          with([](FaceSpec& s) { s.x = 1000; })},
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The scorer and its service live across the cases, so the previous case's faces have to
        // go first.
        vision->fake.unitFaces.clear();
        for (const FaceSpec& s : c.faces) vision->fake.unitFaces.push_back(unitFace(s, 1600, 1200));
        const PhotoCullingScore score = scorer.score(path);
        // Has to be fatal: the next step dereferences the score, which is undefined if the scorer
        // gave none.
        ASSERT_EQ(score.eyesOpen.has_value(), c.expected.has_value());
        if (c.expected) {
            // The tolerance covers the rounding of pixels divided by the frame's size and
            // multiplied back.
            EXPECT_NEAR(*score.eyesOpen, *c.expected, 1e-6);
        }
        // Any face sets the sharpness region: 320 px and more here, flat, so 0.
        EXPECT_EQ(score.sharpness, std::optional<double>(0.0));
        // This scorer was built without an aesthetics function, so that measure stays absent
        // whatever the faces are.
        EXPECT_FALSE(score.aesthetics);
    }
}

TEST_F(PhotoCullingScorerTest, SharpnessOfFramesAndFaceRegions) {
    Scorer scorer(vision, raw);
    // Upper half a 16-px checkerboard, lower half flat grey (y up: rows 600 and above).
    const auto halves = writeJpeg(folder, "halves.jpg", greyPicture(1600, 1200, [](int x, int y) {
                                      return y >= 600 ? float(((x / 16) + (y / 16)) % 2) : 0.5f;
                                  }));
    // Neighbouring pixels alternate between black and white, the finest pattern the picture can
    // hold. It must score under 20 while the 16-px checks score above 100, so pixel-level
    // alternation is not taken for sharp detail.
    const auto fine = writeJpeg(folder, "fine.jpg", greyPicture(1600, 1200, [](int x, int y) {
                                    return float((x + y) % 2);
                                }));
    struct Case {
        std::string label;
        std::filesystem::path file;
        std::vector<VisionFace> unitFaces;
        // A case states its expectation in one of three ways: an exact value, a bound through
        // `above` or `below`, or neither, which means that no sharpness may be reported. The
        // defaults -1 and infinity stand for "no bound".
        std::optional<double> exactly;
        double above = -1;
        double below = std::numeric_limits<double>::infinity();
    };
    auto faceAt = [](Rect unit) {
        VisionFace f;
        f.bounds = unit;
        f.confidence = 0.9;
        return f;
    };
    // Regions are unit rectangles with y up, so {0, 0.5, 1, 0.5} covers rows 600 to 1199, the
    // checkerboard. The distant face is 0.1 x 1600 = 160 px by 120 px, too small to measure. A
    // face that is too small, outside the frame or not a number gives no sharpness at all; the
    // scorer does not fall back to the whole frame, which would give a value here.
    const std::vector<Case> cases{
        {"uniform grey 600 x 400, no face", writeJpeg(folder, "grey600.jpg", flat(600, 400)), {}, 0.0},
        {"uniform grey 500 x 300, no face", writeJpeg(folder, "grey500.jpg", flat(500, 300)), {}, std::nullopt},
        {"1-px checkerboard, no face", fine, {}, std::nullopt, -1, 20},
        {"face over the upper half", halves, {faceAt({0, 0.5, 1, 0.5})}, std::nullopt, 100},
        {"face over the lower half", halves, {faceAt({0, 0, 1, 0.5})}, 0.0},
        {"a distant face under 256 px", halves, {faceAt({0.4, 0.7, 0.1, 0.1})}, std::nullopt},
        {"a face box outside the frame", halves, {faceAt({1.5, 0.2, 0.5, 0.5})}, std::nullopt},
        {"a face box that is not a number", halves, {faceAt({std::nan(""), 0.2, 0.5, 0.5})}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        vision->fake.unitFaces = c.unitFaces;
        const PhotoCullingScore score = scorer.score(c.file);
        // These faces carry no eye points, so a face can set the sharpness region without giving
        // an eye score.
        EXPECT_FALSE(score.eyesOpen);
        // Tells a bounded case from an absent one. The 1-px checkerboard has above = -1 and below
        // = 20, so it counts as bounded and a score of 0 would pass.
        const bool bounded = c.above >= 0 || std::isfinite(c.below);
        ASSERT_EQ(score.sharpness.has_value(), c.exactly.has_value() || bounded);
        if (c.exactly) {
            EXPECT_EQ(*score.sharpness, *c.exactly);
        }
        if (bounded) {
            EXPECT_GT(*score.sharpness, c.above);
            EXPECT_LT(*score.sharpness, c.below);
        }
    }
}

TEST_F(PhotoCullingScorerTest, FaceBeyondTheFrameIsMeasuredWhereItOverlaps) {
    const auto path = writeJpeg(folder, "checker.jpg", greyPicture(1600, 1200, [](int x, int y) {
                                    return x >= 1280 ? float(((x / 8) + (y / 8)) % 2) : 0.5f;
                                }));
    VisionFace face;
    // In pixels the box runs from 1280 to 1920 across and from 720 to 1440 up, past the right and
    // top edges of the 1600 x 1200 frame. What remains inside is 320 x 480 px, still over the 256
    // px minimum. The 8-px checks start at x = 1280, so that part holds nothing but pattern.
    face.bounds = Rect{0.8, 0.6, 0.4, 0.6};
    face.confidence = 0.9;
    vision->fake.unitFaces = {face};
    const PhotoCullingScore score = Scorer(vision, raw).score(path);
    const Image decoded = Scorer::decodeOriginal(path, *raw);
    // The expected value comes from the same decode and the same measure on a region worked out by
    // hand. That isolates the clipping of the face box and allows an exact comparison, with no
    // figure tied to the JPEG codec.
    const std::optional<double> expected = Scorer::sharpness(imaging::crop(decoded, Rect{1280, 720, 320, 480}), 256);
    ASSERT_TRUE(expected);
    // Without this, two flat regions would agree at 0 and the comparison below would prove
    // nothing.
    EXPECT_GT(*expected, 0);
    EXPECT_EQ(score.sharpness, expected);
}

TEST(PhotoCullingDecodeTest, DecoderVersionChoice) {
    struct Case {
        std::string label;
        std::vector<std::string> supported;
        ImageType type;
        std::optional<std::string> expected;
    };
    // No value means that the decoder keeps its default version. Version 8 is chosen under three
    // conditions together: the file is RAW but not DNG, the newest version is 9, and 8 is on
    // offer. The row with "10" matters because compared as text "10" sorts before "9", which would
    // make 9 look like the newest.
    const std::vector<Case> cases{
        {"RAW, newest 9", {"8", "9"}, ImageType::rawImage, "8"},
        {"DNG keeps the default", {"8", "9"}, ImageType::dng, std::nullopt},
        {"RAW, no 8 offered", {"7", "9"}, ImageType::rawImage, std::nullopt},
        {"RAW, newest is not 9", {"8", "9", "10"}, ImageType::rawImage, std::nullopt},
        {"RAW, no versions", {}, ImageType::rawImage, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Scorer::decoderVersion(c.supported, c.type), c.expected);
    }
}

TEST(PhotoCullingDecodeTest, JpegScaleKeepsTheLongSideAtLeast1600) {
    struct Case {
        ImageType type;
        int width, height;
        int expected;
    };
    // The denominator is the largest step that leaves the long side at 1600 or more after rounding
    // up. For 6000, a half is 3000 but a quarter is 1500, so 2 is right; 12800 / 8 is exactly
    // 1600, so 8 is allowed. At 3198 a half is 1599, one short, so the picture is decoded in full.
    // The short side plays no part, and a PNG is not scaled this way.
    const std::vector<Case> cases{
        {ImageType::jpeg, 6000, 4000, 2}, {ImageType::jpeg, 4000, 6000, 2}, {ImageType::jpeg, 3200, 2000, 2},
        {ImageType::jpeg, 3199, 2000, 2},  // 1599.5 rounds up to 1600
        {ImageType::jpeg, 3198, 2000, 1}, {ImageType::jpeg, 12800, 100, 8}, {ImageType::jpeg, 1200, 800, 1},
        {ImageType::png, 6000, 4000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(imageTypeName(c.type)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(Scorer::jpegScaleDenominator(c.type, c.width, c.height), c.expected);
    }
}

TEST_F(PhotoCullingScorerTest, LargeJpegDecodesTo1600) {
    const auto path = folder / "large.jpg";
    // Two reductions meet here. The JPEG scale of 2 gives 3000 x 2000, and the resize to a long
    // side of 1600 gives a height of 2000 x 1600 / 3000 = 1066.7, which rounds to 1067.
    writeBytes(path, testing::makeJpeg(testing::testPattern(6000, 4000), 85));
    const Image decoded = Scorer::decodeOriginal(path, *raw);
    EXPECT_EQ(decoded.width(), 1600);
    EXPECT_EQ(decoded.height(), 1067);
    EXPECT_EQ(decoded.channels(), 3);
    EXPECT_EQ(decoded.extent().x, 0);
    EXPECT_EQ(decoded.extent().y, 0);
}

TEST_F(PhotoCullingScorerTest, OrientedJpegReachesTheFaceServiceUpright) {
    // Orientation 6: stored 640 x 480, upright 480 x 640. The pattern's blue-biased top-left
    // quadrant is the top-right one once turned.
    testing::JpegOptions options(640, 480, 95);
    options.exif = testing::ExifFields{};
    options.exif->orientation = 6;
    const auto path = folder / "turned.jpg";
    writeBytes(path, testing::makeJpeg(options));
    // The score itself is ignored; the call is made for the picture it hands to the vision
    // service.
    Scorer(vision, raw).score(path);
    const Image seen = vision->seen;
    ASSERT_EQ(seen.width(), 480);
    ASSERT_EQ(seen.height(), 640);
    // Rows count from the bottom, so height - 40 = 600 lies near the top edge. Channel 2 is blue,
    // and the margin of 0.05 keeps JPEG noise from deciding the comparison between the right and
    // left samples.
    const int top = seen.height() - 40;
    EXPECT_GT(seen.at(seen.width() - 40, top, 2), seen.at(40, top, 2) + 0.05f);
}

TEST_F(PhotoCullingScorerTest, DngTakesTheRawPathWithTheDefaultVersion) {
    // The real decoder on a generated DNG.
    const auto dng = folder / "photo.dng";
    writeBytes(dng, testing::makeDng({}));
    const PhotoCullingScore score = Scorer(vision, raw).score(dng);
    EXPECT_FALSE(score.sharpness);  // 128 px: too small to measure
    EXPECT_EQ(vision->seen.width(), 128);
    EXPECT_EQ(vision->seen.height(), 96);

    // The settings of the decode, through a recording decoder whose filters start at their
    // default (newest) version, "9".
    struct Row {
        std::string label;
        std::string name;
        std::vector<std::uint8_t> bytes;
        PixelSize native;
        std::string version;
        double scaleFactor;
        PixelSize decoded;
    };
    // Half size is used when it still leaves 1600 px: 4000 / 2 = 2000 does, 3100 / 2 = 1550 does
    // not. In each row the result is then brought to a long side of 1600, so 3100 x 2000 becomes
    // 1600 x 1032. The sizes come from the fake decoder, so the files can stay small. The last row
    // holds TIFF bytes under a RAW name and must still reach the RAW decoder, with version 8.
    const std::vector<Row> rows{
        {"DNG", "a.dng", testing::makeDng({}), {4000, 3000}, "9", 0.5, {1600, 1200}},
        {"DNG, half is below 1600", "b.dng", testing::makeDng({}), {3100, 2000}, "9", 1.0, {1600, 1032}},
        {"other RAW", "c.nef", testing::makeTiff(64, 48), {4000, 3000}, "8", 0.5, {1600, 1200}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A new decoder per row starts the decode count at 0, and a count of 1 shows that its last
        // settings belong to this row.
        auto fakeRaw = std::make_shared<testing::FakeRawDecoder>();
        fakeRaw->nativeSize = row.native;
        writeBytes(folder / row.name, row.bytes);
        const Image decoded = Scorer::decodeOriginal(folder / row.name, *fakeRaw);
        ASSERT_EQ(fakeRaw->state->decodes, 1);
        const RawSettings& s = *fakeRaw->state->lastSettings;
        EXPECT_EQ(s.decoderVersion, row.version);
        EXPECT_EQ(s.scaleFactor, row.scaleFactor);
        // With these three amounts at 0 the decoder adds no sharpening or detail of its own, which
        // would otherwise be measured as sharpness of the photo.
        EXPECT_EQ(s.sharpnessAmount, 0);
        EXPECT_EQ(s.detailAmount, 0);
        EXPECT_EQ(s.extendedDynamicRangeAmount, 0);
        EXPECT_EQ(decoded.width(), row.decoded.width);
        EXPECT_EQ(decoded.height(), row.decoded.height);
    }
}

TEST_F(PhotoCullingScorerTest, UndecodableOriginalsFail) {
    const std::vector<std::uint8_t> jpeg = encodeJPEG(flat(800, 600), 0.9);
    const std::vector<std::uint8_t> dng = testing::makeDng({});
    struct Case {
        std::string label;
        std::string name;
        std::optional<std::vector<std::uint8_t>> bytes;  // none: no file
    };
    // Whatever the cause, the caller sees one kind of error with one fixed message. The JPEG cut
    // in half is the subtle case: its header is complete and gives a valid size, so the damage
    // shows only while the pixels are decoded.
    const std::vector<Case> cases{
        {"missing file", "missing.jpg", std::nullopt},
        {"empty file", "empty.jpg", std::vector<std::uint8_t>{}},
        {"text named photo.jpg", "photo.jpg", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"JPEG cut inside its scan", "cut.jpg", std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2))},
        {"DNG cut inside its header", "cut.dng", std::vector<std::uint8_t>(dng.begin(), dng.begin() + 40)},
    };
    Scorer scorer(vision, raw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.bytes) writeBytes(folder / c.name, *c.bytes);
        try {
            scorer.score(folder / c.name);
            // Reached if score() returns normally, which would otherwise let the case pass without
            // a single check.
            ADD_FAILURE() << "scored";
        } catch (const Scorer::ScoringError& error) {
            EXPECT_EQ(error.kind(), Scorer::ScoringError::Kind::unreadable);
            EXPECT_STREQ(error.what(), "The original could not be decoded for culling.");
        }
    }
    // Counted over all five cases: a failed decode ends the call before the face request.
    EXPECT_EQ(vision->fake.faceCalls.load(), 0);
}

TEST_F(PhotoCullingScorerTest, CancellationAtEachCheck) {
    const auto path = writeJpeg(folder, "grey.jpg", flat(600, 400));
    struct Case {
        std::string label;
        bool before = false, duringFaces = false, duringAesthetics = false;
        int faceCalls;
    };
    const std::vector<Case> cases{
        {"cancelled before the call: stops after decoding", true, false, false, 0},
        {"cancelled during the face request", false, true, false, 1},
        {"cancelled during the aesthetics request", false, false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A service of its own for each case keeps the face count starting at 0 and leaves no
        // action behind that refers to an earlier stop source.
        auto service = std::make_shared<ScriptedVision>();
        std::stop_source source;
        if (c.before) source.request_stop();
        if (c.duringFaces) service->during = [&source] { source.request_stop(); };
        // The aesthetics request returns a usable 0.5 even when it has just asked for the stop.
        // The call must still throw, so the token is checked again after this last request and the
        // finished result is dropped.
        Scorer scorer(service, raw, [&](const Image&) -> std::optional<double> {
            if (c.duringAesthetics) source.request_stop();
            return 0.5;
        });
        EXPECT_THROW(scorer.score(path, source.get_token()), TaskCancelled);
        EXPECT_EQ(service->fake.faceCalls.load(), c.faceCalls);
    }
}

TEST_F(PhotoCullingScorerTest, FailuresOfTheRequests) {
    const auto path = writeJpeg(folder, "grey.jpg", flat(600, 400));
    // The face request's own error ends the call.
    vision->fail = true;
    // The error keeps its own type and is not turned into a ScoringError, so callers can tell a
    // broken vision service from an unreadable photo.
    EXPECT_THROW(Scorer(vision, raw).score(path), VisionError);
    // The cases below share this service and would all throw if the flag stayed set.
    vision->fail = false;

    // The aesthetics request's failure or a non-finite score leaves only that measure absent.
    struct Case {
        std::string label;
        PhotoCullingScorer::Aesthetics aesthetics;
        std::optional<double> expected;
    };
    // An empty function means there is no model. A valid score passes through unchanged, while
    // NaN, infinity and an exception all come out as an absent value. The sharpness check in the
    // loop shows that the other measures survive each of these.
    const std::vector<Case> cases{
        {"no model", {}, std::nullopt},
        {"a score", [](const Image&) { return std::optional<double>(0.42); }, 0.42},
        {"no result", [](const Image&) { return std::optional<double>(); }, std::nullopt},
        {"not a number", [](const Image&) { return std::optional<double>(std::nan("")); }, std::nullopt},
        {"infinite", [](const Image&) { return std::optional<double>(HUGE_VAL); }, std::nullopt},
        {"the request fails",
         [](const Image&) -> std::optional<double> { throw std::runtime_error("model failed"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const PhotoCullingScore score = Scorer(vision, raw, c.aesthetics).score(path);
        EXPECT_EQ(score.aesthetics, c.expected);
        EXPECT_EQ(score.sharpness, std::optional<double>(0.0));
    }
}

// The real detector on a public-domain portrait, enlarged to 1600 px and saved as a JPEG.
TEST_F(PhotoCullingScorerTest, RealServiceOnAPortrait) {
    std::ifstream in(QUORVEL_ASTRONAUT_PNG, std::ios::binary);
    const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that cannot be opened reads as an empty vector, so this check reports the path and
    // the remedy instead of a puzzling decode error.
    ASSERT_FALSE(png.empty()) << "cannot read astronaut.png at '" << QUORVEL_ASTRONAUT_PNG
                              << "' (install python3-skimage: scripts/install-deps --test)";
    const Image astronaut = decodeImage(png);
    // The enlargement gives the detected face enough pixels: below 100 px wide it would not count
    // for the eyes, and below 256 px it would have no sharpness.
    const Image enlarged = imaging::resize(astronaut, 1600, 1600, imaging::ScaleQuality::lanczos);
    const auto portrait = writeJpeg(folder, "astronaut.jpg", enlarged);
    const auto blank = writeJpeg(folder, "blank.jpg", flat(1600, 1200));

    Scorer scorer(std::make_shared<DlibVisionService>(), raw);
    const PhotoCullingScore score = scorer.score(portrait);
    ASSERT_TRUE(score.eyesOpen);
    // Ranges are used because the result depends on where the real detector puts its landmarks.
    // The lower bound separates open eyes from closed ones, and 1.0 is the most the score can
    // reach.
    EXPECT_GE(*score.eyesOpen, 0.35);
    EXPECT_LE(*score.eyesOpen, 1.0);
    ASSERT_TRUE(score.sharpness);
    EXPECT_GT(*score.sharpness, 0);
    EXPECT_FALSE(score.aesthetics);

    // The control case: with no face to find there is no eye score, and the sharpness comes from
    // the whole flat frame.
    const PhotoCullingScore none = scorer.score(blank);
    EXPECT_FALSE(none.eyesOpen);
    EXPECT_EQ(none.sharpness, std::optional<double>(0.0));
}

}  // namespace
}  // namespace quorvel
