/*
 * Runs whole imports against a real catalog folder and checks how many files are worked on at
 * once, where copies land, which photos and failures come out, and when a run stops. A test builds
 * a source on disk or a fake camera, takes the services with a fixed date, swaps in hooks that
 * wait or fail, scans, sets the session's options and then imports. The hooks run on pool threads
 * while results arrive through the executor, so a test that holds a file with a latch has to keep
 * draining the executor and open the latch itself. Two plain tests at the end check temporary file
 * names and message texts.
 */
#include "import/ImportMessages.hpp"
#include "import/ImportOriginals.hpp"
#include "import/ImportSession.hpp"

#include "import/ImportSessionFixture.hpp"
#include "import/ImportTestSupport.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/files/FileOperations.hpp"
#include "support/Latch.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ImportSessionFixture;
using testing::Latch;
using testing::readText;
using testing::writeText;

// 12:00 in Berlin on 17 May 2024: the day folder Originals/2024/2024-05-17.
const Date kNoon = Date::fromSecondsSince1970(1715940000);

// The same width and height are used wherever the contents don't matter; tests that must tell two
// copies apart pass other sizes.
std::string jpegBytes(int width = 64, int height = 48) {
    const auto bytes = testing::makeJpeg(testing::JpegOptions(width, height, 90));
    return {bytes.begin(), bytes.end()};
}

// Every file below `folder`, relative, hidden ones included.
std::vector<std::string> filesBelow(const fs::path& folder) {
    // The error_code overloads turn a missing folder into an empty list instead of an exception,
    // which lets tests ask about Originals before anything was copied.
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_directory()) out.push_back(fs::relative(it->path(), folder).string());
    // Directory order is unspecified, so the list is sorted before it is compared with a literal
    // one. A hyphen sorts before a dot: DSC_0001-2.JPG comes ahead of DSC_0001.JPG.
    std::sort(out.begin(), out.end());
    return out;
}

// Metadata reads that count the files inside them at once. When `settleAt` files are
// inside, the gate waits a moment more (so a surplus worker would show) and then lets all
// through for good; a run that never gets that far passes after two seconds.
class CountingReader {
public:
    explicit CountingReader(int settleAt) : settleAt_(settleAt) {}
    // The returned function keeps a pointer to this object, so the reader has to outlive the run
    // that uses it.
    std::function<PhotoMetadata::ReadWithThumbnail(const fs::path&, int)> reader() {
        return [this](const fs::path& file, int edge) {
            {
                std::unique_lock lock(mutex_);
                ++inside_;
                peak_ = std::max(peak_, inside_);
                // With settleAt 4, the fourth file to enter gives up the mutex and sleeps. A fifth
                // worker could then get in and raise the peak to 5; had the mutex stayed locked,
                // it would be stuck outside and go uncounted.
                if (!open_ && inside_ >= settleAt_) {
                    lock.unlock();
                    std::this_thread::sleep_for(100ms);
                    lock.lock();
                    open_ = true;
                    cv_.notify_all();
                }
                // Files that came early wait here so that they overlap with later ones. The time
                // limit keeps a run with too few workers from hanging: it goes on, and the low
                // peak fails the test.
                cv_.wait_for(lock, 2s, [&] { return open_; });
            }
            auto result = PhotoMetadata::readWithThumbnail(file, edge);
            // The count drops only after the read has ended, so a file counts as inside for the
            // whole read and not just while it waits at the gate.
            std::lock_guard lock(mutex_);
            --inside_;
            return result;
        };
    }
    int peak() {
        std::lock_guard lock(mutex_);
        return peak_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int settleAt_;
    int inside_ = 0;
    int peak_ = 0;
    bool open_ = false;
};

// A camera item backed by a file on disk: downloads copy it like the real backend (no
// replacing, no partial file).
class FileCameraFile final : public CameraFile {
public:
    FileCameraFile(std::string name, fs::path source) : name_(std::move(name)), source_(std::move(source)) {}
    std::string name() const override { return name_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(fs::file_size(source_)); }
    // The same noon as in services(), so a download is filed under the same day folder as a copied
    // file.
    std::optional<Clock::time_point> creationDate() const override {
        return Clock::time_point(std::chrono::seconds(static_cast<std::int64_t>(kNoon.secondsSince1970())));
    }
    std::optional<Clock::time_point> modificationDate() const override { return creationDate(); }
    // Answers at once, on the caller's thread, that there is no thumbnail, and so has no request
    // to hand back.
    std::shared_ptr<CameraRequest> requestThumbnail(ThumbnailHandler handler) override {
        handler(std::nullopt);
        return nullptr;
    }
    // The copy and the handler both run before this returns. A failed copy reaches the handler as
    // an empty path with the error's text.
    void download(fs::path folder, std::string name, DownloadHandler handler) override {
        ++downloads;
        auto landed = copyNoReplace(source_, folder, name);
        if (landed) handler({*landed, {}});
        else handler({std::nullopt, landed.error().message()});
    }
    std::atomic<int> downloads{0};

private:
    std::string name_;
    fs::path source_;
};

// A camera that is ready from the start: its listing is already at 100 percent, opening a session
// does nothing, and there is no mount point, so files can be had only through download.
class FileCamera final : public CameraDevice {
public:
    std::vector<CameraFileHandle> files;
    std::string idText() const override { return "usb:001,009"; }
    std::string name() const override { return "Fake"; }
    std::optional<fs::path> mountPoint() const override { return std::nullopt; }
    void requestOpenSession() override {}
    int catalogPercentCompleted() const override { return 100; }
    std::vector<CameraFileHandle> mediaFiles() const override { return files; }
};

class ImportRunTest : public ImportSessionFixture {
protected:
    // Counts how often the catalog announces a new last import, which lets a test see that a run
    // in several batches announces it once and an empty run not at all.
    ImportRunTest() {
        lastImportConnection = catalog->propertyDidChange.connect([this](CatalogProperty p) {
            if (p == CatalogProperty::lastImport) ++lastImportSignals;
        });
    }

