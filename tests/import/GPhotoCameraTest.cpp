/*
 * Runs the libgphoto2 backend against a generated folder tree and follows its files through
 * DeviceWatcher, ImportSession and Catalog. The fixture writes a RAF, a movie and a JPEG, and a
 * test first waits until the one camera is ready, then takes file handles from its device. Results
 * of the watcher and of the import session arrive through the ManualExecutor and need
 * drainUntil(). Callbacks of single downloads and thumbnails come without a drain, so the tests
 * wait for those on futures.
 */
#include "import/DeviceWatcher.hpp"
#include "import/ImportSession.hpp"
#include "catalog/Catalog.hpp"
#include "import/cameras/GPhotoCameraBackend.hpp"

#include "platform/concurrency/ManualExecutor.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>

// libgphoto2's camera drivers leave a small allocation behind and are unloaded before exit,
// so the leak checker can neither attribute nor suppress it: leak checking is off for this
// executable only (address checks stay on). Without the address sanitizer this is unused.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;

// Binary mode keeps the bytes exact for comparison. A file that can't be opened reads as an empty
// string.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, std::string_view bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on file before the
    // next step reads them; existing content is replaced.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// libgphoto2's "Directory Browse" driver over a generated card tree, behind the real watcher.
class GPhotoCameraTest : public ::testing::Test {
protected:
    static constexpr std::time_t kRawTime = 1614834367;  // 2021-03-04 05:06:07 UTC

    // The RAF and the JPEG share the stem IMG_0001 though they lie in different folders; the scan
    // test relies on this pair being matched as a photo and its sidecar.
    GPhotoCameraTest() {
        fs::create_directories(card.path() / "DCIM/100TEST");
        fs::create_directories(card.path() / "DCIM/101TEST");
        const fs::path raw = card.path() / "DCIM/100TEST/IMG_0001.RAF";
        writeAll(raw, "FUJIFILMCCD-RAW raw bytes");
        // Sets access and modification time. This has to follow the write, which would set the
        // modification time to now.
        const struct timespec times[2] = {{kRawTime, 0}, {kRawTime, 0}};
        ::utimensat(AT_FDCWD, raw.c_str(), times, 0);
        writeAll(card.path() / "DCIM/100TEST/clip.MOV", std::string(4096, 'm'));
        const auto jpeg = testing::makeJpeg(testing::JpegOptions(64, 48, 90));
        // Kept so that downloaded and imported copies can be compared byte for byte.
        jpegBytes.assign(jpeg.begin(), jpeg.end());
        writeAll(card.path() / "DCIM/101TEST/IMG_0001.JPG", jpegBytes);
    }

    template <class F>
    bool drainUntil(F done) {
        // A camera that never gets ready makes this return false after 30 seconds, so the test
        // fails instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (executor.drain() == 0) std::this_thread::yield();
        }
        return true;
    }

    // Needs a listed camera, since at(0) throws on an empty list; callers check that first.
    // Returns null when no file has the name.
    CameraFileHandle file(const DeviceWatcher& watcher, const std::string& name) {
        for (const auto& f : watcher.cameras().at(0).device->mediaFiles())
            if (f->name() == name) return f;
        return nullptr;
    }

    CameraDownloadResult download(const CameraFileHandle& f, const fs::path& folder) {
        std::promise<CameraDownloadResult> done;
        auto result = done.get_future();
        f->download(folder, f->name(), [&](CameraDownloadResult r) { done.set_value(std::move(r)); });
        // A timeout fails the test, but get() below still waits, which keeps the promise alive
        // until the handler, which refers to it, has run.
        EXPECT_EQ(result.wait_for(30s), std::future_status::ready);
        return result.get();
    }

    // A watcher over the generated tree, its one camera ready.
    std::unique_ptr<DeviceWatcher> readyWatcher(std::int64_t streamAbove = std::int64_t{64} << 20) {
        GPhotoCameraBackend::Options options;
        // Points the driver at the generated tree. With autodetect off, a camera plugged into the
        // machine can't join the list and upset the use of the first entry.
        options.extraDevice = {"Directory Browse", "disk:" + card.path().string()};
        options.autodetect = false;
        // The default is 64 << 20, or 67108864 bytes, which is more than any file here; passing 0
        // puts each of these files above the limit.
        options.streamAbove = streamAbove;
        DeviceWatcherServices services;
        services.executor = &executor;
        services.taskPool = &pool;
        services.cameraBackend = std::make_shared<GPhotoCameraBackend>(options);
        auto watcher = std::make_unique<DeviceWatcher>(std::move(services));
        watcher->start();
        // Doesn't end the test on failure, because a function that returns a value can't use
        // ASSERT. Each caller therefore checks that the camera list isn't empty.
        EXPECT_TRUE(drainUntil([&] { return !watcher->cameras().empty() && watcher->cameras()[0].isReady; }));
        return watcher;
    }

    TempFolder card;
    TempFolder destination;
    std::string jpegBytes;
    ManualExecutor executor;
    // Declared after the executor and so destroyed before it: the workers are joined while the
    // executor they may post to still exists.
    TaskPool pool{1};
};

