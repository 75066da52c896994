/*
 * Drives import sessions over temporary files, a fake card and a scripted camera, checking what is
 * listed, in which order, and what ends up selected. A scan fills the candidate list first and
 * reads capture dates afterwards, and both reach the test through an executor it has to drain, so
 * a result is awaited before it is checked. File dates come from a scripted reader instead of the
 * disk, which makes order and day groups predictable. The rule tests skip the scan, set candidates
 * directly and record the signals sent. The last test needs no session: it turns a chosen look
 * into the recipe the photos start from.
 */
#include "import/ImportSession.hpp"

#include "catalog/UneditedRecipe.hpp"
#include "import/ImportSessionFixture.hpp"
#include "model/ProfessionalPreset.hpp"
#include "support/Latch.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::ImportSessionFixture;
using testing::writeText;

// The result is dereferenced without a check, so pass only well-formed literals.
Date at(const char* iso) { return *Date::fromISO8601(iso); }

// A file-info reader over the real files whose dates come from a table by name (no entry:
// undated), recording every path it is asked about.
struct ScriptedFileInfo {
    std::map<std::string, std::optional<Date>> dates;
    // Given to each file whose name is not in the table. To make a file undated, enter its name
    // with nullopt, as the ordering test does.
    std::optional<Date> fallback = Date(700000000);
    // Held by pointer, like the list below, so that copies of this struct share them: the reader
    // works on a copy, yet the test sees the recorded paths in its own object.
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<fs::path>> asked = std::make_shared<std::vector<fs::path>>();

    ImportFileInfoReader reader() const {
        // Captures a copy of the struct, so the reader outlives a temporary such as
        // ScriptedFileInfo{}.reader(). Dates entered after this call do not reach a reader already
        // made.
        return [self = *this](const fs::path& path, bool followLinks) -> std::optional<ImportFileInfo> {
            {
                // Files are listed in the background, so the shared list is locked, but only for
                // the push and not during the disk access below.
                std::lock_guard lock(*self.mutex);
                self.asked->push_back(path);
            }
            auto info = systemImportFileInfo(path, followLinks);
            // A path the system cannot describe stays without info; the table cannot bring a
            // missing file to life.
            if (!info) return info;
            // The key is the bare file name, so files of the same name in different folders get
            // the same date.
            auto it = self.dates.find(path.filename().string());
            info->date = it != self.dates.end() ? it->second : self.fallback;
            return info;
        };
    }
};

std::vector<std::string> namesOf(const std::vector<ImportCandidate>& list) {
    std::vector<std::string> names;
    for (const auto& c : list) names.push_back(c.name);
    return names;
}

// Gives the first match when a name is listed twice, and throws when there is none, so a wrong
// name fails the test instead of reading past the list. The reference points into the session's
// list; fetch it again after a step that may rebuild that list.
const ImportCandidate& named(const ImportSession& session, const std::string& name) {
    for (const auto& c : session.candidates())
        if (c.name == name) return c;
    throw std::runtime_error("no candidate " + name);
}

class ImportSessionTest : public ImportSessionFixture {
protected:
    // Runs a scan to the end of the listing and hands over the session. Capture dates may still be
    // outstanding at that point, so a test that depends on them has to wait for isReadingDates()
    // as well.
    std::unique_ptr<ImportSession> scanned(ImportSource source, const ScriptedFileInfo& info = {}) {
        auto session = std::make_unique<ImportSession>(std::move(source), ImportServices{&executor, &pool, info.reader()});
        bool finished = false;
        session->scan(*catalog, [&] { finished = true; });
        // A camera's list is read at once; files are listed in the background.
        EXPECT_EQ(session->isScanning(), session->source().kind() != ImportSource::Kind::camera);
        // The callback writes to a local variable, so it must have run before this function
        // returns.
        EXPECT_TRUE(drainUntil([&] { return finished; }));
        EXPECT_FALSE(session->isScanning());
        return session;
    }
};