    fs::path originals() const { return catalog->libraryURL() / "Originals"; }
    // kNoon is 10:00 UTC, so the day stays 17 May in time zones from UTC-10 to UTC+13.
    fs::path dayFolder() const { return originals() / "2024" / "2024-05-17"; }

    ImportServices services() {
        ImportServices s{&executor, &pool, nullptr};
        // Only the date is replaced. Size and the rest stay those of the real file, and a file
        // that can't be looked up still gives no info.
        s.fileInfo = [](const fs::path& file, bool follow) {
            auto info = systemImportFileInfo(file, follow);
            if (info) info->date = kNoon;
            return info;
        };
        return s;
    }

    // A card at `files` holding `count` JPEGs in DCIM/100TEST.
    ImportSource cardOf(int count) {
        // The card's root is the same temporary folder that other tests use for plain files. Names
        // are zero-padded, so their alphabetical order is their numeric order.
        fs::create_directories(files / "DCIM" / "100TEST");
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            writeText(files / "DCIM" / "100TEST" / name, jpegBytes());
        }
        return ImportSource::card(CardVolume{files.path(), "CARD", true});
    }

    Connection lastImportConnection;
    int lastImportSignals = 0;
};

// The peak must match exactly, so too few workers fail the test just as too many do. Two files
// can't reach four, hence the peak of 2 in the middle case.
TEST_F(ImportRunTest, AtMostFourFilesAreInFlightAndACameraOne) {
    struct Case {
        const char* label;
        int files;
        int peak;
        ImportSource::Kind kind;
    } cases[] = {
        {"a card with 10 files", 10, 4, ImportSource::Kind::card},
        {"a files source with 2", 2, 2, ImportSource::Kind::files},
        {"a camera with 3", 3, 1, ImportSource::Kind::camera},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TempFolder folder;
        std::vector<fs::path> paths;
        auto camera = std::make_shared<FileCamera>();
        for (int i = 0; i < c.files; ++i) {
            // The catalog lives on across the three cases and the pictures are identical, so the
            // file count goes into the name: 10_0.jpg and 2_0.jpg are not taken for duplicates of
            // each other.
            paths.push_back(folder / (std::to_string(c.files) + "_" + std::to_string(i) + ".jpg"));
            writeText(paths.back(), jpegBytes());
            camera->files.push_back(std::make_shared<FileCameraFile>(paths.back().filename().string(), paths.back()));
        }
        ImportSource source = c.kind == ImportSource::Kind::card
                                  ? ImportSource::card(CardVolume{files.path(), "CARD", true})
                                  : c.kind == ImportSource::Kind::camera
                                        ? ImportSource::camera(ConnectedCamera{"usb:001,009", "Fake", camera, true, false, c.files})
                                        : ImportSource::files(paths);
        // Moves the finished folder onto the card in one step, then puts an empty folder back at
        // the path that the TempFolder still holds. A rename can't cross file systems, so both
        // temporary folders have to be on the same one.
        if (c.kind == ImportSource::Kind::card) {
            fs::create_directories(files / "DCIM");
            fs::rename(folder.path(), files / "DCIM" / "100TEST");
            fs::create_directories(folder.path());
        }
        // The gate opens at the expected peak: a camera run opens it with its first file, a card
        // run with its fourth.
        CountingReader reader(c.peak);
        ImportServices s = services();
        s.readMetadata = reader.reader();
        auto session = scanned(std::move(source), s);
        ASSERT_EQ(session->selectedCount(), c.files);
        const auto ids = importAll(*session);
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(c.files));
        EXPECT_EQ(reader.peak(), c.peak);
        EXPECT_TRUE(session->failures().empty());
        if (c.kind == ImportSource::Kind::card) fs::remove_all(files / "DCIM");
    }
}

