// The pairing sheet over the real link server's Qt face, and the handoff import sheet over the
// real model's handoff state on a temporary handoff folder: what shows, the texts, the
// selection rules and the imports.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <memory>
#include <string>
#include <vector>

#include "appmodel/PhoneLinkState.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "model/PhotoLook.hpp"
#include "views/linksheets/HandoffSheetLogic.hpp"
#include "views/linksheets/PairingSheetLogic.hpp"
#include "views/linksheets/PhoneSheetRigs.hpp"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

// Builds the pairing sheet's logic on a real server driven by a script. Members are declared in
// dependency order: folder and defaults feed the script and the server, state refers to the
// server, and logic refers to state and clipboard. Reordering them would hand a constructor
// something not yet built. Destruction runs in reverse, so logic goes before the objects it refers
// to.
struct SyncRig {
    explicit SyncRig(bool on, bool announceFails = false)
        : on_(on), script{folder / "data" / "iphone-sync-code", {}, 0, announceFails} {
        // Runs after every member is built, so state and logic already exist when the server
        // starts. With on false the server is made but not started here.
        if (on) server->start();
    }
    bool on_;
    TempFolder folder;
    InMemoryUserDefaults defaults;
    QtMainExecutor executor;
    // The constructor initializes script itself in order to pass announceFails, so this default is
    // not the one used.
    LinkScript script{folder / "data" / "iphone-sync-code"};
    // The comma expression stores the switch in defaults first and then yields the server from
    // script.make, so the setting is in place before the server exists. It reads on_, which
    // therefore has to be declared earlier.
    std::unique_ptr<ListeningPhoneLinkServer> server =
        (defaults.setBool(ListeningPhoneLinkServer::enabledKey, on_), script.make(executor, defaults, folder / "Library"));
    PhoneLinkState state{*server};
    RecordingClipboard clipboard;
    int dismissals = 0;
    // The callback captures this, so the rig has to stay at the address where it was built.
    PairingSheetLogic logic{state, clipboard, [this] { ++dismissals; }};
};