TEST_F(ImportSessionTest, ListsPhotoFilesSkippingHiddenItemsLinksAndOtherTypes) {
    const fs::path folder = files / "card";
    // A directory with a photo's name: it must be walked as a folder, which yields a.jpg, and not
    // be listed itself.
    fs::create_directories(folder / "holiday.jpg");
    for (const char* name : {"IMG_0001.CR3", "IMG_0001.JPG", "notes.txt", "PHOTO.NEF", "._IMG_0001.JPG", ".hidden.jpg"})
        writeText(folder / name, std::string("bytes of ") + name);
    writeText(folder / "holiday.jpg" / "a.jpg", "a");
    // Points back to its own parent, so a listing that followed directory links would meet the
    // same files again and again.
    fs::create_directory_symlink(folder, folder / "loop");
    fs::create_symlink(folder / "IMG_0001.JPG", folder / "link.jpg");
    fs::create_symlink(folder / "gone.jpg", folder / "dangling.jpg");

    ScriptedFileInfo info;
    // A hidden file is skipped inside a folder but listed when chosen by itself. PHOTO.NEF is
    // reached through the folder and by its own path, and appears twice; the missing path adds
    // nothing and does not stop the scan.
    auto session = scanned(ImportSource::files({folder, folder / "PHOTO.NEF", folder / ".hidden.jpg", files / "missing.jpg"}), info);

    // Equal dates: the order is by name alone.
    EXPECT_EQ(namesOf(session->candidates()),
              (std::vector<std::string>{".hidden.jpg", "IMG_0001.CR3", "IMG_0001.JPG", "PHOTO.NEF", "PHOTO.NEF", "a.jpg"}));
    // The type is judged by name before the reader is asked, so files of other types cost no disk
    // access.
    for (const auto& asked : *info.asked) EXPECT_NE(asked.filename(), "notes.txt");

    const auto& raw = named(*session, "IMG_0001.CR3");
    const auto& jpeg = named(*session, "IMG_0001.JPG");
    EXPECT_TRUE(raw.isRAW);
    EXPECT_TRUE(raw.include);
    EXPECT_FALSE(jpeg.isRAW);
    // A JPEG beside a RAW file of the same stem counts as its sidecar, and sidecars start out
    // unchecked.
    EXPECT_TRUE(jpeg.isSidecar);
    EXPECT_FALSE(jpeg.include);
    EXPECT_EQ(jpeg.size, static_cast<std::int64_t>(std::string("bytes of IMG_0001.JPG").size()));
    EXPECT_EQ(jpeg.url, folder / "IMG_0001.JPG");
    EXPECT_TRUE(named(*session, "PHOTO.NEF").isRAW);
    for (const auto& c : session->candidates()) {
        EXPECT_FALSE(c.cameraFile);
        EXPECT_FALSE(c.isDuplicate);
    }

    // Changing the rule recomputes the selection at once; no new scan is needed.
    session->setSkipSidecars(false);
    EXPECT_TRUE(named(*session, "IMG_0001.JPG").include);
}

TEST_F(ImportSessionTest, MarksDuplicatesByTheCatalogsKeys) {
    addLibraryPhoto("img_0042.cr3", 1234);
    addLibraryPhoto("\xC3\xA9t\xC3\xA9.jpg", 5);  // "été.jpg", composed
    fs::create_directories(files / "a");
    fs::create_directories(files / "b");
    writeText(files / "a" / "IMG_0042.CR3", std::string(1234, 'r'));
    writeText(files / "b" / "IMG_0042.CR3", std::string(1235, 'r'));
    // Upper and lower case must also match beyond ASCII. The content is five bytes long, the size
    // of the library photo.
    writeText(files / "a" / "\xC3\x89T\xC3\x89.JPG", "12345");  // "ÉTÉ.JPG"
    writeText(files / "a" / "e\xCC\x81te\xCC\x81.jpg", "12345");  // decomposed "été.jpg"

    ScriptedFileInfo info;
    info.dates["IMG_0042.CR3"] = Date(1);  // both copies
    auto session = scanned(ImportSource::files({files / "a", files / "b"}), info);
    ASSERT_EQ(session->candidates().size(), 4u);
    std::map<std::pair<std::string, std::int64_t>, bool> duplicate;
    // Keyed by name and size, because by name alone the second IMG_0042.CR3 would overwrite the
    // first.
    for (const auto& c : session->candidates()) duplicate[{c.name, c.size}] = c.isDuplicate;
    EXPECT_TRUE((duplicate[{"IMG_0042.CR3", 1234}]));
    EXPECT_FALSE((duplicate[{"IMG_0042.CR3", 1235}]));
    EXPECT_TRUE((duplicate[{"\xC3\x89T\xC3\x89.JPG", 5}]));
    // The catalog's keys compare bytes: a decomposed name is not matched (a known limit).
    EXPECT_FALSE((duplicate[{"e\xCC\x81te\xCC\x81.jpg", 5}]));
    for (const auto& c : session->candidates()) EXPECT_EQ(c.include, !c.isDuplicate) << c.name;
    EXPECT_EQ(session->selectedCount(), 2);
    // What remains is the 1235-byte RAW file and the decomposed name with its 5 bytes.
    EXPECT_EQ(session->selectedBytes(), 1235 + 5);
}