TEST_F(ImportRunTest, NamesNeverClashAndNothingIsOverwritten) {
    fs::create_directories(files / "one");
    fs::create_directories(files / "two");
    // The two pictures have swapped sides, 64 x 48 and 48 x 64, so a photo's pixel width later
    // tells which source its copy must match.
    const std::string first = jpegBytes(64, 48), second = jpegBytes(48, 64);
    writeText(files / "one" / "DSC_0001.JPG", first);
    writeText(files / "two" / "DSC_0001.JPG", second);

    // Both copies wait until both names are handed out, so the second cannot see the
    // first on disk and must be kept apart by the reservation.
    std::atomic<int> copies{0};
    Latch bothReserved;
    ImportServices s = services();
    s.copyFile = [&](const fs::path& source, const fs::path& folder, std::string_view name) {
        // The second copy to arrive releases both. This relies on two copies being in flight
        // together; a run that copied one file at a time would stay at the first.
        if (++copies == 2) bothReserved.open();
        bothReserved.wait();
        return copyNoReplace(source, folder, name);
    };
    auto session = scanned(ImportSource::files({files / "one", files / "two"}), s);
    session->setCopyIntoLibrary(true);
    const auto ids = importAll(*session);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(filesBelow(originals()), (std::vector<std::string>{"2024/2024-05-17/DSC_0001-2.JPG", "2024/2024-05-17/DSC_0001.JPG"}));
    for (const Uuid& id : ids) {
        const auto photo = catalog->photo(id);
        ASSERT_TRUE(photo);
        // The record keeps the name the file had at its source. Only the path carries the -2
        // suffix, and which of the two photos gets it is left open.
        EXPECT_EQ(photo->filename, "DSC_0001.JPG");
        EXPECT_TRUE(photo->isManaged);
        EXPECT_EQ(fs::path(photo->path).parent_path(), dayFolder());
        EXPECT_EQ(readText(photo->path), photo->pixelWidth == 64 ? first : second);
    }
    // A name stays reserved only while its copy is under way; one left behind would push later
    // files to a suffix for no reason.
    EXPECT_TRUE(session->reservedImportPaths().empty());

    SCOPED_TRACE("a day folder that already holds the name");
    const fs::path june = originals() / "2024" / "2024-06-01";
    fs::create_directories(june);
    writeText(june / "DSC_0001.JPG", "the old original");
    ImportServices juneServices = services();
    // Another date leads to another day folder, where the name is taken by a file on disk and not
    // by a reservation.
    juneServices.fileInfo = [](const fs::path& file, bool follow) {
        auto info = systemImportFileInfo(file, follow);
        if (info) info->date = Date::fromSecondsSince1970(1717236000);  // 1 June 2024, 12:00 in Berlin
        return info;
    };
    auto again = scanned(ImportSource::files({files / "one" / "DSC_0001.JPG"}), juneServices);
    again->setCopyIntoLibrary(true);
    // This picture came in above, so with duplicates skipped it would not be selected and nothing
    // would be copied.
    again->setSkipDuplicates(false);
    const auto more = importAll(*again);
    ASSERT_EQ(more.size(), 1u);
    EXPECT_EQ(catalog->photo(more[0])->path, (june / "DSC_0001-2.JPG").string());
    // The file already there has other contents, so it is neither replaced nor adopted as the new
    // photo's copy.
    EXPECT_EQ(readText(june / "DSC_0001.JPG"), "the old original");
}

TEST_F(ImportRunTest, CopyOffReferencesFilesButACardIsAlwaysCopied) {
    writeText(files / "a.jpg", jpegBytes());
    const auto dng = testing::makeDng(testing::DngOptions{});
    writeText(files / "b.dng", std::string(dng.begin(), dng.end()));
    auto session = scanned(ImportSource::files({files / "a.jpg", files / "b.dng"}), services());
    // Copying starts switched off for a files source, so the first import leaves both files where
    // they are and records their own paths.
    EXPECT_FALSE(session->copyIntoLibrary());
    const auto ids = importAll(*session);
    ASSERT_EQ(ids.size(), 2u);
    const auto a = catalog->photo(ids[0]);
    const auto b = catalog->photo(ids[1]);
    EXPECT_EQ(a->path, (files / "a.jpg").string());
    EXPECT_FALSE(a->isManaged);
    EXPECT_EQ(a->format, CaptureFormat::processed);
    // The date comes from the replaced fileInfo, which shows that the file's date serves as
    // capture date for this picture.
    EXPECT_EQ(a->captureDate, kNoon);
    EXPECT_EQ(b->format, CaptureFormat::bayerRAW);
    EXPECT_EQ(b->fileSize, static_cast<std::int64_t>(dng.size()));
    EXPECT_EQ(b->pixelWidth, 128);
    EXPECT_TRUE(filesBelow(originals()).empty());

    auto card = scanned(cardOf(1), services());
    // The request to leave the files in place has no effect on a card: the photo still comes out
    // managed, with its copy in the day folder.
    card->setCopyIntoLibrary(false);
    const auto copied = importAll(*card);
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_TRUE(catalog->photo(copied[0])->isManaged);
    EXPECT_EQ(filesBelow(originals()), (std::vector<std::string>{"2024/2024-05-17/IMG_0000.JPG"}));
}

