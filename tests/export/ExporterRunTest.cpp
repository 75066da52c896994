// The exporter's run with a renderer whose timing the tests control: worker counts, file
// names, the quality handed to the encoder, Stop, failures and names taken meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/Exporter.hpp"
#include "platform/concurrency/RunLoopExecutor.hpp"
#include "platform/files/FileOperations.hpp"
#include "render/RenderService.hpp"
#include "support/TempFolder.hpp"
#include "support/PassThroughStages.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// A renderer that writes "bytes of <filename>" and lets a test hold any photo in its render
// until a condition holds (or the photo is stopped, which ends it with TaskCancelled).
class FakeRendering {
public:
    // Since the lock is already held, a condition may call inRender, startedCount and
    // finishedCount but not peak, started, finished or qualities, which would lock the same
    // non-recursive mutex again.
    std::function<bool(const CatalogPhoto&)> holdWhile;  // evaluated under the lock

    // Both callbacks stand in for the render service. The second captures this object, so the fake
    // has to outlive any run that uses the returned value.
    ExportRendering rendering() {
        ExportRendering r;
        // Passes on nothing but the id, without opening the file; exportData uses that id to find
        // the photo again.
        r.capturedPhoto = [](const CatalogPhoto& p) {
            CapturedPhoto c;
            c.id = p.id;
            return c;
        };
        r.exportData = [this](const ExportRenderRequest& request, std::stop_token stop) {
            // Done without the lock, which is fine as long as photos is not changed while a run is
            // going on.
            const CatalogPhoto& photo = photoWithId(request.photo.id);
            const std::string& name = photo.filename;
            {
                std::unique_lock lock(mutex_);
                // The start is recorded before the hold, so a test can see a photo in flight while
                // it is still being held. The peak is updated in the same locked step as the
                // count, so no higher value slips by.
                qualities_.push_back(request.quality);
                started_.push_back(name);
                ++inRender_;
                peak_ = std::max(peak_, inRender_);
            }
            // Tells waitUntil and other held renders that one more photo has started; their
            // conditions may depend on that count.
            changed_.notify_all();
            std::unique_lock lock(mutex_);
            // The wait returns the condition's last value, so it is false only if stop was
            // requested while the photo was still held. A photo whose condition already allows it
            // to go on delivers its bytes even after a stop.
            const bool stopped =
                !changed_.wait(lock, stop, [&] { return !holdWhile || !holdWhile(photo); });
            // The bookkeeping comes before the throw, so a stopped photo also leaves the in-flight
            // count and appears in the finished list.
            --inRender_;
            finished_.push_back(name);
            // The finished count has changed, which may be exactly what another held photo is
            // waiting for.
            changed_.notify_all();
            if (stopped) throw TaskCancelled();
            const std::string bytes = "bytes of " + name;
            return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        };
        return r;
    }

    // Wakes held renders to look at their condition again (call after changing its inputs).
    void poke() {
        { std::lock_guard lock(mutex_); }
        // Taking and releasing the mutex first closes a gap: a render that has just found its
        // condition false holds the mutex until it sleeps, so this notification cannot fall
        // between its check and its sleep.
        changed_.notify_all();
    }
    // Waits on the calling thread until `condition` holds (evaluated under the lock).
    void waitUntil(const std::function<bool()>& condition) {
        // Takes no stop token, so a condition that never becomes true blocks for good. The loop
        // does not turn meanwhile if this is called on the loop's thread, so a condition must not
        // depend on loop callbacks.
        std::unique_lock lock(mutex_);
        changed_.wait(lock, condition);
    }
    // Under the lock, for holdWhile and waitUntil conditions.
    int inRender() const { return inRender_; }
    // Takes no lock itself, because its callers are conditions that already run under it.
    std::size_t startedCount() const { return started_.size(); }
    std::size_t finishedCount() const { return finished_.size(); }

    // This and the three getters after it lock for themselves and return copies, so test code can
    // call them while renders are still running.
    int peak() {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    std::vector<std::string> started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<std::string> finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }
    std::vector<double> qualities() {
        std::lock_guard lock(mutex_);
        return qualities_;
    }