// Two minutes apart in time, the two dates fall on different local days, so grouping by the UTC
// day would put all dated files together. The expected values hold for Berlin, two hours ahead of
// UTC in May.
TEST_F(ImportSessionTest, OrdersByDateThenNameAndGroupsByLocalDay) {
    const Date lateFriday = at("2024-05-17T21:59:00Z");   // 23:59 in Berlin
    const Date earlySaturday = at("2024-05-17T22:01:00Z");  // 00:01 the next day
    ScriptedFileInfo info;
    info.fallback = lateFriday;
    info.dates["undated.jpg"] = std::nullopt;
    info.dates["zz_undated.jpg"] = std::nullopt;
    info.dates["early.jpg"] = earlySaturday;
    for (const char* name : {"a.jpg", "early.jpg", "IMG_9.JPG", "Z.jpg", "zz_undated.jpg", "IMG_10.JPG", "undated.jpg"})
        writeText(files / name, name);

    auto session = scanned(ImportSource::files({files.path()}), info);
    // Undated files come first, then the dates in ascending order. Names compare byte by byte:
    // IMG_10 precedes IMG_9 because '1' sorts before '9', and Z.jpg precedes a.jpg because
    // capitals sort before small letters.
    EXPECT_EQ(namesOf(session->candidates()),
              (std::vector<std::string>{"undated.jpg", "zz_undated.jpg", "IMG_10.JPG", "IMG_9.JPG", "Z.jpg", "a.jpg", "early.jpg"}));
    const auto& groups = session->dayGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].title, "Undated photos");
    EXPECT_EQ(groups[0].id, kUndatedDay);
    EXPECT_EQ(groups[1].title, "Friday 17 May");
    // The id is the moment the local day begins: midnight on 17 May in Berlin is 22:00 UTC on the
    // 16th.
    EXPECT_EQ(groups[1].id, at("2024-05-16T22:00:00Z"));
    EXPECT_EQ(namesOf(groups[1].items), (std::vector<std::string>{"IMG_10.JPG", "IMG_9.JPG", "Z.jpg", "a.jpg"}));
    EXPECT_EQ(groups[2].title, "Saturday 18 May");
    EXPECT_EQ(namesOf(groups[2].items), (std::vector<std::string>{"early.jpg"}));
}