// Four files fit in flight together, so the latches alone set the finishing order: c and d first,
// then b, then a. Failures are listed in that order, while photos keep the order of the candidates
// even though d was ready long before a.
TEST_F(ImportRunTest, FailuresFollowCompletionAndPhotosFollowCandidates) {
    for (const char* name : {"a.jpg", "d.jpg"}) writeText(files / name, jpegBytes());
    for (const char* name : {"b.jpg", "c.jpg"}) writeText(files / name, std::string(name) + " isn't a picture");
    std::map<std::string, std::shared_ptr<Latch>> gates{{"a.jpg", std::make_shared<Latch>()}, {"b.jpg", std::make_shared<Latch>()}};
    ImportServices s = services();
    // The map is captured by value and holds shared pointers, so the latches stay alive for as
    // long as the hook does.
    s.readMetadata = [gates](const fs::path& file, int edge) {
        if (auto it = gates.find(file.filename().string()); it != gates.end()) it->second->wait();
        return PhotoMetadata::readWithThumbnail(file, edge);
    };
    auto session = scanned(ImportSource::files({files.path()}), s);
    session->setCopyIntoLibrary(true);
    std::optional<std::vector<Uuid>> ids;
    session->importSelected(*catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    // Two files done means c has failed and d has finished. Only then is b let go, which fixes c
    // ahead of b in the failures.
    ASSERT_TRUE(drainUntil([&] { return session->done() == 2; }));
    gates["b.jpg"]->open();
    ASSERT_TRUE(drainUntil([&] { return session->done() == 3; }));
    gates["a.jpg"]->open();
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));

    EXPECT_EQ(session->failures(), (std::vector<std::string>{"c.jpg: c.jpg isn't a photo Quorvel can read.",
                                                             "b.jpg: b.jpg isn't a photo Quorvel can read."}));
    ASSERT_EQ(ids->size(), 2u);
    const auto& photos = catalog->photos();
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].filename, "a.jpg");
    EXPECT_EQ(photos[1].filename, "d.jpg");
    EXPECT_EQ((*ids)[0], photos[0].id);
    EXPECT_EQ((*ids)[1], photos[1].id);
    EXPECT_EQ(session->done(), 4);
    EXPECT_EQ(session->current(), "");
    EXPECT_FALSE(session->isImporting());
    // The two unreadable files left nothing behind in Originals, not even a hidden temporary file.
    EXPECT_EQ(filesBelow(originals()), (std::vector<std::string>{"2024/2024-05-17/a.jpg", "2024/2024-05-17/d.jpg"}));
}

TEST_F(ImportRunTest, StopLetsTheCopyInProgressFinishAndStartsNothingMore) {
    // The first three files finish only once the fourth file's copy has begun; that copy
    // is held until the test opens it.
    auto held = std::make_shared<Latch>();
    auto copyBegun = std::make_shared<Latch>();
    ImportServices s = services();
    s.readMetadata = [copyBegun](const fs::path& file, int edge) {
        // These three finish only after the fourth file's copy has begun, so when the third is
        // done there is certain to be a copy in progress for the stop to meet.
        if (file.filename() < "IMG_0003.JPG") copyBegun->wait();
        return PhotoMetadata::readWithThumbnail(file, edge);
    };
    s.copyFile = [held, copyBegun](const fs::path& source, const fs::path& folder, std::string_view name) {
        if (source.filename() == "IMG_0003.JPG") {
            copyBegun->open();
            held->wait();
        }
        return copyNoReplace(source, folder, name);
    };
    auto session = scanned(cardOf(10), s);
    session->setEjectWhenDone(false);
    int started = 0;
    int startedAtStop = -1;
    // A non-empty current marks the start of a file. The stop is set from inside the signal for
    // the third finished file, and the starts counted so far are kept. Any later start would make
    // the two counts differ.
    auto watch = session->propertyDidChange.connect([&](ImportSessionProperty p) {
        if (p == ImportSessionProperty::current && !session->current().empty()) ++started;
        if (p == ImportSessionProperty::done && session->done() == 3) {
            session->setCancelled(true);
            startedAtStop = started;
        }
    });
    std::optional<std::vector<Uuid>> ids;
    session->importSelected(*catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    // Waits until the held copy is the only one left. If six files had started by the stop, that
    // is five done; files already begun are finished, not dropped.
    ASSERT_TRUE(drainUntil([&] { return startedAtStop >= 0 && session->done() == started - 1; }));
    EXPECT_FALSE(ids);
    std::optional<std::vector<Uuid>> second;
    // The second call gets its own empty answer while the first is still held, and must neither
    // end nor disturb it.
    session->importSelected(*catalog, {}, [&](std::vector<Uuid> result) { second = std::move(result); });
    ASSERT_TRUE(drainUntil([&] { return second.has_value(); }));
    EXPECT_TRUE(second->empty()) << "a call during a run imports nothing";
    held->open();
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));

    EXPECT_EQ(started, startedAtStop);
    EXPECT_EQ(session->done(), started);
    EXPECT_LT(session->done(), session->total());
    EXPECT_EQ(session->total(), 10);
    EXPECT_TRUE(session->failures().empty());
    // One announcement, however many batches the run's photos came in.
    EXPECT_EQ(lastImportSignals, 1);
    const auto& photos = catalog->photos();
    EXPECT_EQ(photos.size(), ids->size());
    EXPECT_TRUE(std::any_of(photos.begin(), photos.end(), [](const CatalogPhoto& p) { return p.filename == "IMG_0003.JPG"; }));
    // Every copy on disk has its record.
    EXPECT_EQ(filesBelow(originals()).size(), photos.size());
    // Thumbnails are looked for only once the save queue is idle; sooner, some might not be on
    // disk yet.
    catalog->saveQueue().waitUntilIdle();
    for (const CatalogPhoto& photo : photos)
        EXPECT_TRUE(fs::exists(catalog->libraryURL() / "Thumbnails" / (photo.id.text() + ".jpg"))) << photo.filename;
}

