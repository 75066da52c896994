// The analysis of whole photos: thumbnails from generated files, the vision step with a
// failing service, and the real detector on a portrait.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <png.h>

#include "catalog/UneditedRecipe.hpp"
#include "intelligence/SmartImport.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/llm/ScriptedLanguageModel.hpp"
#include "platform/llm/UnavailableLanguageModel.hpp"
#include "platform/vision/DlibVisionService.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "support/FakeRawDecoder.hpp"
#include "support/TestImages.hpp"

namespace quorvel {
namespace {

namespace SI = SmartImport;
using testing::Bytes;

// The identifier is new on each call while the date is fixed, so what the tests vary is the text,
// whose keywords steer the choice of preset.
TripContext trip(std::string name, std::string notes = "") {
    return {Uuid::random(), std::move(name), std::move(notes), Date(760000000)};
}

// A vision service whose calls throw as scripted, call by call; past the script they answer
// like the fake below it.
class FailingVisionService final : public VisionService {
public:
    // Entry n decides whether call n throws. {true} fails the first call and lets the retry
    // through, while {true, true} fails both. Calls beyond the end of the list do not throw.
    std::vector<bool> maskThrows;  // per call of personMask, in order
    std::vector<bool> faceThrows;  // per call of faces
    FakeVisionService answers;
    std::optional<Image> maskOverride;  // answered instead of the fake's mask
    // The counters are mutable because the service's methods are const, and atomic so that calls
    // from several threads each get their own number. They also count the calls that throw, which
    // is how the tests see retries.
    mutable std::atomic<int> maskCalls{0};
    mutable std::atomic<int> faceCalls{0};