TEST_F(ImportSessionTest, CaptureDatesReadAfterTheListingRegroupTheCandidates) {
    // A card copied to disk today: every file date is the day of the copy.
    ScriptedFileInfo info;
    info.fallback = at("2026-12-17T10:00:00Z");
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "scan.png"}) writeText(files / name, name);
    const std::map<std::string, Date> captured = {{"IMG_0001.JPG", at("2023-08-02T10:00:00Z")},
                                                  {"IMG_0002.JPG", at("2022-05-01T10:00:00Z")},
                                                  {"IMG_0003.JPG", at("2023-08-02T12:00:00Z")}};
    // Holds every date reader back until opened, so the state between the listing and the capture
    // dates can be examined without a race.
    auto gate = std::make_shared<testing::Latch>();
    ImportServices services{&executor, &pool, info.reader()};
    std::atomic<int> inside{0}, peak{0};
    // Runs on several threads at once and refers to the counters and the table of this test, which
    // therefore have to outlive the reading.
    services.captureDate = [&, gate](const fs::path& file) -> std::optional<Date> {
        const int now = ++inside;
        // Raises the peak to this thread's count. A failed exchange reloads seen, so the loop ends
        // once the value is stored or another thread has stored one at least as high: with now at
        // 2 and a peak of 3 there is nothing to do.
        for (int seen = peak; now > seen && !peak.compare_exchange_weak(seen, now);) {}
        // Waiting while still counted lets the readers pile up, so the peak shows how many the
        // session runs side by side.
        gate->wait();
        --inside;
        const auto found = captured.find(file.filename().string());
        if (found == captured.end()) return std::nullopt;
        return found->second;
    };
    ImportSession session(ImportSource::files({files.path()}), services);
    bool finished = false;
    session.scan(*catalog, [&] { finished = true; });
    ASSERT_TRUE(drainUntil([&] { return finished; }));
    EXPECT_TRUE(session.isReadingDates()) << "the sheet shows the listing at once";
    ASSERT_EQ(session.dayGroups().size(), 1u);
    EXPECT_EQ(session.dayGroups()[0].title, "Thursday 17 December");
    // Made while the readers are blocked, so the dates arrive after it and the list is sorted
    // again around the changed candidate.
    session.toggle(named(session, "IMG_0003.JPG").id, false);

    gate->open();
    ASSERT_TRUE(drainUntil([&] { return !session.isReadingDates(); }));
    // An upper bound only: how many readers really overlap depends on the threads.
    EXPECT_LE(peak.load(), ImportSession::kDateReaders);
    // Sorted by capture date: 2022 first, then 10:00 and 12:00 on the same day in 2023, and last
    // scan.png with its file date in 2026. The two from 2023 share a group, so four files give
    // three titles.
    EXPECT_EQ(namesOf(session.candidates()),
              (std::vector<std::string>{"IMG_0002.JPG", "IMG_0001.JPG", "IMG_0003.JPG", "scan.png"}));
    std::vector<std::string> titles;
    for (const auto& group : session.dayGroups()) titles.push_back(group.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Sunday 1 May", "Wednesday 2 August", "Thursday 17 December"}));
    EXPECT_FALSE(named(session, "IMG_0003.JPG").include) << "a choice made meanwhile stays";
    EXPECT_EQ(named(session, "scan.png").date, info.fallback) << "no capture date: the file date";
}

TEST_F(ImportSessionTest, TheCaptureDateComesFromTheFilesOwnMetadata) {
    testing::JpegOptions options(64, 48, 90);
    options.exif = testing::ExifFields{};
    options.exif->dateTimeOriginal = "2022:05:01 14:30:00";
    const auto jpeg = testing::makeJpeg(options);
    writeText(files / "IMG_0001.JPG", std::string(jpeg.begin(), jpeg.end()));
    // A photo's name with no metadata inside: the reading has to fail quietly and leave the file
    // date in place.
    writeText(files / "IMG_0002.JPG", "not a picture");
    ImportSession session(ImportSource::files({files.path()}), ImportServices{&executor, &pool, ScriptedFileInfo{}.reader()});
    session.scan(*catalog);
    // No callback was passed, so both stages are polled; the dates are read only after the
    // listing, and one flag alone would not show that both are over.
    ASSERT_TRUE(drainUntil([&] { return !session.isScanning() && !session.isReadingDates(); }));
    // The expected date goes through the same EXIF parser, so the test need not spell out how a
    // time without a zone is understood.
    EXPECT_EQ(named(session, "IMG_0001.JPG").date, PhotoMetadata::exifDate("2022:05:01 14:30:00"));
    EXPECT_EQ(named(session, "IMG_0002.JPG").date, ScriptedFileInfo{}.fallback);
}