TEST_F(ImportRunTest, APhotoTheLibraryRefusesIsAFailureNotAnImport) {
    // A name that is not UTF-8 cannot be stored, so the catalog refuses the record.
    writeText(files / "bad\xFF.jpg", jpegBytes());
    // Stands beside the refused file to show that one refusal doesn't cost the rest of the batch.
    writeText(files / "good.jpg", jpegBytes());
    auto session = scanned(ImportSource::files({files.path()}), services());
    ASSERT_EQ(session->selectedCount(), 2);
    const auto ids = importAll(*session);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(catalog->photo(ids[0])->filename, "good.jpg");
    EXPECT_EQ(session->failures(),
              (std::vector<std::string>{"bad\xFF.jpg: bad\xFF.jpg couldn't be added to the library."}));
    EXPECT_EQ(catalog->photos().size(), 1u);
}

TEST_F(ImportRunTest, NothingChosenChangesNothing) {
    writeText(files / "a.jpg", jpegBytes());
    auto session = scanned(ImportSource::files({files.path()}), services());
    session->toggle(session->candidates()[0].id, false);
    // Taken after the scan and the toggle, and the signal is connected later still, so only what
    // the import itself does can change the numbers.
    const auto revision = catalog->revision();
    int signals = 0;
    auto watch = session->propertyDidChange.connect([&](ImportSessionProperty) { ++signals; });
    // The completion still runs, with an empty list; otherwise a caller waiting for it would never
    // go on.
    const auto ids = importAll(*session);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(signals, 0);
    EXPECT_EQ(catalog->revision(), revision);
    EXPECT_EQ(lastImportSignals, 0);
}

TEST_F(ImportRunTest, ACardIsEjectedOnlyAfterARunWithoutFailures) {
    auto ejector = std::make_shared<testing::FakeVolumeEjector>();
    ImportServices s = services();
    s.ejector = ejector;
    auto clean = scanned(cardOf(2), s);
    clean->setEjectWhenDone(true);
    // The 99 is a value the ejector can't report here, so a completion that never ran can't pass
    // for 0 or 1 ejections.
    std::size_t ejectedBeforeCompletion = 99;
    std::optional<std::vector<Uuid>> ids;
    clean->importSelected(*catalog, {}, [&](std::vector<Uuid> result) {
        // Read inside the completion to pin the order: the card is already ejected when the caller
        // hears that the run is over.
        ejectedBeforeCompletion = ejector->ejected().size();
        ids = std::move(result);
    });
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));
    EXPECT_EQ(ids->size(), 2u);
    EXPECT_EQ(ejectedBeforeCompletion, 1u);
    EXPECT_EQ(ejector->ejected(), (std::vector<fs::path>{files.path()}));

    writeText(files / "DCIM" / "100TEST" / "fake.jpg", "not a photo");
    auto failing = scanned(ImportSource::card(CardVolume{files.path(), "CARD", true}), s);
    failing->setEjectWhenDone(true);
    // The two good pictures were imported by the first run and would otherwise be left out, so the
    // failure would not stand beside successful imports.
    failing->setSkipDuplicates(false);
    EXPECT_EQ(importAll(*failing).size(), 2u);
    EXPECT_EQ(failing->failures(), (std::vector<std::string>{"fake.jpg: fake.jpg isn't a photo Quorvel can read."}));
    // Still the one ejection from the first run: a single failed file keeps the card mounted, so
    // the user can get at what was not imported.
    EXPECT_EQ(ejector->ejected().size(), 1u);
}

TEST_F(ImportRunTest, HostileCameraNamesLandInsideTheDayFolder) {
    writeText(files / "source.jpg", jpegBytes());
    auto camera = std::make_shared<FileCamera>();
    // Directory parts are dropped and the control character becomes an underscore: ../evil.jpg
    // lands as evil.jpg, a/b.jpg as b.jpg.
    for (const char* name : {"../evil.jpg", "a/b.jpg", "x\x01y.jpg"})
        camera->files.push_back(std::make_shared<FileCameraFile>(name, files / "source.jpg"));
    auto session = scanned(ImportSource::camera(ConnectedCamera{"usb:001,009", "Fake", camera, true, false, 3}), services());
    ASSERT_EQ(session->selectedCount(), 3);
    // A name that is no file name at all is refused before anything is downloaded.
    auto list = session->candidates();
    ImportCandidate dots = list[0];
    // The candidate is a copy of the first one, so it needs an id of its own to be told apart from
    // it.
    dots.id = Uuid::random();
    // After the directory part is dropped, only the two dots remain, which name a folder and not a
    // file.
    dots.name = "photos/..";
    dots.cameraFile = std::make_shared<FileCameraFile>("photos/..", files / "source.jpg");
    list.push_back(dots);
    session->setCandidates(list);

    const auto ids = importAll(*session);
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(session->failures(), (std::vector<std::string>{"photos/..: photos/.. isn't a photo Quorvel can read."}));
    EXPECT_EQ(filesBelow(originals()), (std::vector<std::string>{"2024/2024-05-17/b.jpg", "2024/2024-05-17/evil.jpg",
                                                                 "2024/2024-05-17/x_y.jpg"}));
    // Nothing landed beside the library. Counted by path, since the library's own files (the
    // catalog's log, thumbnails) may still be changing while the folders are listed.
    const fs::path library = catalog->libraryURL().lexically_normal();
    // A path that ends in a slash has an empty filename after normalizing; the folder's name is
    // then the last part of its parent path.
    const std::string libraryName = library.filename().empty() ? library.parent_path().filename().string()
                                                               : library.filename().string();
    for (const std::string& file : filesBelow(catalog->libraryURL() / ".."))
        EXPECT_TRUE(file.starts_with(libraryName + "/")) << file;
    std::set<std::string> names;
    // The catalog keeps the names as the camera gave them. Only the names on disk are changed.
    for (const Uuid& id : ids) names.insert(catalog->photo(id)->filename);
    EXPECT_EQ(names, (std::set<std::string>{"../evil.jpg", "a/b.jpg", "x\x01y.jpg"}));
}

