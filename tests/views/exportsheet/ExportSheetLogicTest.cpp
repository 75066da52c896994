// The export sheet's logic over the real AppModel on a fixture library, with the real exporter
// and render service writing generated JPEGs into a temporary folder. Only the folder panel,
// the revealer and the dismissal are recorders.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/FilePanels.hpp"
#include "catalog/Catalog.hpp"
#include "export/Exporter.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "support/TempFolder.hpp"
#include "support/PassThroughStages.hpp"
#include "views/exportsheet/ExportSheetLogic.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

// Keeps the paths of each call as a list of their own, so a test can tell one call with two files
// from two calls with one file each.
struct RecordingRevealer : FileRevealer {
    std::vector<std::vector<fs::path>> calls;
    void reveal(const std::vector<fs::path>& paths) override { calls.push_back(paths); }
};

// The panel stays open until the test answers, as a real one does.
struct ScriptedPanels : FilePanels {
    // Requests pile up over the life of the rig, while only the latest completion is kept. A test
    // therefore has to answer one panel before it opens the next.
    std::vector<FilePanelRequest> requests;
    Completion open;
    void show(FilePanelRequest request, Completion done) override {
        requests.push_back(std::move(request));
        open = std::move(done);
    }
    // The completion is taken out of the member before it runs, so it can be used once, and a
    // callback that opens another panel does not have its new completion overwritten. A panel must
    // have been shown first.
    void answer(std::vector<fs::path> chosen) { std::exchange(open, {})(std::move(chosen)); }
};

// Each call builds a new service around a renderer with pass-through stages, so sheets opened with
// the default argument do not share one.
ExportRendering realRendering() {
    return ExportRendering::with(std::make_shared<RenderService>(testing::makePassThroughRenderer(), nullptr, nullptr));
}

// Returns a sorted set because directory iteration has no fixed order. It does not descend into
// subfolders, and a leftover or unexpected file shows up as a mismatch.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A launched model on `photos` fixture photos and one sheet over chosen ids.
struct SheetRig {
    // The members below are built before this body runs, so the model exists by the time it is
    // launched.
    explicit SheetRig(LibraryFixtureOptions library) : harness(std::move(library)) { model->launch(); }

    // Keeps the fixture's order, which the tests rely on: the first id is the sample for the file
    // name preview, and numbered names follow the list.
    std::vector<Uuid> fixtureIDs() {
        std::vector<Uuid> ids;
        for (const auto& photo : harness.fixture().photos()) ids.push_back(photo.id);
        return ids;
    }
    // Replaces the previous sheet, so a reference from an earlier call must not be used
    // afterwards. The dismissal counter and the recorders belong to the rig and carry on across
    // sheets. The callback captures the rig itself, which must therefore stay where it is.
    ExportSheetLogic& open(std::vector<Uuid> ids, ExportRendering rendering = realRendering()) {
        logic = std::make_unique<ExportSheetLogic>(std::move(ids), *model, std::move(rendering), panels, revealer,
                                                   [this] { ++dismissals; });
        return *logic;
    }
    // Stores settings with a destination, as an earlier export would have.
    void storeSettings(ExportSettings settings) { ExportSettings::save(harness.defaults(), settings); }
    // Folds "no message" into an empty string for short comparisons. A test that must tell the two
    // apart asks the model directly.
    std::string message() const { return model->message().value_or(""); }
    // Runs the event loop while it waits, for up to 30 seconds, so results posted to this thread
    // can arrive. It also returns true at once when no run was started, so callers check files,
    // messages or counters afterwards.
    bool waitForRun() {
        return QTest::qWaitFor([this] { return !logic->running(); }, 30000);
    }

    // The order of these members matters. The model is made from the harness, so the harness comes
    // first, and the sheet comes last so that it is destroyed before the model, panels and
    // revealer it was given.
    ViewHarness harness;
    std::unique_ptr<AppModel> model = harness.makeModel();
    ScriptedPanels panels;
    RecordingRevealer revealer;
    int dismissals = 0;
    TempFolder out;
    std::unique_ptr<ExportSheetLogic> logic;
};

