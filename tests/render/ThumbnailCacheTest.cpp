// The thumbnail decode gate, the two-tier memory cache and the view's loader, on a real
// catalog and a manual executor; decodes are fakes keyed by file, run when the test says.
#include "render/ThumbnailDecodeGate.hpp"
#include "render/ThumbnailLoader.hpp"
#include "render/ThumbnailMemoryCache.hpp"

#include "platform/concurrency/ManualExecutor.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace quorvel {
namespace {

TEST(ThumbnailDecodeGate, AdmitsSixAndHandsFreedSlotsToWaitersInOrder) {
    ManualExecutor executor;
    ThumbnailDecodeGate gate(executor);
    std::vector<int> started;
    for (int i = 0; i < 8; ++i) gate.acquire([&started, i] { started.push_back(i); });
    executor.drain();
    EXPECT_EQ(started, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    gate.release();
    executor.drain();
    EXPECT_EQ(started.back(), 6);
    gate.release();
    executor.drain();
    EXPECT_EQ(started.back(), 7);
    EXPECT_EQ(gate.active(), 6u);  // slots changed hands, none came free
    for (int i = 0; i < 8; ++i) gate.release();
    EXPECT_EQ(gate.active(), 0u);
    gate.acquire([&started] { started.push_back(8); });
    executor.drain();
    EXPECT_EQ(started.back(), 8);
}

// Linear 0.2159 is sRGB-encoded 0.502, stored as 128 (unencoded it would be 55).
constexpr float kLinearHalf = 0.2159f;

class ThumbnailLoaderTest : public ::testing::Test {
protected:
    ThumbnailLoaderTest() {
        CatalogServices services;
        services.executor = &executor;
        catalog = std::make_unique<Catalog>(std::move(services), folder / "Library");
        catalog->load();
    }

    // A photo in the catalog whose original decodes green.
    Uuid addPhoto() {
        CatalogPhoto photo;
        photo.filename = "IMG_" + std::to_string(++photos) + ".JPG";
        photo.path = (folder / photo.filename).string();
        photo.fileSize = 1000;
        EXPECT_TRUE(catalog->addPhotos({photo}, Uuid::random(), false).empty());
        files[photo.path] = {0, kLinearHalf, 0, 1};
        return photo.id;
    }
    // The library's thumbnail file of `id` decodes red.
    void addThumbnailFile(const Uuid& id) {
        files[(catalog->libraryURL() / "Thumbnails" / (id.text() + ".jpg")).string()] = {kLinearHalf, 0, 0, 1};
    }

    std::unique_ptr<ThumbnailLoader> loader(const Uuid& id, int maxPixel) {
        auto made = std::make_unique<ThumbnailLoader>(*catalog, cache, ThumbnailLoaderServices{
            [this](const std::filesystem::path& file, int edge) -> std::optional<Image> {
                decoded.push_back(file.filename().string());
                const auto found = files.find(file.string());
                if (found == files.end()) return std::nullopt;
                return Image::filled({0, 0, double(edge), double(edge) / 2}, 3, found->second);
            },
            [this](std::function<void()> job) { detached.push_back(std::move(job)); }});
        made->setPhoto(id, maxPixel);
        executor.drain();
        return made;
    }

    // Runs the oldest waiting decode and lets its result come back.
    void runDecode() {
        ASSERT_FALSE(detached.empty());
        auto job = std::move(detached.front());
        detached.pop_front();
        job();
        executor.drain();
    }
    void runDecodes() {
        while (!detached.empty()) runDecode();
    }

    static std::string colourOf(const ThumbnailPicture& picture) {
        if (!picture) return "placeholder";
        const auto* p = picture->rgba.data();
        return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
               std::to_string(p[3]);
    }

    testing::TempFolder folder;
    ManualExecutor executor;
    std::unique_ptr<Catalog> catalog;
    ThumbnailMemoryCache cache{executor};
    std::map<std::string, Color> files;
    std::vector<std::string> decoded;
    std::deque<std::function<void()>> detached;
    int photos = 0;
};

TEST_F(ThumbnailLoaderTest, PrefersTheThumbnailFileThenTheOriginal) {
    struct Case {
        const char* label;
        bool inCatalog;
        bool thumbnailFile;
        const char* shown;
        std::size_t decodes;
    };
    const Case cases[] = {
        {"thumbnail file", true, true, "128,0,0,255", 1},
        {"no thumbnail file: the original", true, false, "0,128,0,255", 2},
        {"neither", false, false, "placeholder", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        decoded.clear();
        Uuid id = addPhoto();
        if (!c.inCatalog) id = Uuid::random();
        if (c.thumbnailFile) addThumbnailFile(id);
        auto view = loader(id, 512);
        EXPECT_EQ(colourOf(view->image()), "placeholder");  // nothing until the decode returns
        runDecodes();
        EXPECT_EQ(colourOf(view->image()), c.shown);
        EXPECT_EQ(decoded.size(), c.decodes);
        EXPECT_EQ(cache.gate().active(), 0u);
    }
}

TEST_F(ThumbnailLoaderTest, TiersSplitAt512AndEntriesKeepTheirVersion) {
    struct Case {
        int maxPixel;
        bool highRes;
    };
    for (const Case c : {Case{512, false}, Case{513, true}}) {
        SCOPED_TRACE(c.maxPixel);
        const Uuid id = addPhoto();
        addThumbnailFile(id);
        auto view = loader(id, c.maxPixel);
        runDecodes();
        ASSERT_TRUE(view->image());
        EXPECT_EQ(view->image()->width, c.maxPixel);
        EXPECT_EQ(cache.image(id, 0, c.highRes), view->image());
        EXPECT_EQ(cache.image(id, 0, !c.highRes), nullptr);
        // A second view of the same size shows the cached picture without decoding.
        decoded.clear();
        auto again = loader(id, c.maxPixel);
        EXPECT_EQ(again->image(), view->image());
        EXPECT_TRUE(decoded.empty());
    }

    // One photo in both tiers, each at its own version.
    const Uuid id = addPhoto();
    addThumbnailFile(id);
    auto grid = loader(id, 512);
    runDecodes();
    catalog->bumpThumbnailVersions({id});
    auto loupe = loader(id, 1600);
    runDecodes();
    EXPECT_NE(cache.image(id, 1, true), nullptr);
    EXPECT_EQ(cache.image(id, 0, true), nullptr);
    EXPECT_NE(cache.image(id, 1, false), nullptr);  // the grid view followed the new version
    EXPECT_EQ(cache.image(id, 0, false), nullptr);  // still held, but for an older version

    cache.clear();
    EXPECT_EQ(cache.image(id, 1, true), nullptr);
    EXPECT_EQ(cache.image(id, 1, false), nullptr);
}

TEST_F(ThumbnailLoaderTest, ARaisedVersionReloadsWhileTheOldPictureStays) {
    const Uuid id = addPhoto();
    addThumbnailFile(id);
    auto view = loader(id, 512);
    runDecodes();
    const ThumbnailPicture first = view->image();
    catalog->bumpThumbnailVersions({id});
    executor.drain();
    EXPECT_EQ(view->taskIdentity(), id.text() + "-1-512");
    EXPECT_EQ(view->image(), first);  // shown until the new load delivers
    files[(catalog->libraryURL() / "Thumbnails" / (id.text() + ".jpg")).string()] = {0, 0, kLinearHalf, 1};
    runDecodes();
    EXPECT_EQ(colourOf(view->image()), "0,0,128,255");
}

TEST_F(ThumbnailLoaderTest, SevenLoadsDecodeSixAtATime) {
    std::vector<std::unique_ptr<ThumbnailLoader>> views;
    for (int i = 0; i < 7; ++i) {
        const Uuid id = addPhoto();
        addThumbnailFile(id);
        views.push_back(loader(id, 512));
    }
    EXPECT_EQ(detached.size(), 6u);
    runDecode();
    EXPECT_EQ(detached.size(), 6u);  // the seventh took the freed slot
    EXPECT_TRUE(views[0]->image());
    runDecodes();
    for (const auto& view : views) EXPECT_TRUE(view->image());
    EXPECT_EQ(cache.gate().active(), 0u);
}

TEST_F(ThumbnailLoaderTest, ACancelledLoadGivesItsSlotBackAndChangesNothing) {
    std::vector<std::unique_ptr<ThumbnailLoader>> views;
    std::vector<Uuid> ids;
    for (int i = 0; i < 8; ++i) {
        ids.push_back(addPhoto());
        addThumbnailFile(ids.back());
        views.push_back(loader(ids.back(), 512));
    }
    views[6].reset();              // gone while waiting for the gate
    views[7]->setPhoto(ids[7], 640);  // a new identity: the 512 load is cancelled, a 640 one waits
    views[0]->setPhoto(ids[0], 1024);  // cancelled while decoding: the decode still ends
    executor.drain();
    runDecodes();
    EXPECT_EQ(cache.gate().active(), 0u);
    EXPECT_EQ(cache.image(ids[6], 0, false), nullptr);
    EXPECT_EQ(cache.image(ids[7], 0, false), nullptr);
    EXPECT_EQ(cache.image(ids[0], 0, false), nullptr);  // the cancelled 512 decode stored nothing
    EXPECT_EQ(views[7]->image()->width, 640);
    EXPECT_EQ(views[0]->image()->width, 1024);
    // Decoded: six 512 loads at first, then the 1024 and 640 loads; never the gone view's.
    EXPECT_EQ(decoded.size(), 8u);
}

TEST_F(ThumbnailLoaderTest, ADecodeThatOutlivesItsCacheDeliversNothing) {
    // A view's cache belongs to its model; closing the model must not wait for decodes.
    auto own = std::make_unique<ThumbnailMemoryCache>(executor);
    const Uuid id = addPhoto();
    addThumbnailFile(id);
    auto view = std::make_unique<ThumbnailLoader>(*catalog, *own, ThumbnailLoaderServices{
        [](const std::filesystem::path&, int edge) -> std::optional<Image> {
            return Image::filled({0, 0, double(edge), double(edge)}, 3, {kLinearHalf, 0, 0, 1});
        },
        [this](std::function<void()> job) { detached.push_back(std::move(job)); }});
    view->setPhoto(id, 512);
    executor.drain();
    ASSERT_EQ(detached.size(), 1u);
    view.reset();
    own.reset();
    runDecodes();  // the decode ends after both are gone
    EXPECT_EQ(cache.image(id, 0, false), nullptr);
}

}  // namespace
}  // namespace quorvel