// Candidates set directly: a duplicate, a sidecar and a plain file.
class ImportSessionRules : public ImportSessionFixture {
protected:
    // The reader may be null because these tests never scan; they use only the rules, the groups
    // and the signals.
    ImportSessionRules() : session(ImportSource::files({}), ImportServices{&executor, &pool, nullptr}) {
        ImportCandidate duplicate, sidecar, plain;
        duplicate.name = "dup.jpg";
        duplicate.size = 10;
        duplicate.isDuplicate = true;
        // The only dated candidate, so it has a day group to itself and hiding it must remove that
        // whole group.
        duplicate.date = Date(1000);
        sidecar.name = "side.jpg";
        sidecar.size = 20;
        sidecar.isSidecar = true;
        plain.name = "plain.jpg";
        plain.size = 40;
        // The order given is kept and not sorted by date, so the tests can rely on index 0 being
        // the duplicate, 1 the sidecar and 2 the plain file.
        session.setCandidates({duplicate, sidecar, plain});
        // Connected after the candidates are set, so the signals of that setup are not recorded.
        connection = session.propertyDidChange.connect([this](ImportSessionProperty p) {
            sent.push_back(p);
            // Takes the selection at the moment of the signal, which proves that the list is
            // already updated when listeners hear of it.
            if (p == ImportSessionProperty::candidates) seenIncludes.push_back(includes());
        });
    }
    std::vector<bool> includes() const {
        std::vector<bool> out;
        for (const auto& c : session.candidates()) out.push_back(c.include);
        return out;
    }

    ImportSession session;
    // Declared after the session, so it is destroyed before the signal it belongs to.
    Connection connection;
    std::vector<ImportSessionProperty> sent;
    std::vector<std::vector<bool>> seenIncludes;
};

TEST_F(ImportSessionRules, SkipRulesOverwriteManualChoicesAndSignalsFollowEachAssignment) {
    using P = ImportSessionProperty;
    EXPECT_EQ(session.copyIntoLibrary(), false);
    // Setting candidates does not run the rules, so they are applied here by hand.
    session.applySkipRules();
    EXPECT_EQ(includes(), (std::vector<bool>{false, false, true}));

    SCOPED_TRACE("a manual include, undone by assigning skipDuplicates its current value");
    sent.clear();
    seenIncludes.clear();
    session.toggle(session.candidates()[0].id, true);
    EXPECT_EQ(includes(), (std::vector<bool>{true, false, true}));
    // The value is already true, but the assignment still runs the rules over all candidates, and
    // a manual choice is lost.
    session.setSkipDuplicates(true);
    EXPECT_EQ(includes(), (std::vector<bool>{false, false, true}));
    // The toggle sends the first two signals and the assignment the other three. The setting is
    // announced before the list and the groups that follow from it.
    EXPECT_EQ(sent, (std::vector<P>{P::candidates, P::dayGroups, P::skipDuplicates, P::candidates, P::dayGroups}));
    EXPECT_EQ(seenIncludes, (std::vector<std::vector<bool>>{{true, false, true}, {false, false, true}}));

    SCOPED_TRACE("equal hideDuplicates sends nothing; a stale id changes nothing");
    sent.clear();
    session.setHideDuplicates(false);
    session.toggle(Uuid::random(), true);
    EXPECT_TRUE(sent.empty());

    SCOPED_TRACE("turning skipSidecars off includes sidecars, not skipped duplicates");
    // Each rule is judged anew with both settings, so the duplicate stays out while skipDuplicates
    // is on. That leaves the sidecar and the plain file, 20 + 40 bytes.
    session.setSkipSidecars(false);
    EXPECT_EQ(includes(), (std::vector<bool>{false, true, true}));
    EXPECT_EQ(session.selectedCount(), 2);
    EXPECT_EQ(session.selectedBytes(), 60);

    SCOPED_TRACE("hidden duplicates leave the groups, not the selection");
    session.toggle(session.candidates()[0].id, true);
    sent.clear();
    // Only the groups are rebuilt. No signal for the candidates is sent, because neither the list
    // nor the selection changes.
    session.setHideDuplicates(true);
    EXPECT_EQ(sent, (std::vector<P>{P::hideDuplicates, P::dayGroups}));
    ASSERT_EQ(session.dayGroups().size(), 1u);
    EXPECT_EQ(namesOf(session.dayGroups()[0].items), (std::vector<std::string>{"side.jpg", "plain.jpg"}));
    EXPECT_EQ(session.selectedCount(), 3);

    // Works on a copy, which is then set as a whole. The include marks travel with it, so all
    // three stay selected although every one is now a duplicate.
    auto allDuplicates = session.candidates();
    for (auto& c : allDuplicates) c.isDuplicate = true;
    session.setCandidates(allDuplicates);
    // With duplicates still hidden no item is left to show, and a day without items gets no group.
    EXPECT_TRUE(session.dayGroups().empty());
    EXPECT_EQ(session.selectedCount(), 3);
    // The totals count hidden candidates too: 10 + 20 + 40.
    EXPECT_EQ(session.selectedBytes(), 70);
}