    std::vector<CatalogPhoto> photos;  // set before a run, read-only during it

private:
    // Looks up by id because filenames are not unique here: several tests export two photos with
    // the same name.
    const CatalogPhoto& photoWithId(const Uuid& id) const {
        for (const auto& p : photos)
            if (p.id == id) return p;
        throw std::logic_error("a photo the test did not give");
    }
    std::mutex mutex_;
    // The _any variant is needed for the wait that takes a stop token; std::condition_variable has
    // no such overload.
    std::condition_variable_any changed_;
    int inRender_ = 0;
    int peak_ = 0;
    std::vector<std::string> started_, finished_;
    std::vector<double> qualities_;
};

// The default folder need not exist, because the fake renderer never opens the path. Tests that
// copy or look for the original pass a real folder.
CatalogPhoto photo(const std::string& filename, const std::string& folder = "/nowhere") {
    CatalogPhoto p;
    p.filename = filename;
    p.path = folder + "/" + filename;
    p.importedAt = Date::fromSecondsSince1970(1717272000);  // 2024-06-01 20:00 UTC
    return p;
}

// Numbers start at 1, so P7.jpg sits at index 6 and its position in an export is 7.
std::vector<CatalogPhoto> numbered(int count) {
    std::vector<CatalogPhoto> photos;
    for (int i = 1; i <= count; ++i) photos.push_back(photo("P" + std::to_string(i) + ".jpg"));
    return photos;
}

// Sets no format and relies on the default one, which the .jpg names expected throughout these
// tests depend on.
ExportSettings jpegSettings() {
    ExportSettings s;
    s.includeMetadata = false;
    return s;
}

std::vector<std::string> namesOf(const Paths& paths) {
    std::vector<std::string> names;
    for (const auto& p : paths) names.push_back(p.filename().string());
    return names;
}

// Runs one export to its end on the loop; `afterStart` runs once the first photos are
// submitted, before the loop turns.
Paths runExport(Exporter& exporter, RunLoopExecutor& loop, std::vector<CatalogPhoto> photos, const fs::path& folder,
                const ExportSettings& settings, ExportRendering rendering,
                const std::function<void()>& afterStart = {}) {
    Paths result;
    // Records that the completion has run. Should that happen before the loop is entered, the loop
    // is skipped, as the callback that stops it has already been used.
    bool finished = false;
    exporter.export_(std::move(photos), folder, settings, std::move(rendering), [&](Paths written) {
        result = std::move(written);
        finished = true;
        loop.stop();
    });
    // Runs on the calling thread while the loop is idle, so it can inspect renders in flight
    // before any result has been handled.
    if (afterStart) afterStart();
    if (!finished) loop.run();
    return result;
}

// One exporter with everything around it, for a pretended number of processors. The exporter is
// constructed from the loop and the pool, so both are declared ahead of it and outlive it.
struct Harness {
    explicit Harness(int processors) : exporter(loop, pool, [processors] { return processors; }) {}
    RunLoopExecutor loop;
    // Eight threads are twice the largest worker count, so a limit seen in these tests comes from
    // the exporter and not from a full pool.
    TaskPool pool{8};
    Exporter exporter;
    FakeRendering fake;
    testing::TempFolder folder;

    Paths run(std::vector<CatalogPhoto> photos, const ExportSettings& settings = jpegSettings(),
              const std::function<void()>& afterStart = {}) {
        // The fake needs its own copy before the list is moved into the exporter, or it could not
        // find the photos by id.
        fake.photos = photos;
        return runExport(exporter, loop, std::move(photos), folder.path(), settings, fake.rendering(), afterStart);
    }
};

// The numbers fit half the processors, held between 2 and 4 and then capped by the number of
// photos: 5 gives 2, 6 gives 3, 64 gives 4, and a single photo gives 1 everywhere.
TEST(ExporterRun, WorkerCountFollowsProcessorsAndPhotos) {
    struct Case {
        int processors;
        int forOnePhoto;
        int forTenPhotos;
    } cases[] = {{1, 1, 2}, {2, 1, 2}, {3, 1, 2}, {4, 1, 2}, {5, 1, 2},
                 {6, 1, 3}, {7, 1, 3}, {8, 1, 4}, {64, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.processors) + " processors");
        EXPECT_EQ(Exporter::workerCount(1, c.processors), c.forOnePhoto);
        EXPECT_EQ(Exporter::workerCount(10, c.processors), c.forTenPhotos);
    }
    // The real count depends on the machine running the test, so only its lower bound can be
    // checked.
    EXPECT_GE(Exporter::activeProcessorCount(), 1);
}

