// RenderService: resolving a catalog photo, the look previews' batches and cancellation, and
// the automatic film choice's analysis picture and dial-film rule.
#include "render/RenderService.hpp"

#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "support/PassThroughStages.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <stop_token>

namespace quorvel {
namespace {

// Binary mode keeps the bytes as they are on platforms that translate line ends. The stream closes
// when the function returns, so the file is complete before the service opens it.
void writeFile(const std::filesystem::path& path, const testing::Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A photo whose original is the test pattern (red grows to the right, green downward) as a
// JPEG of the given size.
CatalogPhoto photoOnDisk(const testing::TempFolder& folder, int width, int height) {
    CatalogPhoto photo;
    // The upper-case ending is deliberate input: the service is expected to hand on the extension
    // as "jpg".
    photo.filename = "IMG_0042.JPG";
    photo.path = (folder / photo.filename).string();
    writeFile(photo.path, testing::makeJpeg(testing::testPattern(width, height), 95));
    photo.recipe.look = PhotoLook::natural;
    return photo;
}

// Records every picture handed to face detection, and finds the scripted faces.
class RecordingVision final : public VisionService {
public:
    FakeVisionService fake;
    // Guards pictures in case detection is called from several threads. The tests read the list
    // without the lock, which works because they do so after the service call has returned.
    mutable std::mutex mutex;
    mutable std::vector<Image> pictures;
    std::vector<VisionFace> faces(const Image& image) const override {
        std::lock_guard lock(mutex);
        pictures.push_back(image);
        return fake.faces(image);
    }
    // Masks are passed on without being recorded, so pictures holds face detection input only.
    std::optional<Image> personMask(const Image& image, MaskQuality q) const override {
        return fake.personMask(image, q);
    }
    std::optional<Image> foregroundMask(const Image& image) const override { return fake.foregroundMask(image); }
};

// Asks `stop` to stop while the `after`-th look preview is being made.
class StoppingPortraitStages final : public testing::PassThroughPortraitStages {
public:
    // Copies of a stop_source share one stop state, so a request made through this copy also stops
    // the token the test took from its own. With after at 0 it doesn't fire, because the first
    // call is already number 1.
    StoppingPortraitStages(std::stop_source stop, int after) : stop_(std::move(stop)), after_(after) {}
    Image lookPreview(const Image& image, const LookRecipe&, const PortraitSubject*) const override {
        // The stop is requested in the middle of a preview, but the picture is still returned.
        // That is why the cancelled case below ends with five previews and not four.
        if (++calls_ == after_) stop_.request_stop();
        return image;
    }

private:
    std::stop_source stop_;
    int after_;
    // Mutable for the const method, and atomic so that calls made at the same time would each get
    // their own number.
    mutable std::atomic<int> calls_{0};
};

// Members are initialised in the order they are declared, and service is built from the three
// pointers above it. It must stay last, or it would be handed pointers that don't exist yet.
struct Service {
    explicit Service(std::shared_ptr<PortraitStages> portrait = std::make_shared<testing::PassThroughPortraitStages>())
        : renderer(std::make_shared<LookRenderer>(std::move(portrait),
                                                  std::make_shared<testing::PassThroughLocalMasks>())) {}
    std::shared_ptr<LookRenderer> renderer;
    std::shared_ptr<RecordingVision> vision = std::make_shared<RecordingVision>();
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    RenderService service{renderer, vision, defaults};
};

// Seven looks are more than one batch of four and not a multiple of it, so the last batch is a
// short one.
const std::vector<PhotoLook> kSevenLooks = {PhotoLook::cover,   PhotoLook::portrait, PhotoLook::blockbuster,
                                            PhotoLook::prestige, PhotoLook::atlas,    PhotoLook::billboard,
                                            PhotoLook::hdr};

TEST(RenderService, AMissingOriginalIsNamedAndTheQuietOperationsGiveNothing) {
    testing::TempFolder folder;
    CatalogPhoto photo;
    photo.filename = "DSC_1234.NEF";
    // The folder exists but no file is written into it, so only the original is missing.
    photo.path = (folder / "DSC_1234.NEF").string();
    Service s;
    try {
        s.service.capturedPhoto(photo);
        FAIL() << "resolved a missing original";
    } catch (const RenderFailure& e) {
        EXPECT_EQ(std::string(e.what()), "The original of DSC_1234.NEF can't be found. Was its disk or card removed?");
        EXPECT_EQ(e.filename(), "DSC_1234.NEF");
    }
    EXPECT_THROW(s.service.render(photo, photo.recipe, 256), RenderFailure);
    // The looks and the automatic film are extras, so a missing original gives an empty result
    // here, while render, which must deliver a picture, throws.
    EXPECT_TRUE(s.service.lookPreviews(photo, photo.recipe, kSevenLooks).empty());
    EXPECT_FALSE(s.service.autoFilm(photo).has_value());
}

TEST(RenderService, CapturedPhotoCarriesTheFileAndTheCatalogFacts) {
    testing::TempFolder folder;
    CatalogPhoto photo = photoOnDisk(folder, 64, 48);
    photo.format = CaptureFormat::processed;
    photo.importedAt = Date(1000);
    Service s;
    CapturedPhoto captured = s.service.capturedPhoto(photo);
    EXPECT_EQ(captured.id, photo.id);
    EXPECT_EQ(captured.originalExtension, "jpg");
    EXPECT_EQ(captured.capturedAt, Date(1000));  // no capture date: the import time
    ASSERT_TRUE(captured.originalData);
    // The photo must carry the file's own bytes. A picture decoded and encoded again would differ
    // from this JPEG.
    EXPECT_EQ(*captured.originalData, testing::makeJpeg(testing::testPattern(64, 48), 95));
    EXPECT_FALSE(captured.importedAt.has_value());
    // The import time is still set to 1000, so getting 500 shows that a real capture date goes
    // first.
    photo.captureDate = Date(500);
    EXPECT_EQ(s.service.capturedPhoto(photo).capturedAt, Date(500));
}

TEST(RenderService, RenditionsAreSizedAndOnlyTheFullOneCarriesHEIF) {
    testing::TempFolder folder;
    const CatalogPhoto photo = photoOnDisk(folder, 160, 120);
    Service s;
    // The setting is on for both renders, so the missing HEIF in the sized one is due to its size
    // and not to the setting.
    s.defaults->setBool(RenderService::kAdaptiveHDRKey, true);
    const RenderedPhoto sized = s.service.render(photo, photo.recipe, 64);
    EXPECT_EQ(sized.pixelWidth, 64);
    EXPECT_EQ(sized.pixelHeight, 48);
    EXPECT_FALSE(sized.heifData.has_value());
    EXPECT_FALSE(sized.jpegData.empty());
    const RenderedPhoto full = s.service.renderFullResolution(photo, photo.recipe);
    EXPECT_EQ(full.pixelWidth, 160);
    EXPECT_EQ(full.pixelHeight, 120);
    EXPECT_TRUE(full.heifData.has_value());

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(s.service.render(photo, photo.recipe, 64, stop.get_token()), TaskCancelled);
}

TEST(RenderService, LookPreviewsArriveInBatchesOfFourAndStopWhenCancelled) {
    testing::TempFolder folder;
    const CatalogPhoto photo = photoOnDisk(folder, 480, 360);
    struct Case {
        const char* label;
        int stopAfter;  // 0: never
        std::vector<std::size_t> batches;
        std::size_t previews;
    } cases[] = {{"all seven", 0, {4, 3}, 7}, {"cancelled during the fifth", 5, {4}, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A stop request can't be taken back, so each case needs its own source.
        std::stop_source stop;
        Service s(std::make_shared<StoppingPortraitStages>(stop, c.stopAfter));
        std::vector<std::size_t> batches;
        const auto previews = s.service.lookPreviews(
            photo, photo.recipe, kSevenLooks,
            [&](const RenderService::LookPreviews& batch) { batches.push_back(batch.size()); }, stop.get_token());
        EXPECT_EQ(batches, c.batches);
        ASSERT_EQ(previews.size(), c.previews);
        for (const auto& [look, bitmap] : previews) {
            // The 480 x 360 photo is reduced to a long edge of 360, which gives a height of 360 *
            // 360 / 480 = 270.
            EXPECT_EQ(bitmap.width, 360);
            EXPECT_EQ(bitmap.height, 270);
            EXPECT_EQ(bitmap.rgba.size(), std::size_t(360 * 270 * 4));
        }
    }
}

TEST(RenderService, TheNaturalLookPreviewIsTheDraftItself) {
    testing::TempFolder folder;
    CatalogPhoto photo = photoOnDisk(folder, 480, 360);
    photo.recipe.look = PhotoLook::hdr;  // the previews start from the natural look regardless
    Service s;
    const std::vector<PhotoLook> looks = {PhotoLook::natural, PhotoLook::hdr};
    const auto previews = s.service.lookPreviews(photo, photo.recipe, looks);
    ASSERT_EQ(previews.size(), 2u);
    LookRecipe natural = photo.recipe;
    natural.look = PhotoLook::natural;
    // The draft is made at 360, the size of the previews, from the same recipe with the natural
    // look. Only then can the bytes be compared one to one.
    const DraftPreview draft = s.renderer->draftPreview(s.service.capturedPhoto(photo), natural, 360, false);
    EXPECT_EQ(previews.at(PhotoLook::natural).rgba, draft.rgba);
    EXPECT_NE(previews.at(PhotoLook::hdr).rgba, draft.rgba);
}

TEST(RenderService, AutoFilmAnalysesTheDraftUpright) {
    testing::TempFolder folder;
    const CatalogPhoto photo = photoOnDisk(folder, 600, 300);
    Service s;
    ASSERT_TRUE(s.service.autoFilm(photo).has_value());
    ASSERT_EQ(s.vision->pictures.size(), 1u);
    const Image& seen = s.vision->pictures.front();
    // The 600 x 300 photo is reduced to a long edge of 512, so the height is 256.
    EXPECT_EQ(seen.width(), 512);
    EXPECT_EQ(seen.height(), 256);
    // Red grows to the right and green downward, as in the original: not turned, not mirrored.
    EXPECT_GT(seen.at(seen.width() - 4, seen.height() / 2, 0), seen.at(3, seen.height() / 2, 0) + 0.3f);
    // Rows count from the bottom here: green grows downward in the picture, so row 3 must be
    // greener than the row near the top. The margin of 0.3 is far above what JPEG compression
    // changes, yet a flipped picture would fail it.
    EXPECT_GT(seen.at(seen.width() / 2, 3, 1), seen.at(seen.width() / 2, seen.height() - 4, 1) + 0.3f);
}

TEST(RenderService, AutoFilmAvoidsDialFilmsThroughTheSibling) {
    testing::TempFolder folder;
    const CatalogPhoto photo = photoOnDisk(folder, 480, 360);
    struct Case {
        const char* label;
        std::vector<std::string> dialFilms;
        PhotoLook expected;
    } cases[] = {{"portrait is free", {"hdr"}, PhotoLook::portrait},
                 {"portrait avoided: its sibling", {"portrait"}, sibling(PhotoLook::portrait)},
                 {"both avoided: the candidate", {"portrait", "linen"}, PhotoLook::portrait}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new service for each row, so that the dial films of the row before don't remain in the
        // defaults.
        Service s;
        // A large face (area 0.2) in daylight (no exposure data: taken as 10): portrait.
        s.vision->fake.unitFaces = {VisionFace{Rect{0.3, 0.3, 0.4, 0.5}, 0.9, 0.9, {}, {}, {}, {}}};
        s.defaults->setStringList(kDialFilmsDefaultsKey, c.dialFilms);
        EXPECT_EQ(s.service.autoFilm(photo), c.expected);
    }
}

}  // namespace
}  // namespace quorvel
