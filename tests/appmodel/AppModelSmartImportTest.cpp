// The smart trip import with the real AppModel as its host: chunks as undo steps, thumbnails
// queued, the report as the model's message; once with the real analysis and render service.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AppModelFakes.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "intelligence/SmartTripImportRunner.hpp"
#include "platform/llm/UnavailableLanguageModel.hpp"
#include "platform/vision/FakeVisionService.hpp"
#include "render/RenderService.hpp"
#include "support/TestImages.hpp"
#include "support/PassThroughStages.hpp"

namespace quorvel::testing {
namespace {

// Builds an AppModel whose smart import runs on the two functions a test passes in: one reads a
// photo's original, the other turns its data into a look. A test adds photos, calls
// enqueueSmartImport and then settle(), which must run on the test's thread because it drains the
// main executor there.
struct SmartImportHarness {
    ModelHarness h;
    AppModel* model = nullptr;
    TripContext trip{Uuid::random(), "Harbour", "", Date(760000000)};

    SmartImportHarness(SmartTripImportRunner::Analyze analyze, SmartTripImportRunner::ReadOriginal readOriginal) {
        h.useLibraryFolder();
        AppModelEnvironment env = h.environment();
        // The two functions are captured by copy because the constructor's parameters are gone by
        // the time a later call comes. The harness itself is captured by reference through h, so
        // it must not be moved or copied while the model lives.
        env.makeSmartImport = [&, analyze, readOriginal] {
            return std::make_unique<SmartTripImportRunner>(h.executor, h.pool, analyze, readOriginal);
        };
        h.model = std::make_unique<AppModel>(env);
        model = h.model.get();
        model->launch();
    }

    // The IDs come back in the order of the photos passed in, so ids[3] is the fourth of them
    // whatever order the catalog shows.
    std::vector<Uuid> add(const std::vector<CatalogPhoto>& photos) {
        model->catalog().addPhotos(photos, Uuid::random(), false);
        std::vector<Uuid> ids;
        for (const CatalogPhoto& photo : photos) ids.push_back(photo.id);
        return ids;
    }

    // Runs the main executor until the model shows a report and no progress.
    void settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            h.executor.drain();
            // Both conditions count: a report alone could appear while the import is still
            // running. A message left over from earlier would end the wait too soon, so the model
            // should have none when the import starts.
            if (model->message() && !model->smartImportRunning()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // FAIL() leaves only this function. The calling test goes on, and its own checks then fail
        // as well.
        FAIL() << "the smart import never ended";
    }
};

TEST(AppModelSmartImport, ChunksAreUndoStepsAndThumbnailsAreQueued) {
    SmartImportHarness s(
        [](const SharedBytes&, const TripContext& trip, const LookRecipe& recipe, std::stop_token) {
            // Only the exposure changes, which makes 0.3 the mark of a processed photo. The trip's
            // name in the summary shows that the trip reached the analysis.
            LookRecipe result = recipe;
            result.exposure = 0.3;
            return SmartImportResult{result, "coastal", "Coastal: " + trip.name, false};
        },
        [](const CatalogPhoto& photo) {
            CapturedPhoto captured;
            captured.id = photo.id;
            // Placeholder bytes are enough, because the analysis above ignores its data argument.
            captured.originalData = shareBytes({1, 2, 3});
            return captured;
        });
    std::vector<CatalogPhoto> photos;
    for (int i = 0; i < 60; ++i) photos.push_back(TestCatalog::photo("IMG_" + std::to_string(i) + ".jpg"));
    const std::vector<Uuid> ids = s.add(photos);
    // Drops the requests made while launching and adding, so the sum below covers the import
    // alone.
    s.h.thumbnailRequests.clear();

    s.model->enqueueSmartImport(ids, s.trip);
    // Read before the executor is drained: the progress text is there as soon as the call returns,
    // with nothing counted yet.
    EXPECT_EQ(s.model->smartImportProgress().toStdString(), "Preparing looks \u00B7 0 of 60");
    s.settle();
    EXPECT_EQ(s.model->message(), "Automatic looks applied to 60 photos.");

    const std::vector<UndoChange>& steps = s.model->undoStack();
    // Sixty photos in chunks of up to 25 make 25 + 25 + 10, one undo step each, with the newest
    // step last.
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].size(), 25u);
    EXPECT_EQ(steps[1].size(), 25u);
    EXPECT_EQ(steps[2].size(), 10u);
    std::size_t queued = 0;
    // Adds up the sizes of the requests, so the check does not depend on how the photos are spread
    // over them.
    for (const auto& request : s.h.thumbnailRequests) queued += request.size();
    EXPECT_EQ(queued, 60u);
    for (const Uuid& id : ids) {
        const auto photo = s.model->catalog().photo(id);
        ASSERT_TRUE(photo->importAnalysis);
        EXPECT_EQ(photo->importAnalysis->summary, "Coastal: Harbour");
        EXPECT_EQ(photo->recipe.exposure, 0.3);
    }