// The status text has a precedence: a session's activity beats the last device's name, which beats
// the general "Ready for your iPhone". The last row sets both a device and an activity and expects
// only "Receiving 2 of 5…".
TEST(PairingSheet, WhatShowsForEachServerState) {
    const struct {
        const char* label;
        bool on, listening;
        std::optional<std::string> device, activity;
        int received;
        const char* status;
        bool countLine;
    } cases[] = {
        {"off", false, false, {}, {}, 0, "Starting…", false},
        {"on, not listening yet", true, false, {}, {}, 0, "Starting…", false},
        {"listening, no device yet", true, true, {}, {}, 0, "Ready for your iPhone", false},
        {"listening after a hello", true, true, "Anna's iPhone", {}, 1, "Ready for Anna's iPhone", true},
        {"a session's activity wins", true, true, "Anna's iPhone", "Receiving 2 of 5…", 3, "Receiving 2 of 5…", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SyncRig rig(c.on);
        // A started server is not yet listening. The second row leaves this step out and so stays
        // at "Starting…", the same text as when the switch is off.
        if (c.listening) {
            ASSERT_TRUE(rig.script.ready(*rig.server));
        }
        // An empty optional leaves the setter uncalled, so those rows test the server's own
        // initial values rather than an empty name or activity.
        if (c.device) rig.server->setLastDevice(*c.device);
        if (c.activity) rig.server->setActivity(*c.activity);
        for (int i = 0; i < c.received; ++i) rig.server->countReceivedPhoto();
        const PairingSheetLogic& logic = rig.logic;
        EXPECT_EQ(logic.isOn(), c.on);
        EXPECT_EQ(logic.showsCodeBox(), c.on);
        EXPECT_EQ(logic.showsNewCode(), c.on);
        EXPECT_EQ(logic.dotListening(), c.listening);
        EXPECT_EQ(logic.statusText().toStdString(), c.status);
        EXPECT_EQ(logic.showsCountLine(), c.countLine);
        // Rows with nothing received expect no count line, so its text is compared only where it
        // shows. Three calls to countReceivedPhoto give "3 received since Quorvel opened."
        if (c.countLine) {
            EXPECT_EQ(logic.countLine().toStdString(), std::to_string(c.received) + " received since Quorvel opened.");
        }
        // The expected value is read from the server, not the table: the line has to mirror the
        // server's optional status, and an absent status means a hidden line with empty text.
        EXPECT_EQ(logic.showsStatusLine(), rig.server->status().has_value());
        EXPECT_EQ(logic.statusLine().toStdString(), rig.server->status().value_or(""));
        // Holds for the "off" row too: the code exists while its box is hidden. The 19 characters
        // are 16 plus three hyphens.
        EXPECT_EQ(logic.code().size(), 19);
    }
}

// Listening but not announced on the network: the phone may not find the computer, so the
// status is a warning, not "Ready", and the dot is amber; the reason stays in the status line.
TEST(PairingSheet, AFailedAnnouncementIsAWarningNotReady) {
    SyncRig rig(true, true);
    ASSERT_TRUE(rig.script.ready(*rig.server));
    // The failure is reported through the event loop some time after listening begins, so the test
    // waits for a status before reading the logic.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.server->status().has_value(); }, 5000));
    // Listening and ready are separate here. The dot still counts as listening, but a failed
    // announcement takes away ready, which is what sets this case apart from the second rig below.
    EXPECT_TRUE(rig.logic.unannounced());
    EXPECT_TRUE(rig.logic.dotListening());
    EXPECT_FALSE(rig.logic.dotReady());
    EXPECT_EQ(rig.logic.statusText().toStdString(), "Not announced: your iPhone may not find this computer");
    EXPECT_TRUE(rig.logic.showsStatusLine());
    EXPECT_TRUE(rig.logic.statusLine().contains(QStringLiteral("the mDNS daemon is not running")));
    // A session's activity still wins.
    rig.server->setActivity("Receiving 1 of 2…");
    EXPECT_EQ(rig.logic.statusText().toStdString(), "Receiving 1 of 2…");

    // The same steps with an announcement that succeeds, to show that the warning above comes from
    // the failure and not from the listening state.
    SyncRig announced(true);
    ASSERT_TRUE(announced.script.ready(*announced.server));
    EXPECT_TRUE(announced.logic.dotReady());
    EXPECT_EQ(announced.logic.statusText().toStdString(), "Ready for your iPhone");
}

// Walks one rig through the switch, the copy, the new code and Done in that order. Later steps
// depend on earlier ones: the code actions are tried while the switch is on, then again after it
// is off.
TEST(PairingSheet, SwitchCopyNewCodeAndDone) {
    SyncRig rig(false);
    int announcements = 0;
    QObject::connect(&rig.logic, &PairingSheetLogic::changed, [&] { ++announcements; });
    rig.logic.setEnabled(true);
    EXPECT_TRUE(rig.logic.isOn());
    // Starts from a stored false, so a true here was written by setEnabled. An absent key would
    // also fail, through value_or(false).
    EXPECT_TRUE(rig.defaults.getBool(ListeningPhoneLinkServer::enabledKey).value_or(false));
    // Asks for at least one change signal, not an exact number, so setEnabled may announce several
    // changes.
    EXPECT_GT(announcements, 0);
    EXPECT_EQ(rig.logic.statusText().toStdString(), "Starting…");

    // The copy puts exactly the grouped code on the clipboard.
    const QString code = rig.logic.code();
    rig.logic.copyCode();
    // Comparing the whole list also proves that one click of copy writes to the clipboard once.
    ASSERT_EQ(rig.clipboard.texts, QStringList{code});
    EXPECT_EQ(rig.clipboard.texts[0].size(), 19);
    EXPECT_EQ(rig.clipboard.texts[0].count(QLatin1Char('-')), 3);

    // Dismissing the confirmation keeps the code; confirming makes a new one.
    rig.logic.beginNewCode();
    // Starting a new code only raises the question. The code changes in answerNewCode(true), so
    // both answers have to lower the flag again.
    EXPECT_TRUE(rig.logic.confirmNewCode());
    rig.logic.answerNewCode(false);
    EXPECT_FALSE(rig.logic.confirmNewCode());
    EXPECT_EQ(rig.logic.code(), code);
    rig.logic.beginNewCode();
    rig.logic.answerNewCode(true);
    EXPECT_FALSE(rig.logic.confirmNewCode());
    EXPECT_NE(rig.logic.code(), code);
    EXPECT_EQ(rig.logic.code().size(), 19);

    // Off: no code box, no "New Code…", and no confirmation to be had.
    rig.logic.setEnabled(false);
    EXPECT_FALSE(rig.logic.showsCodeBox());
    // With the switch off this call is ignored, so no question can be left open for a code box
    // that is hidden.
    rig.logic.beginNewCode();
    EXPECT_FALSE(rig.logic.confirmNewCode());
    EXPECT_EQ(rig.dismissals, 0);
    rig.logic.done();
    EXPECT_EQ(rig.dismissals, 1);
}

TEST(HandoffSheet, RowTexts) {
    // Builds an item where only the format and the two pixel sizes vary. The file name and the
    // device hold markup, which has to come through the row texts unchanged and unescaped.
    const auto item = [](CaptureFormat format, std::optional<std::int64_t> width, std::optional<std::int64_t> height) {
        RAWHandoffItem i;
        i.id = handoffID(1);
        i.info.capturedAt = 1746880440000.0;  // 2025-05-10 12:34 UTC, 13:34 in London
        i.info.originalFilename = "<b>IMG_0001</b>.DNG";
        i.info.format = format;
        i.info.pixelWidth = width;
        i.info.pixelHeight = height;
        i.edit = handoffRecipeAt(1000, 0, "<img src=x> iPhone");
        return i;
    };
    const struct {
        const char* label;
        RAWHandoffItem item;
        const char* tile;
        const char* symbol;
        const char* size;
    } cases[] = {
        {"a Bayer RAW with both sizes", item(CaptureFormat::bayerRAW, 4032, 3024), "RAW", "camera.aperture", "4032×3024"},
        {"a ProRAW", item(CaptureFormat::proRAW, 4032, 3024), "RAW", "camera.aperture", "4032×3024"},
        {"a processed capture", item(CaptureFormat::processed, 4032, 3024), "HEIC", "photo", "4032×3024"},
        {"width 0 hides the size", item(CaptureFormat::bayerRAW, 0, 3024), "RAW", "camera.aperture", ""},
        {"an absent height hides the size", item(CaptureFormat::processed, 4032, std::nullopt), "HEIC", "photo", ""},
    };
    // Both RAW formats share one label and symbol. The size needs both dimensions and a width
    // above 0: 4032 by 3024 gives "4032×3024", while a width of 0 or an absent height gives an
    // empty string rather than half a size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const HandoffRowTexts t = handoffRowTexts(c.item);
        EXPECT_EQ(t.tileLabel, c.tile);
        EXPECT_EQ(t.tileSymbol, c.symbol);
        EXPECT_EQ(t.sizeText, c.size);
        EXPECT_EQ(t.fileName, "<b>IMG_0001</b>.DNG");
        EXPECT_EQ(t.device, "<img src=x> iPhone");
        EXPECT_EQ(t.lookName, std::string(displayName(PhotoLook::honey)));
        EXPECT_NE(t.captureTime.find("May 10, 2025"), std::string::npos) << t.captureTime;
        // Looks for a 12-hour London time. Neither "13:34" nor the UTC "12:34" contains "1:34", so
        // a wrong clock format or zone fails here.
        EXPECT_NE(t.captureTime.find("1:34"), std::string::npos) << t.captureTime;
    }
}