TEST_F(GPhotoCameraTest, ListsReadsAndDownloadsWithoutOverwriting) {
    // Built by hand and not through readyWatcher(), so streamAbove keeps the backend's own
    // default.
    GPhotoCameraBackend::Options options;
    options.extraDevice = {"Directory Browse", "disk:" + card.path().string()};
    options.autodetect = false;
    DeviceWatcherServices services;
    services.executor = &executor;
    services.taskPool = &pool;
    services.cameraBackend = std::make_shared<GPhotoCameraBackend>(options);
    DeviceWatcher watcher(std::move(services));
    watcher.start();

    ASSERT_TRUE(drainUntil([&] { return !watcher.cameras().empty() && watcher.cameras()[0].isReady; }));
    ASSERT_EQ(watcher.cameras().size(), 1u);
    EXPECT_EQ(watcher.cameras()[0].name, "Directory Browse");
    // The RAF, the movie and the JPEG, from both DCIM subfolders.
    EXPECT_EQ(watcher.cameras()[0].fileCount, 3);
    EXPECT_FALSE(watcher.cameraAccessDenied());

    auto raw = file(watcher, "IMG_0001.RAF");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->modificationDate(), CameraFile::Clock::from_time_t(kRawTime));

    SCOPED_TRACE("a download beside a taken name");
    auto jpeg = file(watcher, "IMG_0001.JPG");
    ASSERT_TRUE(jpeg);
    // Takes the name in advance. The download has to pick the next free one, IMG_0001-2.JPG with
    // the number before the extension, and leave this text untouched.
    writeAll(destination.path() / "IMG_0001.JPG", "already here");
    auto copied = download(jpeg, destination.path());
    ASSERT_TRUE(copied.path) << copied.error;
    EXPECT_EQ(*copied.path, destination.path() / "IMG_0001-2.JPG");
    EXPECT_EQ(readAll(*copied.path), jpegBytes);
    EXPECT_EQ(readAll(destination.path() / "IMG_0001.JPG"), "already here");

    std::promise<std::optional<std::vector<std::uint8_t>>> thumbnail;
    auto thumbnailResult = thumbnail.get_future();
    jpeg->requestThumbnail([&](auto bytes) { thumbnail.set_value(std::move(bytes)); });
    ASSERT_EQ(thumbnailResult.wait_for(30s), std::future_status::ready);
    // The generated JPEG yields no thumbnail, and the handler must still be called, with an empty
    // value.
    EXPECT_FALSE(thumbnailResult.get());

    SCOPED_TRACE("a file deleted after the catalogue was read");
    // The handle in `raw` outlives the file on the card, so the failure shows only when the
    // download is tried.
    fs::remove(card.path() / "DCIM/100TEST/IMG_0001.RAF");
    auto failed = download(raw, destination.path());
    EXPECT_FALSE(failed.path);
    EXPECT_FALSE(failed.error.empty());
    // The full listing also proves that the failed download left no file behind, under its own
    // name or another.
    EXPECT_EQ(namesIn(destination.path()), (std::vector<std::string>{"IMG_0001-2.JPG", "IMG_0001.JPG"}));
}