// Ten card files named IMG_0000.JPG ... in candidate order.
std::string cardName(int i) {
    // Four digits with leading zeros let tests compare names as text: IMG_0049.JPG sorts before
    // IMG_0050.JPG.
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
    return name;
}

TEST_F(ImportRunTest, PhotosLandInTheCatalogInSavedBatchesAsTheyAreCopied) {
    // 53 files, the last three held: the first 50 are in the catalog (and saved) while the
    // run still waits; the held ones come in by the batch timer, before the run ends.
    constexpr int kFiles = 53;
    auto held = std::make_shared<Latch>();
    ImportServices s = services();
    s.readMetadata = [held](const fs::path& file, int edge) {
        // Holds files 50, 51 and 52. They take three of the four places in flight, and the fourth
        // is enough to finish the files before them.
        if (file.filename().string() >= cardName(50)) held->wait();
        return PhotoMetadata::readWithThumbnail(file, edge);
    };
    auto session = scanned(cardOf(kFiles), s);
    std::optional<std::vector<Uuid>> ids;
    session->importSelected(*catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    // The count must be met exactly while the latch is closed, so these photos can't have come
    // from the end of the run.
    ASSERT_TRUE(drainUntil([&] { return catalog->photos().size() == ImportSession::kBatchSize; }));
    EXPECT_TRUE(session->isImporting());
    // Later batches have to carry this same id, so that a run counts as one import however it was
    // split.
    const Uuid batch = catalog->photos().front().importBatch;
    EXPECT_EQ(catalog->lastImport(), batch);
    // Saved without waiting for the end of the run.
    EXPECT_TRUE(drainUntil([&] { return !catalog->isDirty(); }));
    EXPECT_FALSE(catalog->saveError());
    held->open();
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));
    EXPECT_EQ(ids->size(), std::size_t(kFiles));
    EXPECT_EQ(catalog->photos().size(), std::size_t(kFiles));
    for (const CatalogPhoto& photo : catalog->photos()) EXPECT_EQ(photo.importBatch, batch) << photo.filename;
    // Thumbnails come with each batch.
    EXPECT_TRUE(drainUntil([&] { return fs::exists(catalog->libraryURL() / "Thumbnails" / (ids->back().text() + ".jpg")); }));
}

