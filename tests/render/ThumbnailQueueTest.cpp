// The thumbnail queue on a real catalog and a manual executor: renders are fakes the test
// runs by hand, and batches are seen as the catalog's thumbnail files and version bumps.
#include "render/ThumbnailQueue.hpp"

#include "catalog/PhotoMetadata.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "render/RenderService.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"
#include "support/PassThroughStages.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <string>
#include <vector>

namespace quorvel {
namespace {

class ThumbnailQueueTest : public ::testing::Test {
public:
    ThumbnailQueueTest() {
        CatalogServices services;
        services.executor = &executor;
        catalog = std::make_unique<Catalog>(std::move(services), folder / "Library");
        catalog->load();
        versionsSeen = catalog->propertyDidChange.connect([this](CatalogProperty property) {
            if (property != CatalogProperty::thumbnailVersions) return;
            std::set<std::string> bumped;
            for (const auto& [id, version] : catalog->thumbnailVersions())
                if (version != lastVersions[id]) bumped.insert(names.at(id));
            lastVersions = catalog->thumbnailVersions();
            if (!bumped.empty()) batches.push_back({executor.now(), bumped});
        });
        ThumbnailQueueServices services2;
        services2.capturedPhoto = [this](const CatalogPhoto& photo) {
            if (photo.filename.starts_with("missing")) throw std::runtime_error("The original can't be found.");
            rendered.push_back(photo.filename);
            CapturedPhoto captured;
            captured.id = photo.id;
            return captured;
        };
        // Ignores its stop token on purpose: a cancelled render may still return bytes.
        services2.thumbnailJPEG = [this](const CapturedPhoto&, const LookRecipe&, double edge, std::stop_token) {
            if (auto hook = std::exchange(duringRender, nullptr)) hook();
            const std::string text = "render " + std::to_string(++renders) + " at " + std::to_string(int(edge));
            return std::vector<std::uint8_t>(text.begin(), text.end());
        };
        services2.runRender = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        queue = std::make_unique<ThumbnailQueue>(*catalog, std::move(services2));
    }
    ~ThumbnailQueueTest() override {
        queue.reset();
        settle();
    }

    Uuid add(const std::string& name) {
        CatalogPhoto photo;
        photo.filename = name;
        photo.path = (folder / name).string();
        photo.fileSize = 1000;
        EXPECT_TRUE(catalog->addPhotos({photo}, Uuid::random(), false).empty());
        names[photo.id] = name;
        ids[name] = photo.id;
        return photo.id;
    }
    std::vector<Uuid> photos(const std::vector<std::string>& list) {
        std::vector<Uuid> result;
        for (const std::string& name : list) result.push_back(ids.contains(name) ? ids.at(name) : add(name));
        return result;
    }