TEST_F(ImportSessionTest, ACardIsListedUnderDCIMOnly) {
    writeText(files / "outside.jpg", "x");
    fs::create_directories(files / "MISC");
    writeText(files / "MISC" / "IMG_0002.JPG", "x");
    CardVolume card{files.path(), "CARD", true};
    // There is no DCIM folder yet; the scan must still finish, with an empty list.
    auto session = scanned(ImportSource::card(card));
    EXPECT_TRUE(session->candidates().empty());
    EXPECT_TRUE(session->dayGroups().empty());
    // On for a card, whereas a session over chosen files starts with it off.
    EXPECT_TRUE(session->copyIntoLibrary());

    fs::create_directories(files / "DCIM" / "100CANON");
    writeText(files / "DCIM" / "100CANON" / "IMG_0003.JPG", "x");
    session = scanned(ImportSource::card(card));
    EXPECT_EQ(namesOf(session->candidates()), (std::vector<std::string>{"IMG_0003.JPG"}));
}

// A camera item with a name, size, dates and preview bytes of its own.
class ScriptedCameraFile final : public CameraFile {
public:
    ScriptedCameraFile(std::string name, std::optional<Clock::time_point> created, std::optional<Clock::time_point> modified,
                       std::optional<std::vector<std::uint8_t>> preview = std::nullopt)
        : name_(std::move(name)), created_(created), modified_(modified), preview_(std::move(preview)) {}
    std::string name() const override { return name_; }
    // The same for every item, and unlike the length of the preview bytes, so a size taken from
    // the preview would show.
    std::int64_t size() const override { return 77; }
    std::optional<Clock::time_point> creationDate() const override { return created_; }
    std::optional<Clock::time_point> modificationDate() const override { return modified_; }
    // Answers before it returns, so there is no pending request to hand back.
    std::shared_ptr<CameraRequest> requestThumbnail(ThumbnailHandler handler) override {
        handler(preview_);
        return nullptr;
    }
    // Reports a failure at once; listing and previews have to work without downloading anything.
    void download(std::filesystem::path, std::string, DownloadHandler handler) override { handler({std::nullopt, "no"}); }

private:
    std::string name_;
    std::optional<Clock::time_point> created_, modified_;
    std::optional<std::vector<std::uint8_t>> preview_;
};

class ScriptedCamera final : public CameraDevice {
public:
    std::vector<CameraFileHandle> files;
    std::string idText() const override { return "usb:001,002"; }
    std::string name() const override { return "Camera"; }
    // Without a mount point the photos cannot be reached as files, so everything has to come
    // through the camera items.
    std::optional<std::filesystem::path> mountPoint() const override { return std::nullopt; }
    void requestOpenSession() override {}
    int catalogPercentCompleted() const override { return 100; }
    std::vector<CameraFileHandle> mediaFiles() const override { return files; }
};