TEST_F(GPhotoCameraTest, ACancelledThumbnailRequestNeverRuns) {
    auto watcher = readyWatcher();
    ASSERT_FALSE(watcher->cameras().empty());
    auto jpeg = file(*watcher, "IMG_0001.JPG");
    ASSERT_TRUE(jpeg);
    // The download occupies the camera's worker, so the thumbnail waits its turn behind it.
    std::promise<CameraDownloadResult> downloaded;
    jpeg->download(destination.path(), "IMG_0001.JPG", [&](CameraDownloadResult r) { downloaded.set_value(r); });
    std::atomic<bool> ran{false};
    // Cancelled straight away, while the download is ahead of it. The request object must not be
    // null here.
    jpeg->requestThumbnail([&](auto) { ran = true; })->cancel();
    // Requests are expected to be served in order, so once this later one has answered, the
    // cancelled one would have run already if it were going to.
    std::promise<void> after;
    jpeg->requestThumbnail([&](auto) { after.set_value(); });
    ASSERT_EQ(after.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_FALSE(ran);
}

TEST_F(GPhotoCameraTest, StreamedDownloadsNeverOverwriteAndLeaveNoPartialFile) {
    // A limit of 0 sends these small files down the streaming path, where the naming and cleanup
    // rules must hold just as they do for the default limit.
    auto watcher = readyWatcher(0);
    ASSERT_FALSE(watcher->cameras().empty());
    auto clip = file(*watcher, "clip.MOV");
    auto raw = file(*watcher, "IMG_0001.RAF");
    ASSERT_TRUE(clip && raw);

    writeAll(destination.path() / "clip.MOV", "already here");
    auto copied = download(clip, destination.path());
    ASSERT_TRUE(copied.path) << copied.error;
    EXPECT_EQ(*copied.path, destination.path() / "clip-2.MOV");
    EXPECT_EQ(readAll(*copied.path), std::string(4096, 'm'));
    EXPECT_EQ(readAll(destination.path() / "clip.MOV"), "already here");

    fs::remove(card.path() / "DCIM/100TEST/IMG_0001.RAF");
    auto failed = download(raw, destination.path());
    EXPECT_FALSE(failed.path);
    EXPECT_FALSE(failed.error.empty());
    // A partly written file of the failed stream would show up as a third name.
    EXPECT_EQ(namesIn(destination.path()), (std::vector<std::string>{"clip-2.MOV", "clip.MOV"}));
}

TEST_F(GPhotoCameraTest, AScanListsTheMediaListWithSidecarsAndFileTimes) {
    auto watcher = readyWatcher();
    ASSERT_FALSE(watcher->cameras().empty());
    TempFolder library;
    Catalog catalog(CatalogServices{&executor, nullptr, nullptr, &pool}, library.path() / "Library");
    catalog.load();
    ImportSession session(ImportSource::camera(watcher->cameras()[0]), ImportServices{&executor, &pool, nullptr});
    bool scanned = false;
    // The callback needs the executor, so `scanned` turns true only inside drainUntil().
    session.scan(catalog, [&] { scanned = true; });
    ASSERT_TRUE(drainUntil([&] { return scanned; }));

    // Two of the three files: clip.MOV is counted by the camera but isn't offered for import.
    ASSERT_EQ(session.candidates().size(), 2u);
    const ImportCandidate& raw = session.candidates()[0];
    const ImportCandidate& jpeg = session.candidates()[1];
    EXPECT_EQ(raw.name, "IMG_0001.RAF");
    EXPECT_TRUE(raw.isRAW);
    // The fake RAF has no readable capture date, so the date has to be the file time that the
    // fixture set.
    EXPECT_EQ(raw.date, Date::fromSecondsSince1970(static_cast<double>(kRawTime)));
    EXPECT_EQ(jpeg.name, "IMG_0001.JPG");
    EXPECT_TRUE(jpeg.isSidecar);
    // A sidecar is left out of the selection by default, which is why the import test has to
    // change that setting.
    EXPECT_FALSE(jpeg.include);
    EXPECT_TRUE(session.copyIntoLibrary());

    // The outer optional tells that the callback has run, the inner one whether it brought an
    // image. Here the first must be set and the second empty.
    std::optional<std::optional<Image>> preview;
    session.thumbnail(raw, {}, [&](std::optional<Image> image) { preview = std::move(image); });
    ASSERT_TRUE(drainUntil([&] { return preview.has_value(); }));
    EXPECT_FALSE(preview->has_value());
}

TEST_F(GPhotoCameraTest, AnImportDownloadsIntoTheLibrary) {
    auto watcher = readyWatcher();
    ASSERT_FALSE(watcher->cameras().empty());
    TempFolder library;
    Catalog catalog(CatalogServices{&executor, nullptr, nullptr, &pool}, library.path() / "Library");
    catalog.load();
    ImportSession session(ImportSource::camera(watcher->cameras()[0]), ImportServices{&executor, &pool, nullptr});
    bool scanned = false;
    session.scan(catalog, [&] { scanned = true; });
    ASSERT_TRUE(drainUntil([&] { return scanned; }));
    // Otherwise the JPEG would be skipped as the RAF's sidecar, leaving only the RAF, which can't
    // be imported.
    session.setSkipSidecars(false);
    // Stays empty until the import has finished, so an import that ends with no photos can be told
    // from one still running.
    std::optional<std::vector<Uuid>> ids;
    session.importSelected(catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));

    // The RAF holds no picture: downloaded, refused, and left in the originals folder.
    EXPECT_EQ(session.failures(), (std::vector<std::string>{"IMG_0001.RAF: IMG_0001.RAF isn't a photo Quorvel can read."}));
    // One id for two downloaded files: the refused RAF gets none. The check also guards the
    // front() call that follows.
    ASSERT_EQ(ids->size(), 1u);
    const auto photo = catalog.photo(ids->front());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->filename, "IMG_0001.JPG");
    EXPECT_TRUE(photo->isManaged);
    EXPECT_EQ(photo->pixelWidth, 64);
    // The three steps up remove the file name and two folder levels, so a managed photo lies
    // exactly two folders below Originals.
    EXPECT_EQ(fs::path(photo->path).parent_path().parent_path().parent_path(), catalog.libraryURL() / "Originals");
    EXPECT_EQ(readAll(photo->path), jpegBytes);
}

}  // namespace
}  // namespace quorvel