    // One undo gives the last chunk's ten photos their recipes back, and only them.
    const auto lastChunk = std::get<UndoChange::Recipes>(steps[2].values);
    // lastChunk is a copy, so it stays usable whatever undo() does to the stack that steps refers
    // to.
    s.model->undo();
    int restored = 0;
    for (const Uuid& id : ids) {
        const double exposure = s.model->catalog().photo(id)->recipe.exposure;
        if (lastChunk.count(id)) {
            EXPECT_EQ(exposure, uneditedLookRecipe().exposure);
            ++restored;
        } else {
            EXPECT_EQ(exposure, 0.3);
        }
    }
    // Shows that the loop really met the ten photos of the last chunk; if no ID had matched, the
    // checks for restored recipes would never have run.
    EXPECT_EQ(restored, 10);
}

TEST(AppModelSmartImport, RealAnalysisOverGeneratedOriginals) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    // Shared, because the reading function below keeps its own reference and the service must live
    // as long as that function can be called.
    auto render = std::make_shared<RenderService>(testing::makePassThroughRenderer(), nullptr, defaults);
    SmartImport::AnalysisServices services{std::make_shared<FakeVisionService>(),
                                           std::make_shared<UnavailableLanguageModel>(), makeLibRawDecoder()};
    SmartImportHarness s(SmartTripImportRunner::analysis(services),
                         [render](const CatalogPhoto& photo) { return render->capturedPhoto(photo); });

    const std::filesystem::path folder = s.h.library.path() / "Originals";
    std::filesystem::create_directories(folder);
    std::vector<CatalogPhoto> photos;
    for (int i = 0; i < 3; ++i) {
        CatalogPhoto photo = TestCatalog::photo("beach" + std::to_string(i) + ".jpg");
        photo.path = (folder / photo.filename).string();
        std::ofstream out(photo.path, std::ios::binary);
        // The widths are 900, 1000 and 1100, so the three originals differ. The stream closes at
        // the end of each round, which puts the files on disk before the import starts.
        const Bytes jpeg = makeJpeg(JpegOptions(900 + 100 * i, 600, 90));
        out.write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        photos.push_back(photo);
    }
    // This path is never written, so reading the original fails. Added last, the photo is ids[3].
    CatalogPhoto missing = TestCatalog::photo("gone.jpg");
    missing.path = (folder / "gone.jpg").string();
    photos.push_back(missing);
    const std::vector<Uuid> ids = s.add(photos);

    // Renamed before the call, since the trip is handed over when the import is queued.
    s.trip.name = "Beach week";
    s.model->enqueueSmartImport(ids, s.trip);
    s.settle();
    // One unreadable original doesn't stop the others: the report counts three successes and names
    // the failed file with its reason.
    EXPECT_EQ(s.model->message(), "Automatic looks applied to 3 photos. 1 couldn't be analyzed: gone.jpg: The original "
                                  "of gone.jpg can't be found. Was its disk or card removed?");
    for (std::size_t i = 0; i < 3; ++i) {
        const auto photo = s.model->catalog().photo(ids[i]);
        ASSERT_TRUE(photo->importAnalysis);
        EXPECT_EQ(photo->importAnalysis->presetID, "coastal");
        // The recipe applied to the photo is the same one the analysis keeps.
        EXPECT_EQ(photo->recipe, photo->importAnalysis->recipe);
    }
    EXPECT_FALSE(s.model->catalog().photo(ids[3])->importAnalysis);
}

}  // namespace
}  // namespace quorvel::testing