TEST_F(ImportSessionTest, ACameraIsListedFromItsMediaListAndPreviewsComeFromTheCamera) {
    using Clock = CameraFile::Clock;
    const auto t = Clock::from_time_t(1700000000);
    const auto jpeg = testing::makeJpeg(testing::JpegOptions(32, 24, 90));
    auto device = std::make_shared<ScriptedCamera>();
    device->files = {
        std::make_shared<ScriptedCameraFile>("", t, t),
        std::make_shared<ScriptedCameraFile>("clip.MOV", t, t),
        std::make_shared<ScriptedCameraFile>("DSC_0001.JPG", std::nullopt, t + std::chrono::seconds(5),
                                             std::vector<std::uint8_t>(jpeg.begin(), jpeg.end())),
        std::make_shared<ScriptedCameraFile>("dsc_0001.nef", t, std::nullopt),
        nullptr,
    };
    ConnectedCamera camera{"usb:001,002", "Camera", device, true, false, 5};
    auto session = scanned(ImportSource::camera(camera));
    // The item without a name, the video and the null handle are dropped. The NEF comes first
    // because its date is five seconds earlier, and the JPEG is its sidecar although the names
    // differ in case.
    ASSERT_EQ(namesOf(session->candidates()), (std::vector<std::string>{"dsc_0001.nef", "DSC_0001.JPG"}));
    const auto& sidecar = session->candidates()[1];
    EXPECT_TRUE(sidecar.isSidecar);
    EXPECT_FALSE(sidecar.url);
    // This item has no creation date, so its modification date counts: 1700000000 + 5.
    EXPECT_EQ(sidecar.date, Date::fromSecondsSince1970(1700000005));
    EXPECT_EQ(sidecar.size, 77);

    // The outer optional tells whether an answer came, the inner one whether it holds a picture.
    std::optional<std::optional<Image>> preview;
    session->thumbnail(sidecar, {}, [&](std::optional<Image> image) { preview = std::move(image); });
    ASSERT_TRUE(drainUntil([&] { return preview.has_value(); }));
    ASSERT_TRUE(preview->has_value());
    EXPECT_EQ((*preview)->width(), 32);
}

TEST_F(ImportSessionTest, FilePreviewsAreSmallAndADroppedRequestNeverAnswers) {
    const auto jpeg = testing::makeJpeg(testing::JpegOptions(600, 400, 90));
    writeText(files / "big.jpg", std::string(jpeg.begin(), jpeg.end()));
    writeText(files / "fake.jpg", "not a picture");
    auto session = scanned(ImportSource::files({files.path()}));
    ASSERT_EQ(session->candidates().size(), 2u);

    std::stop_source dropped;
    // Stopped before the request is made, so no timing can let an answer slip through first.
    dropped.request_stop();
    bool droppedAnswered = false;
    session->thumbnail(named(*session, "big.jpg"), dropped.get_token(), [&](auto) { droppedAnswered = true; });

    std::optional<std::optional<Image>> big, fake;
    session->thumbnail(named(*session, "big.jpg"), {}, [&](std::optional<Image> image) { big = std::move(image); });
    session->thumbnail(named(*session, "fake.jpg"), {}, [&](std::optional<Image> image) { fake = std::move(image); });
    ASSERT_TRUE(drainUntil([&] { return big && fake; }));
    ASSERT_TRUE(big->has_value());
    // The 600 by 400 picture is scaled down to 240 wide.
    EXPECT_EQ((*big)->width(), 240);
    // A file that cannot be read is still answered, with no image, so a caller is not left
    // waiting.
    EXPECT_FALSE(fake->has_value());
    // Runs whatever is still queued; otherwise a late answer to the dropped request would go
    // unnoticed.
    executor.drain();
    EXPECT_FALSE(droppedAnswered);
}