// What is not set here stays at its default, and the tests lean on two of those: JPEG output, seen
// in the .jpg names, and revealing the files when done.
ExportSettings customNaming(const fs::path& folder) {
    ExportSettings s;
    s.naming = ExportSettings::Naming::custom;
    s.customName = "Photo";
    s.folderPath = folder.string();
    return s;
}

TEST(ExportSheet, TitleCountsTheIdsAndExportNeedsOne) {
    SheetRig rig({.photos = 3});
    const auto ids = rig.fixtureIDs();
    // The title and the button go by the number of ids handed in, not by the photos found, so two
    // random ids still read as two photos. Just the empty list disables Export.
    const struct {
        const char* label;
        std::vector<Uuid> ids;
        const char* title;
        bool exportEnabled;
    } cases[] = {
        {"one", {ids[0]}, "Export 1 Photo", true},
        {"three", ids, "Export 3 Photos", true},
        {"none", {}, "Export 0 Photos", false},
        {"unknown ids still count", {Uuid::random(), Uuid::random()}, "Export 2 Photos", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets a new sheet on the same rig, because the ids are passed in at
        // construction.
        auto& logic = rig.open(c.ids);
        EXPECT_EQ(logic.title().toStdString(), c.title);
        EXPECT_EQ(logic.exportEnabled(), c.exportEnabled);
        EXPECT_EQ(logic.exportTitle().toStdString(), "Export");
        EXPECT_EQ(logic.cancelTitle().toStdString(), "Cancel");
    }
}

TEST(ExportSheet, FileNamePreview) {
    // The instant is 22:13:20 UTC, so two hours further east the calendar already shows the 15th;
    // the expected days hold for London time. Forty days earlier is 5 October.
    CatalogPhoto raw;
    raw.filename = "DSC_0042.NEF";
    raw.path = "/photos/DSC_0042.NEF";
    raw.importedAt = Date::fromSecondsSince1970(1.7e9);                // 2023-11-14 in London
    raw.captureDate = Date::fromSecondsSince1970(1.7e9 - 86400 * 40);  // 2023-10-05
    // Shares the import date with the first photo but has no extension and no capture date, which
    // forces both fallbacks.
    CatalogPhoto bare = raw;
    bare.filename = "NOTES";
    bare.path = "/photos/NOTES";
    bare.captureDate.reset();
    // Builds settings that differ in these three fields only; the name plays no part unless the
    // naming is custom.
    const auto with = [](ExportSettings::Format format, ExportSettings::Naming naming, std::string name = "Quorvel") {
        ExportSettings s;
        s.format = format;
        s.naming = naming;
        s.customName = std::move(name);
        return s;
    };
    using F = ExportSettings::Format;
    using N = ExportSettings::Naming;
    // Custom and dated names get a counter, original names do not. For example " Trip \n" is
    // trimmed to "Trip", then takes "-001" and the HEIF extension to give "Trip-001.heic". A name
    // of spaces trims to nothing and falls back to "Photo". Characters that do not belong in a
    // file name become underscores, so "a/b" gives "a_b". The original format keeps the photo's
    // own extension in lower case, or none if it had none.
    const struct {
        const char* label;
        std::optional<CatalogPhoto> sample;
        ExportSettings settings;
        const char* preview;
    } cases[] = {
        {"a custom name of spaces is Photo", raw, with(F::jpeg, N::custom, "   "), "Photo-001.jpg"},
        {"the custom prefix is trimmed", raw, with(F::heif, N::custom, " Trip \n"), "Trip-001.heic"},
        {"a slash in the prefix is cleaned", raw, with(F::tiff16, N::custom, "a/b"), "a_b-001.tiff"},
        {"control characters are cleaned", raw, with(F::jpeg, N::custom, "x\ty"), "x_y-001.jpg"},
        {"original name and format lower-case the extension", raw, with(F::original, N::original), "DSC_0042.nef"},
        {"original without a sample", std::nullopt, with(F::original, N::original), "IMG_0001.dng"},
        {"original name as JPEG", raw, with(F::jpeg, N::original), "DSC_0042.jpg"},
        {"the capture day", raw, with(F::jpeg, N::date), "2023-10-05-001.jpg"},
        {"the import day without a capture date", bare, with(F::heif, N::date), "2023-11-14-001.heic"},
        {"an original without extension", bare, with(F::original, N::original), "NOTES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The time passed as now is the epoch, so a dated row that wrongly used it would show a
        // day around the start of 1970 instead of the photo's own date.
        EXPECT_EQ(exportFileNamePreview(c.sample, c.settings, Date::fromSecondsSince1970(0)), c.preview);
    }
    // Without a sample the date preview uses the time given as now.
    EXPECT_EQ(exportFileNamePreview(std::nullopt, with(F::jpeg, N::date), Date::fromSecondsSince1970(1.7e9)),
              "2023-11-14-001.jpg");

    // Through the sheet: the first id is the sample; an unknown first id leaves none.
    SheetRig rig({.photos = 1});
    auto& logic = rig.open(rig.fixtureIDs());
    // Index 3 is the original format. The preview ends in .jpg because the fixture photo is itself
    // a JPEG, while the unknown id further down falls back to .dng.
    logic.setFormatIndex(3);
    EXPECT_EQ(logic.fileNamePreview().toStdString(), "IMG_1000.jpg");
    // Index 1 is custom naming. Set together with a blank name, it shows that the sheet applies
    // the same "Photo" fallback as the function above.
    logic.setNamingIndex(1);
    logic.setCustomName(QStringLiteral("  "));
    logic.setFormatIndex(0);
    EXPECT_EQ(logic.fileNamePreview().toStdString(), "Photo-001.jpg");
    // This destroys the first sheet, so the earlier reference is dead from here on.
    auto& unknown = rig.open({Uuid::random()});
    unknown.setFormatIndex(3);
    EXPECT_EQ(unknown.fileNamePreview().toStdString(), "IMG_0001.dng");
}

TEST(ExportSheet, WhatEachFormatShows) {
    SheetRig rig({.photos = 1});
    auto& logic = rig.open(rig.fixtureIDs());
    // One sheet goes through all the rows, so each row also checks that the controls of the format
    // before it are taken away again.
    const struct {
        const char* format;
        bool quality, tiffNote, size, metadata, hdr;
    } cases[] = {
        {"JPEG (sRGB)", true, false, true, true, false},
        {"HEIF (Display P3)", true, false, true, true, true},
        {"TIFF (16-bit)", false, true, true, true, false},
        {"Original file", false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // The index is looked up by title, so the table does not depend on the order of the
        // picker.
        logic.setFormatIndex(static_cast<int>(ExportSheetLogic::formatTitles().indexOf(QString::fromUtf8(c.format))));
        EXPECT_EQ(logic.formatTitles().at(logic.formatIndex()).toStdString(), c.format);
        EXPECT_EQ(logic.showsQuality(), c.quality);
        EXPECT_EQ(logic.showsTIFFNote(), c.tiffNote);
        EXPECT_EQ(logic.showsSize(), c.size);
        EXPECT_EQ(logic.showsMetadataSwitches(), c.metadata);
        EXPECT_EQ(logic.showsHDRSwitch(), c.hdr);
        // No gain map is written here: the switch never turns on, and says why.
        EXPECT_FALSE(logic.hdrSwitchEnabled());
        EXPECT_EQ(logic.hdrNote().toStdString(), "HDR gain maps are not written on this system.");
    }

    EXPECT_EQ(ExportSheetLogic::sizeLabels(),
              (QStringList{"Full size", "4096 px long edge", "3000 px long edge", "2048 px long edge",
                           "1600 px long edge", "1080 px long edge"}));
    // Index 3 is the fourth label, 2048 px, counting "Full size" as 0.
    logic.setSizeIndex(3);
    EXPECT_EQ(logic.settings().longEdge, 2048);
    // The text shows a whole number although the stored quality may have a fraction.
    logic.setQuality(87.4);
    EXPECT_EQ(logic.qualityText().toStdString(), "87");

    // Metadata off disables "Remove GPS location" and keeps its value.
    ASSERT_TRUE(logic.removeLocation());
    logic.setIncludeMetadata(false);
    EXPECT_FALSE(logic.removeLocationEnabled());
    EXPECT_TRUE(logic.removeLocation());
    // While metadata is off the setter is ignored: the value is still true here, and still true
    // once metadata is back on.
    logic.setRemoveLocation(false);
    EXPECT_TRUE(logic.removeLocation());
    logic.setIncludeMetadata(true);
    EXPECT_TRUE(logic.removeLocationEnabled());
    EXPECT_TRUE(logic.removeLocation());
}

TEST(ExportSheet, FolderTextAndPresetChips) {
    SheetRig rig({.photos = 1});
    auto& logic = rig.open(rig.fixtureIDs());
    EXPECT_EQ(logic.folderText().toStdString(), "Choose folder…");
    EXPECT_FALSE(logic.folderSet());

    // A built-in applied with no folder keeps it unset and is shown selected.
    logic.applyPreset(2);  // Print 16-bit TIFF
    // Applying a preset must not invent a destination. The location setting shows that the preset
    // really was applied, since it is on by default.
    EXPECT_FALSE(logic.settings().folderPath);
    EXPECT_FALSE(logic.settings().removeLocation);
    // The list is a snapshot, so it has to be fetched again after a change. Its first four
    // entries, 0 to 3, are the built-ins, and saved presets follow.
    QVariantList chips = logic.presets();
    ASSERT_EQ(chips.size(), 4);
    EXPECT_TRUE(chips[2].toMap()["selected"].toBool());
    EXPECT_FALSE(chips[2].toMap()["deletable"].toBool());

    // Saving starts from the current name; the saved preset is a deletable chip.
    logic.beginSavePreset();
    EXPECT_TRUE(logic.showingSavePreset());
    EXPECT_EQ(logic.newPresetName().toStdString(), "Print 16-bit TIFF");
    // The blanks around the name are there to show that saving trims them: the chip reads
    // "Gallery".
    logic.setNewPresetName(QStringLiteral("  Gallery  "));
    logic.savePreset();
    EXPECT_FALSE(logic.showingSavePreset());
    chips = logic.presets();
    ASSERT_EQ(chips.size(), 5);
    EXPECT_EQ(chips[4].toMap()["name"].toString().toStdString(), "Gallery");
    EXPECT_TRUE(chips[4].toMap()["selected"].toBool());
    EXPECT_TRUE(chips[4].toMap()["deletable"].toBool());
    // The index counts through the whole chip list, so 4 is the first saved preset after the four
    // built-ins.
    logic.deletePreset(4);
    EXPECT_EQ(logic.presets().size(), 4);
    // Deleting the selected preset also clears its name from the settings, so they do not point to
    // a preset that is gone.
    EXPECT_FALSE(logic.settings().presetName);

    // The folder: "~" for the home folder; a path outside it as it is.
    const fs::path home = QDir::homePath().toStdString();
    // Taken from Qt and not written out, so the expected text holds whatever the home folder is.
    // The folders below are not created; the label is worked out from the path alone.
    ExportSettings s = logic.settings();
    s.folderPath = (home / "Exports" / "Trip").string();
    logic.setSettings(s);
    EXPECT_EQ(logic.folderText().toStdString(), "~/Exports/Trip");
    s.folderPath = home.string();
    logic.setSettings(s);
    EXPECT_EQ(logic.folderText().toStdString(), "~");
    s.folderPath = "/srv/exports";
    logic.setSettings(s);
    EXPECT_EQ(logic.folderText().toStdString(), "/srv/exports");
}

TEST(ExportSheet, ExportWithoutAFolderAsksThePanelFirst) {
    SheetRig rig({.photos = 2});
    auto& logic = rig.open(rig.fixtureIDs());
    // Picks a preset that keeps original file names, hence the IMG names expected below. The
    // settings still hold no folder.
    logic.applyPreset(0);
    // With no folder set, the button opens the panel and leaves the export waiting for its answer.
    logic.exportButtonAction();
    ASSERT_EQ(rig.panels.requests.size(), 1u);
    const FilePanelRequest& request = rig.panels.requests[0];
    EXPECT_EQ(request.kind, FilePanelRequest::Kind::open);
    EXPECT_EQ(request.choice, FilePanelChoice::folders);
    EXPECT_FALSE(request.multiple);
    EXPECT_EQ(request.prompt, "Export Here");
    // A cancelled panel starts nothing and says nothing.
    rig.panels.answer({});
    // The empty answer stands for a cancelled panel. Besides starting no run, it must write no
    // file and store no settings, so that a later sheet does not pick up a choice that was never
    // made.
    EXPECT_FALSE(logic.running());
    EXPECT_FALSE(logic.exportCompleted());
    EXPECT_EQ(rig.model->message(), std::nullopt);
    EXPECT_TRUE(namesIn(rig.out.path()).empty());
    EXPECT_FALSE(rig.harness.defaults().getData(ExportSettings::kDefaultsKey));

    // Chosen: the export starts into that folder, with the settings stored first.
    logic.exportButtonAction();
    rig.panels.answer({rig.out.path()});
    // The run is already marked as running when the answer returns, which is what makes the wait
    // below meaningful.
    EXPECT_TRUE(logic.running());
    // Read back before the wait, so it shows the settings were stored at the start and not on
    // completion.
    EXPECT_EQ(ExportSettings::load(rig.harness.defaults()).folderPath, rig.out.path().string());
    ASSERT_TRUE(rig.waitForRun());
    EXPECT_EQ(namesIn(rig.out.path()), (std::set<std::string>{"IMG_1000.jpg", "IMG_1001.jpg"}));
    EXPECT_EQ(rig.message(), "Exported 2 photos");

    // A sheet gone before the panel answers is left alone.
    auto& second = rig.open(rig.fixtureIDs());
    second.chooseFolder();
    // The panel still holds its completion after the sheet is destroyed. The answer that follows
    // has no expectation of its own; the test passes if the late call does no harm.
    rig.logic.reset();
    rig.panels.answer({rig.out.path()});
}

TEST(ExportSheet, ExportFlows) {
    // The files are a sorted set, and the zero-padded numbers make that order the photo order,
    // which the reveal check below uses.
    const struct {
        const char* label;
        int photos;
        bool unknownID;
        bool reveal;
        std::set<std::string> files;
        const char* message;
    } cases[] = {
        {"an unknown id is left out", 2, true, true, {"Photo-001.jpg", "Photo-002.jpg"}, "Exported 2 photos"},
        {"one photo", 1, false, true, {"Photo-001.jpg"}, "Exported 1 photo"},
        {"no reveal when switched off", 2, false, false, {"Photo-001.jpg", "Photo-002.jpg"}, "Exported 2 photos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SheetRig rig({.photos = c.photos});
        ExportSettings s = customNaming(rig.out.path());
        s.revealWhenDone = c.reveal;
        // Stored before the sheet is opened, so that the sheet starts with the folder and the
        // button goes straight to the export.
        rig.storeSettings(s);
        auto ids = rig.fixtureIDs();
        // The unknown id goes in second place, between two real ones. The files must still be
        // numbered 001 and 002, with no gap where it stood.
        if (c.unknownID) ids.insert(ids.begin() + 1, Uuid::random());
        auto& logic = rig.open(ids);
        logic.exportButtonAction();
        ASSERT_TRUE(rig.waitForRun());
        EXPECT_EQ(namesIn(rig.out.path()), c.files);
        EXPECT_EQ(rig.message(), c.message);
        // A run without failures closes the sheet by itself, and does so once.
        EXPECT_EQ(rig.dismissals, 1);
        EXPECT_TRUE(rig.panels.requests.empty());
        if (c.reveal) {
            // The whole list in one call, in photo order.
            ASSERT_EQ(rig.revealer.calls.size(), 1u);
            std::vector<fs::path> expected;
            for (const auto& name : c.files) expected.push_back(rig.out.path() / name);
            EXPECT_EQ(rig.revealer.calls[0], expected);
        } else {
            EXPECT_TRUE(rig.revealer.calls.empty());
        }
    }
}

TEST(ExportSheet, FailuresStayOnShowAndRetryExportsEveryPhotoAgain) {
    // Photo 0 keeps its original; photos 1 and 2 have none, so a single run yields one success and
    // two failures.
    SheetRig rig({.photos = 3, .originalMissing = [](int i) { return i > 0; }});
    rig.storeSettings(customNaming(rig.out.path()));
    auto& logic = rig.open(rig.fixtureIDs());
    logic.exportButtonAction();
    ASSERT_TRUE(rig.waitForRun());
    EXPECT_EQ(namesIn(rig.out.path()), (std::set<std::string>{"Photo-001.jpg"}));
    EXPECT_EQ(rig.message(), "Exported 1 · 2 failed");
    EXPECT_TRUE(logic.exportCompleted());
    EXPECT_TRUE(logic.showsFailurePanel());
    EXPECT_EQ(logic.failureHeading().toStdString(), "Some photos could not be exported (2)");
    ASSERT_EQ(logic.failureLines().size(), 2);
    // The lines name the source photos, IMG_1001 and IMG_1002, and not the names their exports
    // would have had; the shared prefix covers both.
    for (const QString& line : logic.failureLines()) EXPECT_TRUE(line.startsWith(QStringLiteral("\u2022 IMG_100")));
    EXPECT_EQ(logic.footerText().toStdString(), "2 photos failed");
    EXPECT_EQ(logic.cancelTitle().toStdString(), "Close");
    EXPECT_EQ(logic.exportTitle().toStdString(), "Retry Export");
    EXPECT_TRUE(logic.showsCancel());
    EXPECT_TRUE(logic.showsCancel());
    // Failures keep the sheet open so they can be read, although the file that was written is
    // still revealed.
    EXPECT_EQ(rig.dismissals, 0);
    ASSERT_EQ(rig.revealer.calls.size(), 1u);
    EXPECT_EQ(rig.revealer.calls[0], std::vector<fs::path>{rig.out.path() / "Photo-001.jpg"});

    // The originals come back: a retry writes all three, the first beside its earlier file.
    const auto& photos = rig.harness.fixture().photos();
    // Copies the surviving original to the two missing paths. copy_file throws if the target
    // exists, so this also confirms that the files were absent.
    for (int i = 1; i < 3; ++i) fs::copy_file(photos[0].path, photos[static_cast<std::size_t>(i)].path);
    logic.exportButtonAction();
    // Starting again clears the earlier result at once, before any photo is done.
    EXPECT_FALSE(logic.exportCompleted());
    ASSERT_TRUE(rig.waitForRun());
    // The retry covers the whole list and overwrites nothing. Photo-001.jpg is taken from the
    // first run, so photo 0 becomes Photo-001-2.jpg, while 002 and 003 were still free.
    EXPECT_EQ(namesIn(rig.out.path()),
              (std::set<std::string>{"Photo-001.jpg", "Photo-001-2.jpg", "Photo-002.jpg", "Photo-003.jpg"}));
    EXPECT_EQ(rig.message(), "Exported 3 photos");
    EXPECT_FALSE(logic.showsFailurePanel());
    EXPECT_EQ(logic.footerText().toStdString(), "");
    EXPECT_EQ(rig.dismissals, 1);
}

TEST(ExportSheet, ProgressNeverCountsPastTheTotal) {
    SheetRig rig({.photos = 10});
    rig.storeSettings(customNaming(rig.out.path()));
    auto& logic = rig.open(rig.fixtureIDs());
    std::vector<std::string> labels;
    // Collects the label on each change during the run. The check on the total skips changes made
    // before the ten photos have been counted.
    QObject::connect(&logic, &ExportSheetLogic::changed, [&] {
        if (logic.running() && logic.total() == 10) labels.push_back(logic.progressLabel().toStdString());
    });
    logic.exportButtonAction();
    ASSERT_TRUE(rig.waitForRun());
    ASSERT_FALSE(labels.empty());
    // The label names the photo being worked on, one more than the number done. After the tenth
    // that would give 11, so the last label has to stay at 10.
    EXPECT_EQ(labels.front(), "Developing 1 of 10…");
    EXPECT_EQ(labels.back(), "Developing 10 of 10…");
    for (const auto& label : labels) EXPECT_EQ(label.find("11 of"), std::string::npos) << label;
    EXPECT_EQ(logic.progressTotal(), 10);
    EXPECT_EQ(namesIn(rig.out.path()).size(), 10u);
}

TEST(ExportSheet, StopWithNothingFailedDismissesWithTheFilesWritten) {
    SheetRig rig({.photos = 4});
    rig.storeSettings(customNaming(rig.out.path()));
    // The first render goes through; every later one waits until the run is stopped.
    ExportRendering real = realRendering();
    // Shared through a pointer, because the callable may be copied and the copies must count
    // together. It is atomic because renders may run on other threads.
    auto renders = std::make_shared<std::atomic<int>>(0);
    ExportRendering held = real;
    held.exportData = [real, renders](const ExportRenderRequest& request, std::stop_token stop) {
        // fetch_add returns the count before the increment: the first render gets 0 and passes,
        // the second gets 1 and is held.
        if (renders->fetch_add(1) > 0) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // Ends the held render as a cancellation. It must not turn up as a failed photo, which
            // the empty failure list confirms below.
            throw TaskCancelled();
        }
        return real.exportData(request, stop);
    };
    auto& logic = rig.open(rig.fixtureIDs(), held);
    logic.exportButtonAction();
    // Waits until one photo is finished, so the stop falls between a written file and the held
    // renders and the result does not depend on timing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logic.done() == 1; }, 30000));
    EXPECT_TRUE(logic.running());
    EXPECT_FALSE(logic.dismissible());
    EXPECT_FALSE(logic.formEnabled());
    EXPECT_TRUE(logic.running());  // showsStop
    EXPECT_FALSE(logic.showsCancel());
    EXPECT_FALSE(logic.showsCancel());
    EXPECT_FALSE(logic.exportEnabled());
    logic.close();  // Cancel cannot close a running sheet
    EXPECT_EQ(rig.dismissals, 0);

    // This requests the stop that the held renders are polling for; without it they would never
    // return.
    logic.cancelExport();
    ASSERT_TRUE(rig.waitForRun());
    EXPECT_TRUE(logic.failures().isEmpty());
    EXPECT_EQ(rig.message(), "Exported 1 photo");
    // Checks the number of files and not a name, since which photo reached the renderer first does
    // not matter here.
    EXPECT_EQ(namesIn(rig.out.path()).size(), 1u);
    EXPECT_EQ(rig.dismissals, 1);
    EXPECT_TRUE(logic.dismissible());
}

}  // namespace
}  // namespace quorvel::testing

// The tests need a main of their own because waiting with QTest runs the Qt event loop, which
// needs an application object.
int main(int argc, char** argv) {
    // Comes first, so that all that follows, the folder test with its home paths included, runs
    // with the temporary home.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