TEST(ExporterRun, PhotosInFlightPeakAtTheWorkerCount) {
    struct Case {
        int processors;
        int photos;
        // The smaller of worker count and photo count: 8 processors allow 4 workers, so 10 photos
        // peak at 4, while 3 photos on 64 processors peak at 3.
        int peak;
    } cases[] = {{8, 10, 4}, {2, 10, 2}, {8, 1, 1}, {64, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.photos) + " photos on " + std::to_string(c.processors) + " processors");
        Harness h(c.processors);
        // Every render is held until the expected number is in flight and the pool has taken
        // every task submitted before a marker task of the same lane, so one too many would
        // be in flight as well.
        std::atomic<bool> released{false};
        h.fake.holdWhile = [&](const CatalogPhoto&) { return !released.load(); };
        const Paths written = h.run(numbered(c.photos), jpegSettings(), [&] {
            // Waits for at least the expected number, not exactly that number, so that one photo
            // too many fails the check below instead of hanging here.
            h.fake.waitUntil([&] { return h.fake.inRender() >= c.peak; });
            h.pool.submit(TaskPriority::userInitiated, [] {}).future().wait();
            // Must be set before the poke. The other way round, woken renders could find it still
            // false and go back to sleep with nobody left to wake them.
            released = true;
            h.fake.poke();
        });
        EXPECT_EQ(h.fake.peak(), c.peak);
        EXPECT_EQ(written.size(), std::size_t(c.photos));
        EXPECT_EQ(h.exporter.done(), c.photos);
        EXPECT_FALSE(h.exporter.running());
    }
}

TEST(ExporterRun, AFreeWorkerTakesTheNextPhotoWhileASlowOneIsHeld) {
    Harness h(2);
    // The first photo is held until all nine others have finished on the other worker.
    h.fake.holdWhile = [&](const CatalogPhoto& p) { return p.filename == "P1.jpg" && h.fake.finishedCount() < 9; };
    const Paths written = h.run(numbered(10));
    // The first two start together; after them, list order on the free worker.
    auto started = h.fake.started();
    ASSERT_EQ(started.size(), 10u);
    // Compared as a set because two pool threads race to record the first two starts; either order
    // is right.
    EXPECT_EQ(std::set<std::string>(started.begin(), started.begin() + 2), (std::set<std::string>{"P1.jpg", "P2.jpg"}));
    for (int i = 3; i <= 10; ++i) EXPECT_EQ(started[std::size_t(i - 1)], "P" + std::to_string(i) + ".jpg");
    // P1 finishes last yet is returned first below, which shows that results follow the order of
    // the photo list and not of completion.
    EXPECT_EQ(h.fake.finished().back(), "P1.jpg");
    EXPECT_EQ(h.fake.peak(), 2);
    EXPECT_EQ(namesOf(written), (std::vector<std::string>{"P1.jpg", "P2.jpg", "P3.jpg", "P4.jpg", "P5.jpg", "P6.jpg",
                                                          "P7.jpg", "P8.jpg", "P9.jpg", "P10.jpg"}));
}