    std::vector<VisionFace> faces(const Image& image) const override {
        const auto call = std::size_t(faceCalls++);
        if (call < faceThrows.size() && faceThrows[call]) throw VisionError("face detector failed");
        return answers.faces(image);
    }
    std::optional<Image> personMask(const Image& image, MaskQuality quality) const override {
        // The increment returns the old value, so the first call has index 0 and matches the first
        // entry of the script. A scripted failure comes before the override, and the override
        // comes before the fake's mask.
        const auto call = std::size_t(maskCalls++);
        if (call < maskThrows.size() && maskThrows[call]) throw VisionError("segmenter failed");
        if (maskOverride) return maskOverride;
        return answers.personMask(image, quality);
    }
    std::optional<Image> foregroundMask(const Image&) const override { return std::nullopt; }
};

// A centred box with a fifth of the frame on each side and no eye points. The tests vary its
// confidence, the property that decides whether it counts as a person.
VisionFace unitFace(double confidence) {
    VisionFace face;
    face.bounds = {0.4, 0.4, 0.2, 0.2};
    face.confidence = confidence;
    return face;
}

SharedBytes shared(Bytes bytes) { return shareBytes(std::move(bytes)); }

// A PNG whose left half is opaque white and right half white at the given alpha.
Bytes pngWithAlpha(int width, int height, std::uint8_t alpha) {
    // Everything starts at 255, opaque white; the loop then changes just the fourth byte of the
    // pixels in the right half. The colour there stays 255 because PNG stores it without
    // multiplying it by the alpha.
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4 + 3] = alpha;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = std::uint32_t(width);
    image.height = std::uint32_t(height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes nothing and reports the size needed, and the second call
    // fills a buffer of that size. The zero stride means tightly packed rows. A failure in either
    // call returns an empty result, which the caller must check for.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) return {};
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    // The second call may set `size` to the bytes it really wrote, so the buffer is trimmed to
    // that.
    out.resize(size);
    return out;
}

TEST(SmartImportThumbnail, TakesALargePreviewElseDecodesAndScalesTo512) {
    testing::ExifFields rotated;
    rotated.orientation = 6;
    rotated.thumbnail = true;  // 32 x 24: far too small to use
    testing::JpegOptions turned(1600, 1200, 90);
    turned.exif = rotated;
    testing::DngOptions withPreview;
    withPreview.width = 2048;
    withPreview.height = 1536;
    withPreview.preview = true;  // 512 x 384
    testing::DngOptions smallPreview = withPreview;
    smallPreview.width = 1600;
    smallPreview.height = 1200;  // a 400-px preview: decoded instead

    struct Row {
        const char* label;
        Bytes bytes;
        int width;
        int height;
        int rawDecodes;
        PixelSize native;  // what the fake RAW decoder reports
    };
    // The long side becomes 512, but a smaller picture is not enlarged: 200 x 100 stays as it is.
    // Orientation 6 swaps the sides, so 1600 x 1200 ends as 384 x 512. For DNG files the preview
    // decides: 512 px is large enough and saves the RAW decode, while 400 px is not and causes
    // one.
    const std::vector<Row> rows{
        {"JPEG, decoded at a DCT scale", testing::makeJpeg(testing::JpegOptions(1600, 1200, 90)), 512, 384, 0, {}},
        {"JPEG with a small EXIF thumbnail, turned", testing::makeJpeg(turned), 384, 512, 0, {}},
        {"small JPEG, kept at its size", testing::makeJpeg(testing::JpegOptions(200, 100, 90)), 200, 100, 0, {}},
        {"DNG with a 512-px preview", testing::makeDng(withPreview), 512, 384, 0, {2048, 1536}},
        {"DNG with a small preview, decoded at half size", testing::makeDng(smallPreview), 512, 384, 1, {1600, 1200}},
        {"DNG without preview, decoded", testing::makeDng(testing::DngOptions{}), 128, 96, 1, {128, 96}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // A new decoder for each row, so its decode count belongs to that row alone. The JPEG rows
        // leave its size empty because they must never reach it.
        testing::FakeRawDecoder raw;
        raw.nativeSize = row.native;
        const LanguageModelImage thumb = SI::thumbnail(shared(row.bytes), raw);
        EXPECT_EQ(thumb.width, row.width);
        EXPECT_EQ(thumb.height, row.height);
        // Four bytes per pixel and no padding between the rows; the statistics and the pixel
        // checks depend on this layout.
        EXPECT_EQ(thumb.rgba.size(), std::size_t(row.width) * std::size_t(row.height) * 4);
        EXPECT_EQ(raw.state->decodes, row.rawDecodes);
        if (row.rawDecodes == 1) {
            ASSERT_TRUE(raw.state->lastSettings);
            // Half size is used if it still leaves 512 px. For 1600 that gives 800, so 0.5 is
            // right; for 128 it would give 64, so the decode stays at full size.
            EXPECT_EQ(raw.state->lastSettings->scaleFactor, row.native.width >= 1024 ? 0.5 : 1.0);
        }
    }

    // The real RAW decoder gives the DNG's patches.
    const auto libRaw = makeLibRawDecoder();
    // The fake decoder proves which path is taken but not that real RAW data gives a picture. A
    // brightness above 0.05 rules out an all-black result.
    const LanguageModelImage decoded = SI::thumbnail(shared(testing::makeDng(testing::DngOptions{})), *libRaw);
    EXPECT_EQ(decoded.width, 128);
    EXPECT_GT(SI::tonalStats(decoded).brightness, 0.05);
}

TEST(SmartImportThumbnail, AlphaIsPremultipliedAsDrawnIntoABitmap) {
    const Bytes png = pngWithAlpha(64, 32, 128);
    ASSERT_FALSE(png.empty());
    testing::FakeRawDecoder raw;
    const LanguageModelImage thumb = SI::thumbnail(shared(png), raw);
    // Makes sure the picture was not scaled, so that offset 63 x 4 is the last pixel of the first
    // row, in the half that lets light through.
    ASSERT_EQ(thumb.width, 64);
    const auto pixel = [&](int x) { return std::vector<int>(thumb.rgba.begin() + x * 4, thumb.rgba.begin() + x * 4 + 4); };
    EXPECT_EQ(pixel(0), (std::vector<int>{255, 255, 255, 255}));
    // White at alpha 128 becomes 255 x 128 / 255 = 128 in each colour, with the alpha itself kept.
    // Without the multiplication the colours would still be 255 and this half would count as fully
    // bright.
    EXPECT_EQ(pixel(63), (std::vector<int>{128, 128, 128, 128}));
    const SI::TonalStats stats = SI::tonalStats(thumb);
    // Half the pixels are at 1.0 and half at 128 / 255 = 0.502, which averages to 0.751. The
    // clipped share is 0.5 because the opaque half is pure white and the other half, once
    // multiplied, is not.
    EXPECT_NEAR(stats.brightness, (1.0 + 128.0 / 255.0) / 2, 1e-9);
    EXPECT_DOUBLE_EQ(stats.clipped, 0.5);
}

TEST(SmartImportThumbnail, TonalStatisticsOfAHalfBlackHalfWhiteJpeg) {
    // The picture starts black and the loop paints its right half white. It is reduced to 512 x
    // 256, so the scaling is part of what is checked.
    testing::Rgb8 picture{1024, 512, std::vector<std::uint8_t>(1024u * 512u * 3u, 0)};
    for (int y = 0; y < 512; ++y)
        for (int x = 512; x < 1024; ++x)
            for (int c = 0; c < 3; ++c) picture.pixels[(std::size_t(y) * 1024 + std::size_t(x)) * 3 + std::size_t(c)] = 255;
    testing::FakeRawDecoder raw;
    const SI::TonalStats stats = SI::tonalStats(SI::thumbnail(shared(testing::makeJpeg(picture, 95)), raw));
    EXPECT_NEAR(stats.brightness, 0.5, 0.01);
    // For values that are half 0 and half 1 the mean is 0.5 and each value lies 0.5 from it, so
    // the standard deviation is 0.5 as well. The clipped share is also 0.5, so black does not
    // count as clipped; if it did, the share would be 1. The tolerance leaves room for JPEG noise
    // and the blended edge.
    EXPECT_NEAR(stats.contrast, 0.5, 0.01);
    EXPECT_NEAR(stats.clipped, 0.5, 0.01);
}

TEST(SmartImportAnalysis, UndecodableBytesFailBeforeAnyVisionOrModelWork) {
    // Cutting the file to 200 bytes leaves its opening bytes intact, so it still looks like a
    // JPEG, unlike the garbage, and fails later in the decode.
    Bytes truncated = testing::makeJpeg(testing::JpegOptions(640, 480, 90));
    truncated.resize(200);
    Bytes garbage(4096);
    // A fixed formula makes the bytes the same on every run. They begin 7, 138, 13, which is not
    // the start of a JPEG or a PNG.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = std::uint8_t(i * 131 + 7);
    struct Row {
        const char* label;
        SharedBytes bytes;
    };
    // A null pointer is accepted as input and gives the same error as an empty buffer, so callers
    // need no check of their own.
    for (const Row& row : {Row{"garbage", shared(garbage)}, Row{"empty", shared({})}, Row{"null", nullptr},
                           Row{"truncated JPEG", shared(truncated)}}) {
        SCOPED_TRACE(row.label);
        auto vision = std::make_shared<FakeVisionService>();
        auto model = std::make_shared<ScriptedLanguageModel>();
        // Services are made anew for each row, so the counts of zero below speak for that row. The
        // model is scripted without an answer and must not be asked.
        const SI::AnalysisServices services{vision, model, std::make_shared<testing::FakeRawDecoder>()};
        try {
            SI::analyze(row.bytes, trip("Beach"), uneditedLookRecipe(), services, {});
            ADD_FAILURE() << "no error";
        } catch (const SI::AnalysisError& error) {
            EXPECT_STREQ(error.what(), "The image could not be decoded for Smart Import.");
        }
        EXPECT_EQ(vision->faceCalls + vision->personMaskCalls, 0);
        EXPECT_TRUE(model->requests().empty());
    }
}

TEST(SmartImportVision, RetriesAndWarnings) {
    // The mask's share of the picture decides whether a person counts. A quarter is 25 percent,
    // well over the limit of one percent. The sliver is 0.005 x 200 = 1 column of the 200-px
    // input, or 0.5 percent, and counts as nobody.
    const Rect quarter{0, 0, 0.5, 0.5};
    const Rect sliver{0, 0, 0.005, 1};  // one column: half a percent
    struct Row {
        const char* label;
        std::vector<bool> maskThrows;
        std::vector<bool> faceThrows;
        std::optional<Rect> person;
        std::vector<double> faceConfidences;
        bool emptyMask;
        bool people;
        std::optional<std::string> warning;
        int maskCalls;
        int faceCalls;
    };
    // The call counts show the order of work. The mask is asked first, and if it throws, the faces
    // are not asked in that round. Then whatever is missing is asked once more by itself. So two
    // mask failures give 2 mask calls and 1 face call, while a face failure keeps the mask already
    // obtained and gives 1 and 2. In "both fail" the faces are asked for the first time after the
    // mask's retry, so one failure is enough for their warning.
    const std::vector<Row> rows{
        {"both answer, a person", {}, {}, quarter, {}, false, true, std::nullopt, 1, 1},
        {"nobody found is no warning", {}, {}, std::nullopt, {}, false, false, std::nullopt, 1, 1},
        {"mask under one percent", {}, {}, sliver, {}, false, false, std::nullopt, 1, 1},
        {"face at 0.6", {}, {}, std::nullopt, {0.3, 0.6}, false, true, std::nullopt, 1, 1},
        {"face below 0.6", {}, {}, std::nullopt, {0.59}, false, false, std::nullopt, 1, 1},
        {"segmentation fails twice, faces on retry", {true, true}, {}, quarter, {0.9}, false, true,
         "person segmentation failed", 2, 1},
        {"segmentation recovers on retry", {true}, {}, quarter, {}, false, true, std::nullopt, 2, 1},
        {"faces fail twice", {}, {true, true}, quarter, {0.9}, false, true, "face detection failed", 1, 2},
        {"both fail", {true, true}, {true}, quarter, {0.9}, false, false,
         "person segmentation failed; face detection failed", 2, 1},
        {"a mask with no pixels", {}, {}, std::nullopt, {}, true, false, "person segmentation returned no pixels", 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Its call counters index the scripts, so a service used for an earlier row would start
        // past the first entries.
        FailingVisionService vision;
        vision.maskThrows = row.maskThrows;
        vision.faceThrows = row.faceThrows;
        vision.answers.personRegion = row.person;
        for (const double confidence : row.faceConfidences) vision.answers.unitFaces.push_back(unitFace(confidence));
        // An image without pixels is an answer and not an exception, so it gives a warning of its
        // own and no retry: the row expects one mask call.
        if (row.emptyMask) vision.maskOverride = Image();
        const Image input = Image::filled({0, 0, 200, 100}, 3, {0.5f, 0.5f, 0.5f, 1.0f});
        const SI::VisionStats stats = SI::visionStats(vision, input, {});
        // People are present if either source says so, hence a person can be reported together
        // with a warning about the other source. Where both sources fail, the result is false
        // although the script holds a person and a face.
        EXPECT_EQ(stats.people, row.people);
        EXPECT_EQ(stats.warning, row.warning);
        EXPECT_EQ(vision.maskCalls, row.maskCalls);
        EXPECT_EQ(vision.faceCalls, row.faceCalls);
    }

    // A stop is noticed after the mask's second try, before the faces are asked again.
    FailingVisionService vision;
    vision.maskThrows = {true, true};
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(SI::visionStats(vision, Image::filled({0, 0, 8, 8}, 3, {}), stop.get_token()), TaskCancelled);
    EXPECT_EQ(vision.faceCalls, 0);
}

std::string decision(const std::string& preset) {
    // The preset goes unescaped into a JSON string, so a caller can pass JSON escapes. The
    // argument "Cinema\\n" holds a backslash and an n, which the JSON reader turns into a line
    // break after the name.
    return R"({"presetID": ")" + preset + R"(", "exposureOffset": 0.8, "highlightPull": -45, "summary": "Calm sea light."})";
}

TEST(SmartImportAnalysis, ChoiceFallbackAndWarningThroughTheWholeAnalysis) {
    const SharedBytes jpeg = shared(testing::makeJpeg(testing::JpegOptions(1024, 768, 90)));
    struct Row {
        const char* label;
        std::optional<std::string> answer;  // nothing: the model is unavailable
        bool failingVision;
        std::string preset;
        std::string summaryStart;
        std::string summaryEnd;
    };
    // The first row shows that the model's identifier is matched after trimming and without regard
    // to case: "Cinema" with a line break selects "cinema". An unknown identifier ends in the same
    // keyword rule as a missing model, where "Beach days" leads to "coastal". The last row has an
    // empty trip name, so it is the face that leads to "portrait".
    const std::vector<Row> rows{
        {"model's choice", decision("Cinema\\n"), false, "cinema", "Cinema (On-device visual AI): Calm sea light.", "light."},
        {"unknown id: keyword rule", decision("nonexistent"), false, "coastal", "Coastal: trip keywords", "highlights."},
        {"unavailable: keyword rule", std::nullopt, false, "coastal", "Coastal: trip keywords", "highlights."},
        {"vision fails", std::nullopt, true, "portrait", "Portrait: trip keywords",
         " Detection warning: person segmentation failed."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::shared_ptr<LanguageModel> model = std::make_shared<UnavailableLanguageModel>();
        // A second pointer to the same model, kept for queueing the answer and reading the
        // requests, which the base type does not offer here. It stays null when the model is
        // unavailable, and the request checks are then skipped.
        std::shared_ptr<ScriptedLanguageModel> scripted;
        if (row.answer) {
            scripted = std::make_shared<ScriptedLanguageModel>(LanguageModelAvailability::available, true);
            scripted->queueAnswer(*row.answer);
            model = scripted;
        }
        auto vision = std::make_shared<FailingVisionService>();
        if (row.failingVision) {
            // The combined call fails, the mask's retry fails, the faces' retry finds a face.
            vision->maskThrows = {true, true};
            vision->answers.unitFaces = {unitFace(0.95)};
        }
        const SI::AnalysisServices services{vision, model, std::make_shared<testing::FakeRawDecoder>()};
        const SmartImportResult result =
            SI::analyze(jpeg, trip(row.failingVision ? "" : "Beach days"), uneditedLookRecipe(), services, {});
        EXPECT_EQ(result.presetID, row.preset);
        // Searching backwards from position 0 can match only there, so this tests how the summary
        // starts. The text is compared at both ends because the middle depends on the measured
        // picture.
        EXPECT_EQ(result.summary.rfind(row.summaryStart, 0), 0u) << result.summary;
        EXPECT_TRUE(result.summary.ends_with(row.summaryEnd)) << result.summary;
        if (scripted) {
            // One request is expected even for the unknown identifier, so a bad answer is not
            // asked for again. The picture sent is the 512-px thumbnail and not the original of
            // 1024 x 768.
            ASSERT_EQ(scripted->requests().size(), 1u);
            const std::optional<LanguageModelImage> image = scripted->requests()[0].prompt.image;
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width, 512);
            EXPECT_EQ(image->height, 384);
        }
        if (row.preset == "cinema") {
            // The answer asks for an offset of 0.8 but the recipe ends at 0.35, so the model's
            // number is not applied as it came.
            EXPECT_DOUBLE_EQ(result.recipe.exposure, 0.35);
        }
    }
}

TEST(SmartImportAnalysis, StopsAtTheFirstStepAndRunsSideBySide) {
    const SharedBytes jpeg = shared(testing::makeJpeg(testing::JpegOptions(800, 600, 90)));
    auto vision = std::make_shared<FakeVisionService>();
    const SI::AnalysisServices services{vision, std::make_shared<UnavailableLanguageModel>(),
                                        std::make_shared<testing::FakeRawDecoder>()};
    std::stop_source stop;
    stop.request_stop();
    // The token is already stopped on entry, and the untouched mask counter shows that the call
    // ended before the vision step.
    EXPECT_THROW(SI::analyze(jpeg, trip("x"), uneditedLookRecipe(), services, stop.get_token()), TaskCancelled);
    EXPECT_EQ(vision->personMaskCalls, 0);

    // Two workers let both analyses run at once over the same photo and the same services. The
    // different trip names must give different presets, so neither run may pick up the other's
    // input. get() waits for its result and passes on any exception, so it does not matter which
    // one finishes first.
    TaskPool pool(2);
    auto first = SI::startAnalysis(pool, jpeg, trip("Alpine snow"), uneditedLookRecipe(), services);
    auto second = SI::startAnalysis(pool, jpeg, trip("Foggy morning"), uneditedLookRecipe(), services);
    EXPECT_EQ(first.get().presetID, "alpine");
    EXPECT_EQ(second.get().presetID, "overcast");
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty result, not an exception, so the caller checks
    // for that first.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(SmartImportAnalysis, FindsTheAstronautWithTheRealDetector) {
    const Bytes png = readFile(QUORVEL_ASTRONAUT_PNG);
    ASSERT_FALSE(png.empty()) << "cannot read astronaut.png at '" << QUORVEL_ASTRONAUT_PNG << "'";
    const SI::AnalysisServices services{std::make_shared<DlibVisionService>(), std::make_shared<UnavailableLanguageModel>(),
                                        makeLibRawDecoder()};
    const SharedBytes bytes = shared(png);

    testing::FakeRawDecoder raw;
    // Measured here in the same way as in the analysis, because the mask's exposure depends on it
    // and a fixed number would tie the test to one decoder. The fake RAW decoder is enough since
    // the photo is a PNG.
    const double brightness = SI::tonalStats(SI::thumbnail(bytes, raw)).brightness;
    const SmartImportResult result = SI::analyze(bytes, trip("Mission"), uneditedLookRecipe(), services, {});
    EXPECT_TRUE(result.hasPeople);
    EXPECT_EQ(result.presetID, "portrait");
    EXPECT_NE(result.summary.find(" People detected; an editable people mask was added."), std::string::npos)
        << result.summary;
    // The adjustments and the masks in them are both optional, so both must be present before the
    // lines below dereference them.
    ASSERT_TRUE(result.recipe.adjustments && result.recipe.adjustments->masks);
    ASSERT_EQ(result.recipe.adjustments->masks->size(), 1u);
    const UserMask& mask = result.recipe.adjustments->masks->front();
    EXPECT_EQ(mask.kind, UserMaskKind::people);
    // A darker photo gets the stronger lift: below a brightness of 0.35 the people mask raises
    // exposure by 0.18, otherwise by 0.08.
    EXPECT_EQ(mask.exposure, brightness < 0.35 ? 0.18 : 0.08);
    EXPECT_EQ(mask.clarity, -8);

    // Analysed again over its own result, the photo keeps its one people mask.
    const SmartImportResult again = SI::analyze(bytes, trip("Mission"), result.recipe, services, {});
    ASSERT_TRUE(again.recipe.adjustments && again.recipe.adjustments->masks);
    EXPECT_EQ(again.recipe.adjustments->masks->size(), 1u);
    EXPECT_NE(again.summary.find(" People detected; the existing people mask was kept."), std::string::npos);
}

}  // namespace
}  // namespace quorvel