TEST_F(ImportSessionTest, AFileWithoutAPreviewIsMarkedUnreadableAndUnchecked) {
    const auto jpeg = testing::makeJpeg(testing::JpegOptions(600, 400, 90));
    writeText(files / "good.jpg", std::string(jpeg.begin(), jpeg.end()));
    writeText(files / "truncated.jpg", std::string(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 3)));
    writeText(files / "empty.jpg", "");
    std::string noise(4096, '\0');
    // Computed from the index instead of drawn at random, so each run tests the same bytes.
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
    writeText(files / "noise.CR2", noise);
    auto session = scanned(ImportSource::files({files.path()}));
    // All four are selected at first: the listing does not look into the files, and only a preview
    // attempt shows that one is unreadable.
    ASSERT_EQ(session->selectedCount(), 4);

    int answered = 0;
    // Loops over a copy, because the answers change the reason and the include mark in the
    // session's own list.
    for (const ImportCandidate& c : std::vector<ImportCandidate>(session->candidates()))
        session->thumbnail(c, {}, [&](std::optional<Image>) { ++answered; });
    ASSERT_TRUE(drainUntil([&] { return answered == 4; }));
    struct Row {
        const char* name;
        std::optional<std::string> reason;
    } rows[] = {
        {"good.jpg", std::nullopt},
        {"truncated.jpg", "There is no picture Quorvel can read in this file."},
        {"empty.jpg", "The file is empty."},
        {"noise.CR2", "There is no picture Quorvel can read in this file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(named(*session, row.name).unreadableReason, row.reason);
        EXPECT_EQ(named(*session, row.name).include, !row.reason);
    }
    EXPECT_EQ(session->selectedCount(), 1) << "not counted";
    // The user may still check one; the skip rules leave it out again.
    session->toggle(named(*session, "noise.CR2").id, true);
    EXPECT_EQ(session->selectedCount(), 2);
    // Already true, but assigning it runs the rules again, and they leave out unreadable files as
    // well as duplicates and sidecars.
    session->setSkipSidecars(true);
    EXPECT_EQ(session->selectedCount(), 1);
}

// A look made from a user preset holds only an id, which is looked up in the list passed to
// baseRecipe. An id that is not found, as after a deletion, gives the unedited recipe and no
// error.
TEST(ImportLookTest, BaseRecipes) {
    UserPreset saved;
    saved.id = Uuid::random();
    saved.look = PhotoLook::mint;
    saved.strength = 0.42;
    saved.exposure = 0.3;
    const std::vector<UserPreset> presets{saved};
    const LookRecipe& unedited = uneditedLookRecipe();
    const ProfessionalPreset& first = ProfessionalPreset::all().front();

    // Each expected recipe starts from the unedited one and changes only the fields the look
    // should set, so a change to another field fails the comparison.
    LookRecipe film = unedited;
    film.look = PhotoLook::hdr;
    film.strength = 0.5;
    LookRecipe fromPreset = unedited;
    fromPreset.look = PhotoLook::mint;
    fromPreset.strength = 0.42;
    fromPreset.exposure = 0.3;

    struct Case {
        const char* label;
        ImportLook look;
        LookRecipe expected;
    } cases[] = {
        {"natural", ImportLook::natural(), unedited},
        {"film hdr", ImportLook::film(PhotoLook::hdr), film},
        {"user preset", ImportLook::preset(saved.id), fromPreset},
        {"deleted user preset", ImportLook::preset(Uuid::random()), unedited},
        {"professional", ImportLook::professional(first.id), first.apply(unedited)},
        {"unknown professional", ImportLook::professional("no-such-preset"), unedited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.look.baseRecipe(presets), c.expected);
    }
    EXPECT_FALSE(fromPreset.adjustments);
    // Guards the professional row: if this preset changed nothing, that row could not be told from
    // the fallback for an unknown id.
    EXPECT_NE(first.apply(unedited), unedited);

    EXPECT_EQ(ImportLook::film(PhotoLook::hdr), ImportLook::film(PhotoLook::hdr));
    EXPECT_NE(ImportLook::film(PhotoLook::hdr), ImportLook::film(PhotoLook::mint));
    // Looks of different kinds must differ as well, not only looks with different values.
    EXPECT_NE(ImportLook::natural(), ImportLook::professional(""));
    // Equal looks must hash alike to work as keys in an unordered container. Unequal looks are not
    // checked, since their hashes may collide.
    EXPECT_EQ(std::hash<ImportLook>{}(ImportLook::preset(saved.id)), std::hash<ImportLook>{}(ImportLook::preset(saved.id)));
}

}  // namespace
}  // namespace quorvel