// One logic object goes through the whole sequence, so each step starts from the selection the one
// before it left. Calls that refresh or import finish later, and world.settled() has to come
// before their results are checked.
TEST(HandoffSheet, SelectionAcrossAppearToggleSelectAllAndImports) {
    HandoffWorld world;
    int dismissals = 0;
    HandoffSheetLogic logic(*world.model, [&] { ++dismissals; });
    // Nothing known and no refresh: the empty state.
    EXPECT_EQ(logic.listState().toStdString(), "empty");
    EXPECT_FALSE(logic.showsSelectAll());
    EXPECT_FALSE(logic.importEnabled());

    const Uuid a = handoffID(1), b = handoffID(2), c = handoffID(3), d = handoffID(4);
    for (const Uuid& id : {a, b, c, d}) world.write(id, {.name = "IMG_" + id.lowercaseText().substr(0, 8) + ".DNG"});
    const auto texts = [](std::vector<Uuid> ids) {
        QStringList list;
        for (const Uuid& id : ids) list << QString::fromStdString(id.text());
        return list;
    };
    const auto id = [](const Uuid& u) { return QString::fromStdString(u.text()); };

    struct Expect {
        const char* label;
        std::vector<Uuid> selected;
        const char* selectAll;
        const char* importTitle;
        bool importEnabled;
    };
    const auto check = [&](const Expect& e) {
        SCOPED_TRACE(e.label);
        // The order counts as well as the contents: selectedIDs lists ids in the order they were
        // chosen.
        EXPECT_EQ(logic.selectedIDs(), texts(e.selected));
        EXPECT_EQ(logic.selectAllTitle().toStdString(), e.selectAll);
        EXPECT_EQ(logic.importTitle().toStdString(), e.importTitle);
        EXPECT_EQ(logic.importEnabled(), e.importEnabled);
    };

    // The first refresh with nothing known shows the loading state, then chooses everything.
    logic.appear();
    // Checked before the event loop runs again, while the refresh is still under way. After
    // settled() this state would be gone.
    EXPECT_EQ(logic.listState().toStdString(), "loading");
    EXPECT_FALSE(logic.refreshEnabled());
    ASSERT_TRUE(world.settled());
    EXPECT_EQ(logic.listState().toStdString(), "list");
    EXPECT_EQ(logic.rows().size(), 4);
    check({"after the first refresh", {a, b, c, d}, "Deselect All", "Import Selected (4)", true});

    logic.toggle(id(b));
    check({"a row click", {a, c, d}, "Select All", "Import Selected (3)", true});
    // The second call must change nothing. Since b was taken out and put back, it now stands last,
    // as {a, c, d, b}, and appears once.
    logic.setSelected(id(b), true);
    logic.setSelected(id(b), true);
    check({"the checkbox", {a, c, d, b}, "Deselect All", "Import Selected (4)", true});
    logic.toggleAll();
    check({"Deselect All", {}, "Select All", "Import Selected (0)", false});
    // Choosing all anew gives the list's own order, {a, b, c, d}, not the earlier order of clicks.
    logic.toggleAll();
    check({"Select All", {a, b, c, d}, "Deselect All", "Import Selected (4)", true});
    logic.toggle(id(c));
    logic.toggle(id(d));
    // A refresh keeps the selection as it is.
    logic.refresh();
    ASSERT_TRUE(world.settled());
    check({"after Refresh", {a, b}, "Select All", "Import Selected (2)", true});

    // A row's Import takes that item alone, and the other choices stay.
    logic.importItem(id(c));
    // One running import blocks the main button, the row buttons and dismissal alike, even though
    // it takes a single item.
    EXPECT_TRUE(logic.importing());
    EXPECT_FALSE(logic.importEnabled());
    EXPECT_FALSE(logic.rowImportEnabled());
    EXPECT_FALSE(logic.dismissible());
    ASSERT_TRUE(world.settled());
    EXPECT_TRUE(world.model->catalog().photo(c));
    check({"a row's Import", {a, b}, "Select All", "Import Selected (2)", true});

    // Every chosen item imported with another still listed: that one is chosen.
    logic.importSelected();
    ASSERT_TRUE(world.settled());
    EXPECT_TRUE(world.model->catalog().photo(a));
    EXPECT_TRUE(world.model->catalog().photo(b));
    // With a and b imported the selection is empty, and only d is left in the list. The selection
    // then refills from what remains instead of staying at zero.
    check({"the chosen imported", {d}, "Deselect All", "Import Selected (1)", true});

    // An id no longer listed is never counted nor imported.
    logic.importItem(id(d));
    ASSERT_TRUE(world.settled());
    EXPECT_EQ(logic.listState().toStdString(), "empty");
    EXPECT_FALSE(logic.showsSelectAll());
    // With no rows, none chosen equals all chosen, hence "Deselect All". The button is hidden in
    // this state, so the title is not seen.
    check({"all imported", {}, "Deselect All", "Import Selected (0)", false});
    EXPECT_EQ(dismissals, 0);
    logic.done();
    EXPECT_EQ(dismissals, 1);
}