    // Runs a started render (the oldest by default, -1 the newest) and lets it come back.
    void runJob(int which = 0) {
        ASSERT_FALSE(jobs.empty());
        auto at = which < 0 ? jobs.end() - 1 : jobs.begin() + which;
        auto job = std::move(*at);
        jobs.erase(at);
        job();
        executor.drain();
    }
    void runAll() {
        while (!jobs.empty()) runJob();
    }
    // Moves the clock to exactly `time` (the steps here stay within a factor of two, so the
    // difference is exact), running the timers due on the way.
    void advanceTo(double time) { executor.advance(time - executor.now()); }
    // Lets the catalog's file writes finish and report back.
    void settle() {
        catalog->saveQueue().waitUntilIdle();
        executor.drain();
    }
    std::string thumbnailFile(const std::string& name) {
        std::ifstream in(catalog->libraryURL() / "Thumbnails" / (ids.at(name).text() + ".jpg"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct Batch {
        double time;
        std::set<std::string> photos;
    };

    testing::TempFolder folder;
    ManualExecutor executor;
    std::unique_ptr<Catalog> catalog;
    std::map<Uuid, std::string> names;
    std::map<std::string, Uuid> ids;
    std::unordered_map<Uuid, int> lastVersions;
    std::vector<Batch> batches;
    Connection versionsSeen;
    std::vector<std::string> rendered;
    int renders = 0;
    // Runs once inside the next render (the test runs renders on the executor's thread).
    std::function<void()> duringRender;
    std::deque<std::function<void()>> jobs;
    std::unique_ptr<ThumbnailQueue> queue;
};

std::string joined(const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& item : list) text += (text.empty() ? "" : " ") + item;
    return text;
}

TEST_F(ThumbnailQueueTest, ServesTheMostRecentRequestFirst) {
    struct Case {
        const char* label;
        std::vector<std::vector<std::string>> enqueues;
        std::vector<std::string> prioritized;
        int pendingBeforeRendering;
        const char* order;
    };
    const Case cases[] = {
        {"a, b, c starts c and b", {{"a", "b", "c"}}, {}, 3, "c b a"},
        {"a, a, b queues a once", {{"a", "a", "b"}}, {}, 2, "b a"},
        {"a waiting again moves to the served end", {{"a", "b", "c", "d"}, {"a"}}, {}, 4, "d c a b"},
        {"prioritize a, z moves only the waiting a", {{"a", "b", "c", "d", "e", "f"}}, {"a", "z"}, 6, "f e a d c b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ids.clear();
        rendered.clear();
        for (const auto& call : c.enqueues) queue->enqueue(photos(call));
        if (!c.prioritized.empty()) queue->prioritize(photos(c.prioritized));
        EXPECT_EQ(jobs.size(), 2u);
        EXPECT_EQ(queue->pending(), c.pendingBeforeRendering);
        runJob();
        EXPECT_EQ(queue->pending(), c.pendingBeforeRendering - 1);
        runAll();
        EXPECT_EQ(joined(rendered), c.order);
        EXPECT_EQ(queue->pending(), 0);
    }
}

TEST_F(ThumbnailQueueTest, ReEnqueuingARenderingPhotoDropsItsResult) {
    const Uuid x = add("x");
    queue->enqueue({x});
    duringRender = [&] {
        queue->enqueue({x});  // the running render is asked to stop; a new one starts beside it
        EXPECT_EQ(jobs.size(), 1u);
        EXPECT_EQ(queue->pending(), 2);
    };
    runJob();  // the old render returns its bytes anyway: dropped
    EXPECT_EQ(queue->pending(), 1);
    settle();
    EXPECT_TRUE(batches.empty());
    runJob();
    settle();
    EXPECT_EQ(queue->pending(), 0);
    EXPECT_EQ(thumbnailFile("x"), "render 2 at 512");
    EXPECT_EQ(catalog->thumbnailVersion(x), 1);
}

TEST_F(ThumbnailQueueTest, ResultsThatNoLongerApplyAreDropped) {
    struct Case {
        const char* label;
        std::function<void(ThumbnailQueueTest&, const Uuid&)> whileRendering;
        const char* name;
    };
    const Case cases[] = {
        {"recipe changed", [](ThumbnailQueueTest& t, const Uuid& id) {
             LookRecipe recipe = uneditedLookRecipe();
             recipe.exposure = 1;
             t.catalog->setRecipes({{id, recipe}});
         }, "edited"},
        {"photo removed", [](ThumbnailQueueTest& t, const Uuid& id) { t.catalog->removePhotos({id}, false); }, "removed"},
        {"original missing", [](ThumbnailQueueTest&, const Uuid&) {}, "missing original"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        batches.clear();
        const Uuid id = add(c.name);
        const Uuid neighbour = add(std::string("next to ") + c.name);
        queue->enqueue({neighbour, id});
        c.whileRendering(*this, id);
        runAll();
        settle();
        EXPECT_EQ(catalog->thumbnailVersion(id), 0);
        ASSERT_EQ(batches.size(), 1u);  // the queue went on with the neighbour
        EXPECT_EQ(batches[0].photos, std::set<std::string>{std::string("next to ") + c.name});
    }
}

TEST_F(ThumbnailQueueTest, ResultsTenMillisecondsApartMakeOneBatch) {
    const std::vector<Uuid> held = photos({"held"});
    queue->enqueue(held);  // keeps one render in flight, so the queue does not run dry
    queue->enqueue(photos({"a", "b", "c"}));
    for (int i = 0; i < 3; ++i) {
        advanceTo(0.01 * i);
        runJob(-1);
    }
    settle();
    EXPECT_TRUE(batches.empty());
    advanceTo(0.0799);
    settle();
    EXPECT_TRUE(batches.empty());
    advanceTo(0.08);
    settle();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].photos, (std::set<std::string>{"a", "b", "c"}));

    // The last render ends before its timer: handed over at once.
    queue->enqueue(photos({"d"}));
    runJob(-1);
    runJob();
    settle();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1].photos, (std::set<std::string>{"d", "held"}));
    EXPECT_EQ(batches[1].time, 0.08);
}

// A debounced hand-over would wait for a pause that never comes; the queue's timer starts
// with a batch's first result and is not pushed back by later ones.
TEST_F(ThumbnailQueueTest, AStreamOfResultsIsHandedOverEvery80Milliseconds) {
    queue->enqueue(photos({"held"}));
    std::vector<std::string> stream;
    for (int i = 0; i < 20; ++i) stream.push_back("p" + std::to_string(i));
    queue->enqueue(photos(stream));
    std::map<std::string, double> resultAt;
    constexpr double kStep = 0.01;
    for (int step = 0; step <= 100; ++step) {
        advanceTo(step * kStep);
        if (step % 5 == 0 && jobs.size() > 1) {  // a result every 50 ms for one second
            runJob(-1);
            resultAt[rendered.back()] = executor.now();
        }
        settle();
    }
    ASSERT_EQ(resultAt.size(), 20u);
    std::set<std::string> handedOver;
    ASSERT_GE(batches.size(), 10u);
    for (const Batch& batch : batches) {
        double first = batch.time;
        for (const std::string& name : batch.photos) first = std::min(first, resultAt.at(name));
        SCOPED_TRACE(batch.time);
        EXPECT_LE(batch.time - first, ThumbnailQueue::kBatchDelay + kStep + 1e-9);
        handedOver.insert(batch.photos.begin(), batch.photos.end());
    }
    EXPECT_EQ(handedOver.size(), 20u);
    EXPECT_EQ(queue->pending(), 1);  // only the held render
}

// The render service resolves the original and its renderer makes the JPEG; the renders
// run inline here so the test needs no waiting.
TEST(ThumbnailQueueRendering, RendersA512PixelJpegThroughTheRenderService) {
    testing::TempFolder folder;
    ManualExecutor executor;
    CatalogServices catalogServices;
    catalogServices.executor = &executor;
    Catalog catalog(std::move(catalogServices), folder / "Library");
    catalog.load();
    CatalogPhoto present, missing;
    present.filename = "present.jpg";
    present.path = (folder / present.filename).string();
    missing.filename = "missing.jpg";
    missing.path = (folder / missing.filename).string();
    const testing::Bytes jpeg = testing::makeJpeg(testing::JpegOptions(1024, 768, 90));
    std::ofstream(present.path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()),
                                                        std::streamsize(jpeg.size()));
    ASSERT_TRUE(catalog.addPhotos({present, missing}, Uuid::random(), false).empty());

    auto service = std::make_shared<RenderService>(testing::makePassThroughRenderer(), nullptr,
                                                   std::make_shared<InMemoryUserDefaults>());
    ThumbnailQueueServices services = ThumbnailQueueServices::rendering(service);
    services.runRender = [](std::function<void()> job) { job(); };
    ThumbnailQueue queue(catalog, std::move(services));
    queue.enqueue({present.id, missing.id});
    executor.drain();
    catalog.saveQueue().waitUntilIdle();
    executor.drain();

    EXPECT_EQ(catalog.thumbnailVersion(present.id), 1);
    EXPECT_EQ(catalog.thumbnailVersion(missing.id), 0);
    const auto read = PhotoMetadata::read(catalog.libraryURL() / "Thumbnails" / (present.id.text() + ".jpg"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixelWidth, 512);
    EXPECT_EQ(read->pixelHeight, 384);
    EXPECT_EQ(queue.pending(), 0);
}

}  // namespace
}  // namespace quorvel