TEST_F(ImportRunTest, AFewPhotosWaitAtMostTheBatchTime) {
    auto held = std::make_shared<Latch>();
    ImportServices s = services();
    s.readMetadata = [held](const fs::path& file, int edge) {
        if (file.filename() == cardName(2)) held->wait();
        return PhotoMetadata::readWithThumbnail(file, edge);
    };
    auto session = scanned(cardOf(3), s);
    std::optional<std::vector<Uuid>> ids;
    session->importSelected(*catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
    // Two files are done but far short of a full batch, and the held third keeps the run from
    // ending. Only the timer can bring them in.
    ASSERT_TRUE(drainUntil([&] { return session->done() == 2; }));
    EXPECT_TRUE(catalog->photos().empty()) << "a batch waits for more photos";
    // Moves the executor's own clock, so no real time passes. The batch must be in the catalog
    // when this returns, since the next line looks without draining.
    executor.advance(ImportSession::kBatchSeconds);
    EXPECT_EQ(catalog->photos().size(), 2u);
    held->open();
    ASSERT_TRUE(drainUntil([&] { return ids.has_value(); }));
    EXPECT_EQ(catalog->photos().size(), 3u);
}

TEST_F(ImportRunTest, ARunStopsAtTheFirstCauseThatWouldFailEveryOtherFile) {
    // Ten card files; `fault` decides what the reading or the copy of each one meets.
    enum class Fault { none, ioError, diskFull, cardPulled };
    struct Case {
        const char* label;
        std::function<Fault(int index)> fault;
        int failures;               // each an I/O error of one file
        std::string stopPrefix;     // empty: no stop
    };
    // In the second case the first two errors are listed as failures and the third in a row stops
    // the run; all 10 photos count as not imported, those two included. In the first case the
    // files after number 2 read well, so a single error never grows into a stop.
    const std::vector<Case> cases = {
        {"one I/O error fails its file only", [](int i) { return i == 2 ? Fault::ioError : Fault::none; },
         1, ""},
        {"three I/O errors in a row stop the run", [](int) { return Fault::ioError; }, 2,
         "The card \u201CCARD\u201D was removed or can't be read: 10 photos were not imported."},
        {"a full disk stops at once", [](int i) { return i >= 3 ? Fault::diskFull : Fault::none; }, 0,
         "The library's disk is full: "},
        {"a pulled card stops at once", [](int i) { return i >= 3 ? Fault::cardPulled : Fault::none; }, 0,
         "The card \u201CCARD\u201D was removed or can't be read: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testing::TempFolder cardFolder;
        fs::create_directories(cardFolder / "DCIM" / "100TEST");
        for (int i = 0; i < 10; ++i) writeText(cardFolder / "DCIM" / "100TEST" / cardName(i), jpegBytes(64, 48 + i));
        // Cuts the number out of the name: IMG_0007.JPG gives 0007, so 7. The copy hook passes its
        // source path here, because a copy's own name may carry a suffix.
        auto indexOf = [](const fs::path& file) { return std::stoi(file.filename().string().substr(4, 4)); };
        ImportServices s = services();
        // One file at a time, so the order of outcomes is the candidates' order.
        auto gate = std::make_shared<std::mutex>();
        s.readMetadata = [&, gate](const fs::path& file, int edge) {
            std::lock_guard lock(*gate);
            const Fault fault = c.fault(indexOf(file));
            // Removes the pictures before the read, which then fails as it would on a card that is
            // gone. Later files come through here too; removing a missing folder is no error.
            if (fault == Fault::cardPulled) fs::remove_all(cardFolder / "DCIM");
            if (fault == Fault::ioError) {
                PhotoMetadata::ReadWithThumbnail failed;
                failed.readError = std::error_code(EIO, std::generic_category());
                return failed;
            }
            return PhotoMetadata::readWithThumbnail(file, edge);
        };
        s.copyFile = [&, gate](const fs::path& source, const fs::path& folder, std::string_view name) -> FileResult<fs::path> {
            std::lock_guard lock(*gate);
            // Returns before anything is written, so there is no partial copy to account for.
            if (c.fault(indexOf(source)) == Fault::diskFull) return std::make_error_code(std::errc::no_space_on_device);
            return copyNoReplace(source, folder, name);
        };
        // The catalog keeps the photos of the earlier cases, so only the growth is compared with
        // this run's ids.
        const std::size_t before = catalog->photos().size();
        auto session = scanned(ImportSource::card(CardVolume{cardFolder.path(), "CARD", true}), s);
        session->setSkipDuplicates(false);  // the same names and sizes as the case before
        const auto ids = importAll(*session);
        // An assert, because a failure is read by index further down.
        ASSERT_EQ(session->failures().size(), std::size_t(c.failures));
        for (const std::string& failure : session->failures())
            EXPECT_TRUE(failure.ends_with(".JPG: couldn't be read (I/O error).")) << failure;
        if (c.failures == 1) {
            EXPECT_EQ(session->failures()[0], cardName(2) + ": couldn't be read (I/O error).");
        }
        if (c.stopPrefix.empty()) {
            EXPECT_EQ(session->stopText(), "");
            EXPECT_EQ(ids.size(), 10u - std::size_t(c.failures));
        } else {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. The number is checked separately: up to four files are in flight when the
            // fault strikes, so how many still come in may vary.
            EXPECT_EQ(session->stopText().rfind(c.stopPrefix, 0), 0u) << session->stopText();
            const int notImported = 10 - static_cast<int>(ids.size());
            EXPECT_NE(session->stopText().find(std::to_string(notImported) + " photos were not imported."), std::string::npos)
                << session->stopText();
            EXPECT_LT(ids.size(), 10u);
        }
        // Holds for stopped runs as well: what was copied before the stop is kept and recorded,
        // not rolled back.
        EXPECT_EQ(catalog->photos().size() - before, ids.size()) << "every landed copy has its row";
    }
}

TEST_F(ImportRunTest, AFileWithAHeaderButNoPictureIsAFailureNotAPhoto) {
    // A header that promises 32000 x 4000 and ends at once: readable size, no thumbnail.
    writeText(files / "hostile.jpg", std::string("\xFF\xD8\xFF\xD9", 4) + std::string(637, '\0'));
    writeText(files / "good.jpg", jpegBytes());
    ImportServices s = services();
    s.readMetadata = [](const fs::path& file, int edge) {
        PhotoMetadata::ReadWithThumbnail meta = PhotoMetadata::readWithThumbnail(file, edge);
        // The made-up size gets the file past a check for missing dimensions, so only an attempt
        // to decode it can show that there is no picture.
        if (file.filename() == "hostile.jpg") {
            meta.pixelWidth = 32000;
            meta.pixelHeight = 4000;
        }
        meta.thumbnail.reset();  // so the good file has to prove itself by decoding too
        return meta;
    };
    auto session = scanned(ImportSource::files({files / "hostile.jpg", files / "good.jpg"}), s);
    const auto ids = importAll(*session);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(catalog->photo(ids[0])->filename, "good.jpg");
    // The text differs from the one for files that aren't photos: this file was read, but its
    // picture could not be decoded.
    EXPECT_EQ(session->failures(), (std::vector<std::string>{"hostile.jpg: can't be decoded."}));
}

TEST_F(ImportRunTest, StaleTemporariesGoAndUnreferencedCopiesAreTakenOver) {
    // What a killed run leaves in a day folder, and what an earlier import keeps there.
    fs::create_directories(dayFolder());
    // Three heights give three different pictures, so a copy can be matched to its source by
    // contents.
    const std::string two = jpegBytes(64, 40), three = jpegBytes(64, 41), four = jpegBytes(64, 42);
    for (auto [name, bytes] : {std::pair{"IMG_0002.JPG", two}, {"IMG_0003.JPG", three}, {"IMG_0004.JPG", four}})
        writeText(files / name, bytes);
    writeText(dayFolder() / ".IMG_0001.JPG.k3x9a0b2.tmp", "half a copy");
    writeText(dayFolder() / ".IMG_0009.JPG.zz11aa22.tmp", "a copy being written now");
    writeText(dayFolder() / "IMG_0002.JPG", two);     // copied, never recorded
    std::string other = three;
    // A JPEG ends with a byte that isn't zero, so this changes the contents and leaves the size
    // alone. A comparison by name and size would wrongly adopt the file.
    other.back() = '\x00';
    writeText(dayFolder() / "IMG_0003.JPG", other);   // same size, other contents
    writeText(dayFolder() / "IMG_0004.JPG", four);    // recorded by a photo
    CatalogPhoto recorded;
    recorded.filename = "IMG_0004.JPG";
    recorded.fileSize = std::int64_t(four.size());
    // The path is what ties this photo to the file in the day folder and makes the file
    // unavailable for taking over.
    recorded.path = (dayFolder() / "IMG_0004.JPG").string();
    catalog->addPhotos({recorded}, Uuid::random(), false);
    const auto anHourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Only the first temporary file is aged. The other keeps its fresh time and must survive,
    // since another import could still be writing it.
    fs::last_write_time(dayFolder() / ".IMG_0001.JPG.k3x9a0b2.tmp", anHourAgo);

    auto session = scanned(ImportSource::files({files / "IMG_0002.JPG", files / "IMG_0003.JPG", files / "IMG_0004.JPG"}), services());
    session->setCopyIntoLibrary(true);
    // IMG_0004.JPG matches the recorded photo in name and size and would be skipped as a
    // duplicate.
    session->setSkipDuplicates(false);
    const auto ids = importAll(*session);
    ASSERT_EQ(ids.size(), 3u);
    // The contents match and no photo refers to the file, so it gets a record and no second copy
    // is made.
    EXPECT_EQ(catalog->photo(ids[0])->path, (dayFolder() / "IMG_0002.JPG").string()) << "taken over";
    EXPECT_EQ(catalog->photo(ids[1])->path, (dayFolder() / "IMG_0003-2.JPG").string());
    // The contents match here too, but the file belongs to another photo, so the new one gets a
    // copy of its own. Two photos never share a file in Originals.
    EXPECT_EQ(catalog->photo(ids[2])->path, (dayFolder() / "IMG_0004-2.JPG").string());
    EXPECT_EQ(readText(dayFolder() / "IMG_0003-2.JPG"), three);
    EXPECT_EQ(filesBelow(dayFolder()),
              (std::vector<std::string>{".IMG_0009.JPG.zz11aa22.tmp", "IMG_0002.JPG", "IMG_0003-2.JPG", "IMG_0003.JPG",
                                        "IMG_0004-2.JPG", "IMG_0004.JPG"}));
}

TEST(ImportOriginalsTest, TemporaryNames) {
    // A temporary name is a dot, a name of at least one character, a dot, eight lower-case letters
    // or digits, and .tmp. Each false case breaks one part: no leading dot, capitals, seven
    // characters, no dot before the eight, or an empty name. Since matching files may be deleted,
    // a near miss has to count as a user's file.
    struct Case {
        const char* name;
        bool temporary;
    } cases[] = {
        {".IMG_0001.JPG.k3x9a0b2.tmp", true},  {".a.00000000.tmp", true},
        {"IMG_0001.JPG", false},               {".IMG_0001.JPG.K3X9A0B2.tmp", false},
        {".IMG_0001.JPG.k3x9a0b.tmp", false},  {".IMG_0001.JPGk3x9a0b2.tmp", false},
        {"IMG.k3x9a0b2.tmp", false},           {"..k3x9a0b2.tmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isImportTemporaryName(c.name), c.temporary);
    }
}

// Only the first failure is quoted, after the count of them all; with nothing imported the first
// half of the sentence goes, and with nothing at all there is no message. The bytes C2 B7 are the
// middle dot in UTF-8.
TEST(ImportMessagesTest, ImportedAndOutcomeTexts) {
    const std::vector<std::string> none;
    const std::vector<std::string> two{"a.jpg: a.jpg isn't a photo Quorvel can read.", "b.jpg: No space left on device"};
    struct Case {
        const char* label;
        int imported;
        std::vector<std::string> failures;
        std::optional<std::string> expected;
    } cases[] = {
        {"one photo", 1, none, "Imported 1 photo"},
        {"several photos", 3, none, "Imported 3 photos"},
        {"photos and failures", 3, two,
         "Imported 3 photos \xC2\xB7 2 couldn't be imported: a.jpg: a.jpg isn't a photo Quorvel can read."},
        {"one photo, one failure", 1, {two[1]}, "Imported 1 photo \xC2\xB7 1 couldn't be imported: b.jpg: No space left on device"},
        {"failures only", 0, two, "2 couldn't be imported: a.jpg: a.jpg isn't a photo Quorvel can read."},
        {"nothing", 0, none, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(importOutcomeMessage(c.imported, c.failures), c.expected);
    }
    // Zero takes the plural here and still gives a text, while the outcome message never says that
    // 0 photos were imported.
    EXPECT_EQ(importedPhotosMessage(0), "Imported 0 photos");
}

}  // namespace
}  // namespace quorvel