// A missing handoff folder is not "no photos": the empty state names the folder's absence.
TEST(HandoffSheet, AMissingFolderSaysSoInsteadOfNoPhotos) {
    HandoffWorld world;
    HandoffSheetLogic logic(*world.model, [] {});
    EXPECT_EQ(logic.emptyTitle().toStdString(), "No new iPhone photos");
    EXPECT_EQ(logic.emptyDetail().toStdString(), "Enable Send RAWs to iPad & Mac in your iPhone camera settings.");

    fs::remove_all(world.handoff);
    // The refresh goes to the model and not to the logic, so the logic has to take the folder's
    // state from the model.
    world.model->refreshHandoff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.model->handoffRefreshing(); }, 5000));
    // A missing folder shares the "empty" list state with an empty one. Only folderUnavailable and
    // the two texts tell them apart.
    EXPECT_EQ(logic.listState().toStdString(), "empty");
    EXPECT_TRUE(logic.folderUnavailable());
    EXPECT_EQ(logic.emptyTitle().toStdString(), "Handoff folder unavailable");
    EXPECT_EQ(logic.emptyDetail().toStdString(),
              "The handoff folder does not exist. Photos appear here once a sync tool fills it.");

    // The folder back: an empty listing is the plain empty state again.
    fs::create_directory(world.handoff);
    world.model->refreshHandoff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.model->handoffRefreshing(); }, 5000));
    EXPECT_FALSE(logic.folderUnavailable());
    EXPECT_EQ(logic.emptyTitle().toStdString(), "No new iPhone photos");
}

// This test does not call done(), so the logic gets an empty dismiss callback.
TEST(HandoffSheet, AFailedImportStaysListedAndChosen) {
    HandoffWorld world;
    HandoffSheetLogic logic(*world.model, {});
    const Uuid a = handoffID(7);
    world.write(a, {});
    logic.appear();
    ASSERT_TRUE(world.settled());
    // Removed after the refresh has listed the item and before the import reads it, so the row
    // exists but its files do not.
    fs::remove_all(world.handoff / a.lowercaseText());
    logic.importSelected();
    ASSERT_TRUE(world.settled());
    EXPECT_TRUE(logic.showsMessage());
    EXPECT_FALSE(logic.message().isEmpty());
    // A failed item keeps its place and its choice, so the user can try again without selecting it
    // anew.
    EXPECT_EQ(logic.selectedIDs(), QStringList{QString::fromStdString(a.text())});
    EXPECT_EQ(logic.listState().toStdString(), "list");
}

}  // namespace
}  // namespace quorvel::testing

// The temporary home is set before the application object exists, so paths worked out from the
// home folder from then on do not reach the user's own. The waits in the tests need the
// application for their event loop.
int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