TEST(ExporterRun, FileNames) {
    // Day stems are local days: 20:00 UTC on 1 June is already 2 June in Auckland.
    const char* oldTz = std::getenv("TZ");
    // Copied at once, because setenv may invalidate the pointer that getenv returned. After this
    // the pointer only tells whether the variable was set at all.
    const std::string savedTz = oldTz ? oldTz : "";
    ::setenv("TZ", "Pacific/Auckland", 1);
    ::tzset();

    auto withCapture = [](CatalogPhoto p, double since1970) {
        p.captureDate = Date::fromSecondsSince1970(since1970);
        return p;
    };
    // Starts from the metadata-free settings and changes just what decides a name: format for the
    // extension, naming scheme and prefix.
    auto settings = [](ExportSettings::Format format, ExportSettings::Naming naming, std::string custom = "Quorvel") {
        ExportSettings s = jpegSettings();
        s.format = format;
        s.naming = naming;
        s.customName = std::move(custom);
        return s;
    };
    using F = ExportSettings::Format;
    using N = ExportSettings::Naming;
    std::vector<CatalogPhoto> eight = numbered(8);
    // Only the seventh photo has a capture date, so it alone is named by that day; the others fall
    // back to the import date. Its number stays 007, since numbering follows the position in the
    // list and does not restart for another day.
    eight[6] = withCapture(eight[6], 1704067200);  // 2024-01-01 00:00 UTC: 13:00 in Auckland

    // Taken names get -2, -3 and so on, whether the file was there before or belongs to the same
    // run. A slash or control character becomes one underscore, so a prefix of "a/b" gives
    // a_b-001.jpg and cannot lead into another folder. Dots stay in a prefix, but an original name
    // of nothing but dots becomes Untitled.
    struct Case {
        const char* label;
        ExportSettings settings;
        std::vector<CatalogPhoto> photos;
        std::vector<std::string> existing;
        std::vector<std::string> expected;  // returned names, in photo order
    } cases[] = {
        {"same original names", settings(F::jpeg, N::original), {photo("IMG_0001.CR3"), photo("IMG_0001.CR3")}, {},
         {"IMG_0001.jpg", "IMG_0001-2.jpg"}},
        {"same names, one in the folder", settings(F::jpeg, N::original),
         {photo("IMG_0001.CR3"), photo("IMG_0001.CR3")}, {"IMG_0001.jpg"}, {"IMG_0001-2.jpg", "IMG_0001-3.jpg"}},
        {"empty custom name", settings(F::jpeg, N::custom, ""), numbered(2), {}, {"Photo-001.jpg", "Photo-002.jpg"}},
        {"retry into the same folder", settings(F::jpeg, N::custom, ""), numbered(2),
         {"Photo-001.jpg", "Photo-002.jpg"}, {"Photo-001-2.jpg", "Photo-002-2.jpg"}},
        {"leading space kept", settings(F::heif, N::custom, " Trip"), numbered(2), {},
         {" Trip-001.heic", " Trip-002.heic"}},
        {"import day or capture day, by position", settings(F::tiff16, N::date), eight, {},
         {"2024-06-02-001.tiff", "2024-06-02-002.tiff", "2024-06-02-003.tiff", "2024-06-02-004.tiff",
          "2024-06-02-005.tiff", "2024-06-02-006.tiff", "2024-01-01-007.tiff", "2024-06-02-008.tiff"}},
        {"prefix climbing out", settings(F::jpeg, N::custom, "../x"), numbered(1), {}, {".._x-001.jpg"}},
        {"prefix with a folder", settings(F::jpeg, N::custom, "a/b"), numbered(1), {}, {"a_b-001.jpg"}},
        {"prefix with control characters", settings(F::jpeg, N::custom, std::string("t\n\x7f", 3)), numbered(1),
         {}, {"t__-001.jpg"}},
        {"prefix only dots", settings(F::jpeg, N::custom, ".."), numbered(1), {}, {"..-001.jpg"}},
        {"stem with a slash", settings(F::jpeg, N::original), {photo("a/..\x01.NEF")}, {}, {"a_.._.jpg"}},
        {"original name of dots", settings(F::jpeg, N::original), {photo("..")}, {}, {"Untitled.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case, so the files of one case cannot push the names of the next
        // to a higher number.
        Harness h(8);
        for (const auto& name : c.existing) testing::writeText(h.folder / name, "earlier");
        const Paths written = h.run(c.photos, c.settings);
        EXPECT_EQ(namesOf(written), c.expected);
        // Needed besides the names, because a photo that failed would show up here with its
        // reason.
        EXPECT_TRUE(h.exporter.failures().empty());
        // The comparison above looks at the last path component alone, so this is what proves that
        // no name escaped the export folder.
        for (const auto& p : written) EXPECT_EQ(p.parent_path(), h.folder.path());
        // Nothing but the earlier files and the written ones: no temporary files left.
        std::set<std::string> expectedNames(c.existing.begin(), c.existing.end());
        expectedNames.insert(c.expected.begin(), c.expected.end());
        EXPECT_EQ(h.folder.names(), expectedNames);
        // Name clashes must be solved by numbering, so a file that was there before keeps its
        // contents.
        for (const auto& name : c.existing) EXPECT_EQ(testing::readText(h.folder / name), "earlier");
    }
    // Position padding beyond three digits, and stems from the file name alone.
    struct Stem {
        CatalogPhoto photo;
        int position;
        ExportSettings settings;
        // Stem and extension, the latter without its dot and empty if the original has none. Only
        // the last extension is cut, so archive.tar.gz gives archive.tar, and a leading dot as in
        // .hidden counts as part of the stem.
        std::pair<std::string, std::string> expected;
    } stems[] = {
        {photo("x.jpg"), 1000, settings(F::jpeg, N::custom, "Trip"), {"Trip-1000", "jpg"}},
        {photo("DSC_1.NEF"), 1, settings(F::original, N::original), {"DSC_1", "NEF"}},
        {photo("README"), 1, settings(F::original, N::original), {"README", ""}},
        {photo("archive.tar.gz"), 1, settings(F::jpeg, N::original), {"archive.tar", "jpg"}},
        {photo(".hidden"), 1, settings(F::jpeg, N::original), {".hidden", "jpg"}},
    };
    for (const Stem& s : stems) {
        SCOPED_TRACE(s.photo.filename);
        EXPECT_EQ(Exporter::fileStem(s.photo, s.position, s.settings), s.expected);
    }
    // The time zone belongs to the whole process, so later tests would inherit it. A variable that
    // was not set before is removed again and not left behind as an empty one.
    if (oldTz)
        ::setenv("TZ", savedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// The percentage is divided by 100 and held between 0.1 and 1: 5 would give 0.05 and is raised to
// 0.1, 500 would give 5 and is cut to 1. NaN has no place in that range and is sent as 0.9.
TEST(ExporterRun, QualityReachingTheEncoder) {
    struct Case {
        double quality;
        double encoder;
    } cases[] = {{90, 0.9}, {5, 0.1}, {500, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0.9}, {-20, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        Harness h(8);
        ExportSettings s = jpegSettings();
        s.quality = c.quality;
        h.run(numbered(1), s);
        // Makes sure the render was reached exactly once before its first quality is read.
        ASSERT_EQ(h.fake.qualities().size(), 1u);
        EXPECT_DOUBLE_EQ(h.fake.qualities()[0], c.encoder);
    }
}

TEST(ExporterRun, PublishedFieldsAnnounceEachStoredChange) {
    Harness h(8);
    std::vector<std::string> seen;
    // The handler reads the value back through the exporter, so the strings also prove that a
    // field is stored before its change is announced.
    auto connection = h.exporter.changed.connect([&](Exporter::Field f) {
        switch (f) {
        case Exporter::Field::done: seen.push_back("done " + std::to_string(h.exporter.done())); break;
        case Exporter::Field::total: seen.push_back("total " + std::to_string(h.exporter.total())); break;
        case Exporter::Field::running: seen.push_back(h.exporter.running() ? "running" : "idle"); break;
        case Exporter::Field::failures:
            seen.push_back("failures " + std::to_string(h.exporter.failures().size()));
            break;
        }
    });
    h.fake.holdWhile = [](const CatalogPhoto&) { return false; };
    h.run(numbered(2));
    // No "done 0" or "failures 0" shows up, because those fields already had these values and an
    // unchanged value is not announced.
    EXPECT_EQ(seen, (std::vector<std::string>{"running", "total 2", "done 1", "done 2", "idle"}));
    seen.clear();
    h.run({});
    // An empty list still runs from start to idle. Progress left from the run before is reset
    // first, which is why both zeros are announced this time.
    EXPECT_EQ(seen, (std::vector<std::string>{"running", "done 0", "total 0", "idle"}));
}

TEST(ExporterRun, StopEndsTheRunWithTheFilesWritten) {
    Harness h(8);
    // The first ten photos finish at once; every later one is held until it is stopped.
    h.fake.holdWhile = [](const CatalogPhoto& p) { return std::stoi(p.filename.substr(1)) > 10; };
    auto connection = h.exporter.changed.connect([&](Exporter::Field f) {
        // Stop is called from inside the exporter's own notification, in the middle of handling
        // the tenth result, so this covers that re-entrant call as well.
        if (f == Exporter::Field::done && h.exporter.done() == 10) h.exporter.stop();
    });
    const Paths written = h.run(numbered(100));
    EXPECT_TRUE(h.exporter.cancelled());
    // A photo ended by Stop is not a failure and, as the count below shows, does not count as done
    // either.
    EXPECT_TRUE(h.exporter.failures().empty());
    EXPECT_EQ(h.exporter.done(), 10);
    EXPECT_EQ(h.exporter.total(), 100);
    // With 8 processors there are four workers, so 10 finished photos plus 4 in flight give 14.
    EXPECT_LE(h.fake.started().size(), 14u);  // at most the four workers' photos after the tenth
    std::vector<std::string> firstTen;
    for (int i = 1; i <= 10; ++i) firstTen.push_back("P" + std::to_string(i) + ".jpg");
    EXPECT_EQ(namesOf(written), firstTen);
    // The photos that were stopped while rendering have left nothing in the folder.
    EXPECT_EQ(h.folder.names(), std::set<std::string>(firstTen.begin(), firstTen.end()));

    // The next run starts afresh.
    h.fake.holdWhile = {};
    // An empty holdWhile holds nothing, so this run goes straight through, and the cancelled flag
    // from the stopped run has to be cleared by it.
    EXPECT_EQ(h.run(numbered(1)).size(), 1u);
    EXPECT_FALSE(h.exporter.cancelled());
}

TEST(ExporterRun, FailedWritesLeaveNothingAndOneLineEach) {
    struct Case {
        const char* label;
        ExportSettings::Format format;
        // The step that is made to fail. Data, sync and rename are three stages of writing a
        // rendered file, while CopyData concerns the original format, which copies the source
        // instead of rendering it.
        FileFaultPoint point;
        int error;
    } cases[] = {{"full disk while writing", ExportSettings::Format::jpeg, FileFaultPoint::WriteData, ENOSPC},
                 {"flush fails", ExportSettings::Format::heif, FileFaultPoint::SyncFile, EIO},
                 {"read-only folder", ExportSettings::Format::jpeg, FileFaultPoint::Rename, EROFS},
                 {"copy fails part-way", ExportSettings::Format::original, FileFaultPoint::CopyData, ENOSPC}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Harness h(8);
        testing::TempFolder originals;
        // The original must really exist for the copy case; the rendered cases never open it.
        testing::writeText(originals / "IMG_1.JPG", std::string(3 << 20, 'o'));  // several copy chunks
        ExportSettings s = jpegSettings();
        s.format = c.format;
        Paths written;
        {
            // The fault lasts for this block alone, so the checks below work with normal file
            // operations again.
            ScopedFileFault fault(c.point, c.error);
            written = h.run({photo("IMG_1.JPG", originals.path().string())}, s);
        }
        EXPECT_TRUE(written.empty());
        // The line joins the photo's filename and the system's text for the error code. Building
        // the text from the code avoids fixed wording that differs between platforms.
        EXPECT_EQ(h.exporter.failures(),
                  std::vector<std::string>{"IMG_1.JPG: " + std::error_code(c.error, std::generic_category()).message()});
        EXPECT_EQ(h.exporter.done(), 1);
        // An empty folder rules out temporary files too, even for the rename case, where the data
        // had been written before the failure.
        EXPECT_TRUE(h.folder.names().empty());
    }
}

TEST(ExporterRun, MissingOriginalsFailEveryPhotoWithTheirSentence) {
    Harness h(8);
    testing::TempFolder empty;
    // A mixture of two renderers: lookup of the original is replaced below by the real one, while
    // rendering stays with the fake, which a missing original must never reach.
    ExportRendering rendering = h.fake.rendering();
    rendering.capturedPhoto = ExportRendering::with(std::make_shared<RenderService>(
                                                        testing::makePassThroughRenderer(), nullptr, nullptr))
                                  .capturedPhoto;
    std::vector<CatalogPhoto> photos = {photo("A.CR3", empty.path().string()), photo("B.jpg", empty.path().string()),
                                        photo("C.NEF", empty.path().string())};
    // Calls runExport directly, because the harness's own run would build the fake's callbacks
    // again and drop the replaced one.
    const Paths written = runExport(h.exporter, h.loop, photos, h.folder.path(), jpegSettings(), rendering);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(h.exporter.done(), 3);
    EXPECT_EQ(h.exporter.total(), 3);
    // Three workers may fail in any order, so the lines are compared without order but with
    // duplicates still counted.
    std::multiset<std::string> lines(h.exporter.failures().begin(), h.exporter.failures().end());
    std::multiset<std::string> expected;
    for (const auto& p : photos)
        expected.insert(p.filename + ": The original of " + p.filename + " can't be found. Was its disk or card removed?");
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(h.folder.names().empty());

    // A copy of a missing original fails with the file system's words.
    ExportSettings copy = jpegSettings();
    copy.format = ExportSettings::Format::original;
    // The exporter is used a second time here, and the check after it expects one line, so the
    // failures of the run before must have been cleared.
    EXPECT_TRUE(runExport(h.exporter, h.loop, {photos[0]}, h.folder.path(), copy, rendering).empty());
    EXPECT_EQ(h.exporter.failures(),
              std::vector<std::string>{"A.CR3: " + std::make_error_code(std::errc::no_such_file_or_directory).message()});
}

TEST(ExporterRun, ANameTakenAfterReservationIsLeftAloneAndTheNextFreeNameUsed) {
    // Two processors give two workers, and the test needs both: each photo waits for something the
    // other one does.
    Harness h(2);
    const fs::path taken = h.folder / "IMG_0001.jpg";
    // Atomic because it is set in the exporter's notification without the fake's lock, while the
    // held render reads it on a pool thread.
    std::atomic<bool> firstDone{false};
    auto connection = h.exporter.changed.connect([&](Exporter::Field f) {
        if (f == Exporter::Field::done && h.exporter.done() == 1) {
            // Set before the poke, so the second photo sees the new value when it wakes and checks
            // again.
            firstDone = true;
            h.fake.poke();
        }
    });
    // Both have the same filename and so compete for one stem. The code below tells them apart by
    // id.
    const std::vector<CatalogPhoto> photos = {photo("IMG_0001.CR3"), photo("IMG_0001.CR3")};
    // The first photo holds until the second has reserved IMG_0001-2.jpg and is rendering;
    // then another program creates IMG_0001.jpg. The second photo is held until the first is
    // done, so IMG_0001-2.jpg is not on disk yet when the first looks for a free name.
    bool created = false;
    // Runs under the fake's lock, so the plain bool above needs no protection of its own. The
    // start of the second photo sends a notification, which makes the first one check the count
    // again.
    h.fake.holdWhile = [&](const CatalogPhoto& p) {
        if (p.id != photos[0].id) return !firstDone.load();
        if (h.fake.startedCount() < 2) return true;
        // The file is created before the condition lets go, so it is certain to be there when the
        // first photo's bytes reach the exporter for writing.
        if (!created) testing::writeText(taken, "another program's file");
        created = true;
        return false;
    };
    const Paths written = h.run(photos);
    // The first photo skips its own lost name and also -2, which is reserved but not yet on disk,
    // and ends at -3. Looking at the disk alone would have picked -2 and collided with the second
    // photo.
    EXPECT_EQ(namesOf(written), (std::vector<std::string>{"IMG_0001-3.jpg", "IMG_0001-2.jpg"}));
    EXPECT_EQ(testing::readText(taken), "another program's file");
    EXPECT_EQ(testing::readText(written[0]), "bytes of IMG_0001.CR3");
    EXPECT_EQ(h.folder.names(), (std::set<std::string>{"IMG_0001.jpg", "IMG_0001-2.jpg", "IMG_0001-3.jpg"}));
    // Losing a reserved name is handled by moving on to another one, so the user sees no failure
    // line for it.
    EXPECT_TRUE(h.exporter.failures().empty());
}

}  // namespace
}  // namespace quorvel
