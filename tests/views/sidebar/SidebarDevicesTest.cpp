// The sidebar's Folders and Devices sections: the device rows from plain values, the folder
// rows over the real model and catalog (marks, help, menus, relinking through a scripted
// panel), and the device rows over the real device watcher on fake mounts, cameras and
// ejector with a scripted link server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/FilePanels.hpp"
#include "catalog/Catalog.hpp"
#include "import/DeviceWatcher.hpp"
#include "import/FakeCameraBackend.hpp"
#include "import/ImportTestSupport.hpp"
#include "link/PhoneLinkServer.hpp"
#include "views/sidebar/SidebarDevicesLogic.hpp"
#include "views/sidebar/SidebarModel.hpp"
#include "support/TempFolder.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

namespace fs = std::filesystem;

// Feeds the sidebar from three directions and compares the rows that come out. The table test
// passes plain values to SidebarDevicesLogic::rows and flattens each result to one string. The two
// rigs launch a real AppModel over fakes, attach a SidebarModel last, and then look rows up by
// keys such as "folders/" or "cards/" plus a path. Changes that arrive through the watcher or a
// relink need the event loop, so those tests wait for the model before they read rows. Row
// pointers and numbers describe the current list, so they are looked up again after a change.
CardVolume card(std::string name, bool removable) {
    // The url is built from the name, so "EOS_DIGITAL" sits at "/media/user/EOS_DIGITAL". The
    // removable flag decides whether the row is expected to offer an eject action.
    return {.url = "/media/user/" + name, .name = name, .isRemovable = removable};
}

ConnectedCamera camera(std::string id, std::string name, bool locked) {
    ConnectedCamera c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.isLocked = locked;
    return c;
}

// Optional parts are written only when present, so an expected string without "?", "disabled" or
// "eject:" also asserts that the row has no help, is enabled or cannot be ejected.
std::string describe(const SidebarRow& r) {
    // The brackets are written even for an empty symbol, which is why the hint row's expected text
    // ends in " []".
    std::string text = r.title + " [" + r.symbol + "]";
    if (!r.badge.empty()) text += " (" + r.badge + ")";
    if (!r.help.empty()) text += " ? " + r.help;
    if (!r.enabled) text += " disabled";
    if (r.action == SidebarRowAction::eject) text += " eject: " + r.actionHelp;
    return text;
}

TEST(SidebarDevices, Rows) {
    struct Case {
        const char* label;
        SidebarDeviceInputs inputs;
        std::vector<std::string> rows;
    };
    // Card labels come from outside the program. Text that looks like markup and runs past 300
    // characters must reach the title, help and eject text whole, neither escaped nor shortened.
    const std::string tag = "<img src=x>" + std::string(300, 'c');
    // Fields not named in a case keep their defaults, so {} means no devices, no handed-off photos
    // and the link off. The expected order is fixed: iPhone, sync, cards, cameras, the folder row,
    // and the hint when there is neither a card nor a camera.
    const Case cases[] = {
        {"nothing attached, link off",
         {},
         {"iPhone [iphone]", "iPhone Sync [iphone.slash] ? Turn on to receive from iPhone", "Folder or Files\u2026 [folder.badge.plus]",
          "Insert a card or connect a camera []"}},
        {"link on and listening, two handed-off photos",
         {.handoffCount = 2, .linkOn = true, .linkListening = true},
         {"iPhone [iphone] (2)", "iPhone Sync [iphone.and.arrow.forward] ? Receiving from iPhone",
          "Folder or Files\u2026 [folder.badge.plus]", "Insert a card or connect a camera []"}},
        {"activity replaces the help",
         {.linkOn = true, .linkListening = true, .linkActivity = "Receiving 3 of 9 from Pixel"},
         {"iPhone [iphone]", "iPhone Sync [iphone.and.arrow.forward] ? Receiving 3 of 9 from Pixel",
          "Folder or Files\u2026 [folder.badge.plus]", "Insert a card or connect a camera []"}},
        {"a locked camera removes the hint",
         {.cameras = {camera("usb:001,004", "Test iPhone", true)}},
         {"iPhone [iphone]", "iPhone Sync [iphone.slash] ? Turn on to receive from iPhone",
          "Test iPhone (unlock it) [iphone] ? Unlock the device and choose Trust to import disabled",
          "Folder or Files\u2026 [folder.badge.plus]"}},
        {"cards and cameras in order",
         {.cards = {card("EOS_DIGITAL", true), card("Fixed", false), card(tag, true)},
          .cameras = {camera("a", "MY IPHONE", false), camera("b", "Field Camera", false)}},
         {"iPhone [iphone]", "iPhone Sync [iphone.slash] ? Turn on to receive from iPhone",
          "EOS_DIGITAL [sdcard] ? Import from EOS_DIGITAL eject: Eject EOS_DIGITAL", "Fixed [sdcard] ? Import from Fixed",
          tag + " [sdcard] ? Import from " + tag + " eject: Eject " + tag, "MY IPHONE [iphone] ? Import from MY IPHONE",
          "Field Camera [camera] ? Import from Field Camera", "Folder or Files\u2026 [folder.badge.plus]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> rows;
        for (const auto& r : SidebarDevicesLogic::rows(c.inputs)) rows.push_back(describe(r));
        // Comparing the whole vectors checks the order and number of rows along with their text.
        EXPECT_EQ(rows, c.rows);
    }
    // The name decides the symbol, not the title with " (unlock it)".
    EXPECT_EQ(SidebarDevicesLogic::cameraSymbol("iPhoneX of Ann"), "iphone");
    // The match needs the letters of "iPhone" together, so the space here gives the plain camera
    // symbol. Case does not matter: "MY IPHONE" in the table above gets the iphone symbol.
    EXPECT_EQ(SidebarDevicesLogic::cameraSymbol("i Phone"), "camera");
}

// Stands in for the file dialog: a request is recorded and nothing is answered until the test
// calls the stored completion itself.
struct ScriptedPanels final : FilePanels {
    std::vector<FilePanelRequest> requests;
    Completion open;
    void show(FilePanelRequest request, Completion done) override {
        requests.push_back(std::move(request));
        // One completion is held at a time, so a second request replaces an unanswered first one.
        open = std::move(done);
    }
};

// A model over photos referenced in place at paths under a folder of the rig's, some of them
// missing, with a scripted open panel.
struct FolderRig {
    // Declaration order matters here. The harness initializer reads places.path(), so places must
    // be built before it, and the sidebar comes last so that it is destroyed while its model is
    // still alive.
    TempFolder places;
    ViewHarness harness;
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();
    std::unique_ptr<AppModel> model;
    SidebarModel sidebar;

    // The position in relativePaths is the photo's index, and missing lists indexes of the same
    // kind: {1} makes the second path's original missing.
    FolderRig(std::vector<std::string> relativePaths, std::vector<int> missing, bool managed = false)
        : harness({.photos = static_cast<int>(relativePaths.size()),
                   .fields =
                       [relativePaths, managed, root = places.path()](int i, CatalogPhoto& p) {
                           const fs::path path = root / relativePaths[static_cast<std::size_t>(i)];
                           // Creates the folder that should contain the photo; the photo file
                           // itself is not written by this callback.
                           fs::create_directories(path.parent_path());
                           p.path = path.string();
                           p.filename = path.filename().string();
                           p.isManaged = managed;
                       },
                   .originalMissing = [missing](int i) { return std::find(missing.begin(), missing.end(), i) != missing.end(); }}) {
        AppModelEnvironment env = harness.environment();
        // The panels must be in the environment before the model is constructed from it. The rig
        // keeps its own shared reference to read the requests later.
        env.filePanels = panels;
        model = std::make_unique<AppModel>(env);
        model->launch();
        // Missing originals are found after launch, so the rig waits up to five seconds for the
        // catalog to report one. With an empty list there would be nothing to wait for. EXPECT is
        // used because a constructor cannot use the returning ASSERT macros.
        if (!missing.empty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !model->catalog().missingIDs().empty(); }, 5000));
        }
        sidebar.setModel(model.get());
    }
    std::string folder(const std::string& relative) const { return (places.path() / relative).string(); }
    // Keeps folder rows only, so the section header is left out. A marked row reads "Shoots ! ? "
    // followed by its help.
    std::vector<std::string> folderRows() const {
        std::vector<std::string> out;
        for (const auto& r : sidebar.rows()) {
            if (r.kind != SidebarRowKind::folder) continue;
            out.push_back(r.title + (r.marked ? " !" : "") + " ? " + r.help);
        }
        return out;
    }
    std::vector<std::string> menu(const std::string& relative) {
        std::vector<std::string> out;
        for (const auto& e : sidebar.menu(sidebar.rowOf(QString::fromStdString("folders/" + folder(relative)))))
            out.push_back(e.title);
        return out;
    }
};

TEST(SidebarFolders, RowsMarksHelpAndMenus) {
    {
        SCOPED_TRACE("every photo managed: no Folders section");
        // The photo still lies in an ordinary folder on disk. It is the managed flag that keeps it
        // out of the Folders section.
        FolderRig rig({"Library/Originals/a.jpg"}, {}, true);
        EXPECT_TRUE(rig.folderRows().empty());
        // The header row's key is the bare section name, and -1 means that no row has the key.
        EXPECT_EQ(rig.sidebar.rowOf(QStringLiteral("folders")), -1);
    }
    {
        SCOPED_TRACE("two folders, one missing an original; a subfolder");
        // A space, a "#" and accented letters must survive the trip from path to row key, to
        // QString and back.
        const std::string odd = "Trips #2/Sommer Ålesund \u00E9t\u00E9";
        // Index 1 is Shoots/two.jpg, so Shoots is the one folder with a missing original. Four
        // photos in three folders give three rows.
        FolderRig rig({"Shoots/one.jpg", "Shoots/two.jpg", odd + "/three.jpg", "Shoots/Sub/four.jpg"}, {1});
        const std::string shoots = rig.folder("Shoots"), trips = rig.folder(odd), sub = rig.folder("Shoots/Sub");
        // The title is the last part of the path and the help is the full path. "Trips #2" gets no
        // row because no photo lies directly in it.
        std::vector<std::string> expected{"Sub ? " + sub, "Shoots ! ? " + shoots + " \u2014 missing originals",
                                          "Sommer Ålesund \u00E9t\u00E9 ? " + trips};
        std::vector<std::string> rows = rig.folderRows();
        // Both sides are sorted, so this case checks the content of the rows and leaves their
        // order open.
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(rig.sidebar.missingFolderPaths(), std::set<std::string>{shoots});
        EXPECT_THAT(rig.menu("Shoots"), ::testing::ElementsAre("Reveal Folder in File Manager", "Relink Folder\u2026"));
        // With no missing original the menu has no relink entry, just the reveal.
        EXPECT_THAT(rig.menu(odd), ::testing::ElementsAre("Reveal Folder in File Manager"));
        // A click shows the folder.
        rig.sidebar.choose(rig.sidebar.rowOf(QString::fromStdString("folders/" + trips)));
        EXPECT_EQ(rig.model->source(), LibrarySource::folder(trips));
    }
    {
        SCOPED_TRACE("a photo missing from a subfolder marks only the subfolder");
        // Both missing photos are in Shoots/Sub. The mark must not climb to the parent, whose own
        // photo is present.
        FolderRig rig({"Shoots/one.jpg", "Shoots/Sub/two.jpg", "Shoots/Sub/three.jpg"}, {1, 2});
        EXPECT_EQ(rig.sidebar.missingFolderPaths(), std::set<std::string>{rig.folder("Shoots/Sub")});
        EXPECT_FALSE(rig.sidebar.rows()[rig.sidebar.rowOf(QString::fromStdString("folders/" + rig.folder("Shoots")))].marked);
    }
}

TEST(SidebarFolders, RevealAndRelink) {
    FolderRig rig({"Old Shoot/one.jpg", "Old Shoot/two.jpg"}, {0});
    const std::string old = rig.folder("Old Shoot");
    const int row = rig.sidebar.rowOf(QString::fromStdString("folders/" + old));
    QStringList revealed;
    QObject::connect(&rig.sidebar, &SidebarModel::revealFolderRequested, [&](const QString& p) { revealed << p; });
    // Entry 0 is the reveal. The sidebar only emits a signal with the path, and does so during the
    // call, so the result can be compared without waiting.
    rig.sidebar.runMenuEntry(row, 0);
    EXPECT_EQ(revealed, QStringList{QString::fromStdString(old)});

    const fs::path moved = rig.places.path() / "Found";
    fs::create_directories(moved);
    // The new folder has a file with the missing photo's name. two.jpg was never missing, so
    // exactly one photo is relinked. The temporary stream closes at the end of the statement,
    // which puts the file on disk before the relink looks for it.
    std::ofstream(moved / "one.jpg") << "x";
    rig.sidebar.runMenuEntry(row, 1);
    ASSERT_EQ(rig.panels->requests.size(), 1u);
    EXPECT_EQ(rig.panels->requests[0].prompt, "Relink Folder");
    EXPECT_EQ(rig.panels->requests[0].choice, FilePanelChoice::folders);
    // The stored completion is taken out before it is called, so the panels hold none while it
    // runs and a request made from inside it would not be overwritten.
    std::exchange(rig.panels->open, {})({moved});
    // The relink finishes later, and its message is the sign that the catalog has been updated.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.model->message().has_value(); }, 5000));
    EXPECT_EQ(rig.model->message(), std::optional<std::string>("Relinked 1 photo"));
    // Its one missing photo moved away: the old folder is unmarked and has no relink entry.
    if (const int again = rig.sidebar.rowOf(QString::fromStdString("folders/" + old)); again >= 0) {
        EXPECT_FALSE(rig.sidebar.rows()[again].marked);
        // The one entry left is the reveal.
        EXPECT_EQ(rig.sidebar.menu(again).size(), 1u);
    }
    EXPECT_TRUE(rig.sidebar.missingFolderPaths().empty());
}

// The link server as the tests drive it.
class ScriptedSyncServer final : public PhoneLinkServer {
public:
    // The overrides do nothing, so the link's state changes only when a test calls one of the
    // publish methods made public below.
    void start() override {}
    void stop() override {}
    void setEnabled(bool) override {}
    void makeNewCode() override {}
    using PhoneLinkServer::publishActivity;
    using PhoneLinkServer::publishIsListening;
    using PhoneLinkServer::publishIsOn;
};

// A model whose device watcher reads fake mounts, labels, sysfs and cameras and ejects through
// a recorder; the link server is scripted.
struct DeviceRig {
    ViewHarness harness;
    // The fakes are shared with the watcher's services, so a test can change mounts or add a
    // camera after the model has started.
    std::shared_ptr<FakeMountTable> mounts = std::make_shared<FakeMountTable>();
    std::shared_ptr<FakeVolumeEjector> ejector = std::make_shared<FakeVolumeEjector>();
    std::shared_ptr<FakeCameraBackend> cameras = std::make_shared<FakeCameraBackend>();
    // Not owned: the model receives the server from the factory below. It stays null until that
    // factory has run.
    ScriptedSyncServer* link = nullptr;
    std::unique_ptr<AppModel> model;
    SidebarModel sidebar;
    fs::path sysfs;

    DeviceRig() {
        sysfs = harness.fixture().root() / "sys";
        // The fake tree is written before the watcher starts, since the services point at it. The
        // factories below capture this, so the rig must stay at its address.
        buildFakeSysfs(sysfs);
        AppModelEnvironment env = harness.environment();
        env.deviceServices = [this](MainExecutor&, TaskPool&) {
            DeviceWatcherServices services;
            services.mounts = mounts;
            // Labels are looked up by device node, so a card mounted in a folder named SD shows
            // the long label for /dev/mmcblk0p1 as its title.
            services.labels = std::make_shared<FakeVolumeLabels>(std::map<std::string, std::string>{
                {"/dev/mmcblk0p1", "<img src=x>" + std::string(300, 'c')}, {"/dev/sdb1", "FIXED"}});
            services.sysfsRoot = sysfs;
            services.ejector = ejector;
            services.cameraBackend = cameras;
            return services;
        };
        env.makeSyncServer = [this](Catalog&) {
            auto server = std::make_unique<ScriptedSyncServer>();
            // The raw pointer is taken before ownership moves to the caller with the return.
            link = server.get();
            return server;
        };
        model = std::make_unique<AppModel>(env);
        model->launch();
        model->devices().start();
        sidebar.setModel(model.get());
    }
    fs::path volume(const std::string& name) {
        const fs::path path = harness.fixture().root() / "media" / name;
        fs::create_directories(path / "DCIM");
        return path;
    }
    // Replaces the whole mount table, then waits for the number of cards to change. Swapping one
    // card for another would leave the number equal and run into the timeout.
    void mount(std::vector<MountEntry> entries) {
        mounts->set(std::move(entries));
        const auto before = model->devices().cards().size();
        model->devices().refreshCards();
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->devices().cards().size() != before; }, 5000));
    }
    // Returns the first row whose key starts with the prefix, or null. The pointer refers into the
    // sidebar's list and is good only until that list changes.
    const SidebarRow* row(const std::string& prefix) const {
        for (const auto& r : sidebar.rows())
            if (r.key.starts_with(prefix)) return &r;
        return nullptr;
    }
    int rowOf(const std::string& prefix) const {
        const SidebarRow* r = row(prefix);
        // The rows are contiguous, so the distance from the first one is the row number.
        return r ? static_cast<int>(r - sidebar.rows().data()) : -1;
    }
};

TEST(SidebarDevices, OverTheRealWatcher) {
    DeviceRig rig;
    EXPECT_TRUE(rig.row("devices/hint"));
    const fs::path sd = rig.volume("SD"), fixed = rig.volume("Fixed");
    rig.mount({{sd, "/dev/mmcblk0p1", "vfat"}, {fixed, "/dev/sdb1", "exfat"}});
    // The wait in mount ends at the first change from zero, so the exact number is asserted here
    // before the rows are used.
    ASSERT_EQ(rig.model->devices().cards().size(), 2u);
    EXPECT_FALSE(rig.row("devices/hint"));
    const SidebarRow* sdRow = rig.row("cards/" + sd.string());
    const SidebarRow* fixedRow = rig.row("cards/" + fixed.string());
    ASSERT_TRUE(sdRow && fixedRow);
    EXPECT_EQ(sdRow->title, "<img src=x>" + std::string(300, 'c'));
    EXPECT_EQ(sdRow->action, SidebarRowAction::eject);
    EXPECT_EQ(fixedRow->action, SidebarRowAction::none);

    // A click on a card imports from it.
    rig.sidebar.choose(rig.rowOf("cards/" + fixed.string()));
    ASSERT_TRUE(rig.model->importSource());
    EXPECT_EQ(rig.model->importSource()->kind(), ImportSource::Kind::card);

    // Eject reaches the watcher's eject with the card's path, later.
    rig.sidebar.runAction(rig.rowOf("cards/" + sd.string()));
    // The event loop has not run since the action, so nothing may have been ejected yet.
    EXPECT_TRUE(rig.ejector->ejected().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.ejector->ejected().empty(); }, 5000));
    EXPECT_EQ(rig.ejector->ejected(), std::vector<fs::path>{sd});

    // A camera: its row, a click imports from it.
    auto device = std::make_shared<FakeCameraDevice>("usb:001,007", "Field Camera");
    // The camera is announced through the backend's event, and the row exists once the watcher has
    // taken it up.
    rig.cameras->events().added(device);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model->devices().cameras().empty(); }, 5000));
    const SidebarRow* cameraRow = rig.row("cameras/usb:001,007");
    ASSERT_TRUE(cameraRow);
    EXPECT_EQ(cameraRow->symbol, "camera");
    EXPECT_EQ(cameraRow->help, "Import from Field Camera");
    rig.sidebar.choose(rig.rowOf("cameras/usb:001,007"));
    ASSERT_TRUE(rig.model->importSource());
    EXPECT_EQ(rig.model->importSource()->kind(), ImportSource::Kind::camera);

    // The link's state and the handoff count follow the model.
    ASSERT_TRUE(rig.link);
    rig.link->publishIsOn(true);
    EXPECT_EQ(rig.row("devices/sync")->help, "Receiving from iPhone");
    // Being on changes the help at once, but the symbol stays slashed until the server is also
    // listening.
    EXPECT_EQ(rig.row("devices/sync")->symbol, "iphone.slash");
    rig.link->publishIsListening(true);
    EXPECT_EQ(rig.row("devices/sync")->symbol, "iphone.and.arrow.forward");
    rig.link->publishActivity("Receiving IMG_0001.DNG");
    EXPECT_EQ(rig.row("devices/sync")->help, "Receiving IMG_0001.DNG");
    // Three default items are enough, because only their number reaches the badge. With none the
    // badge is empty, not "0".
    std::vector<RAWHandoffItem> items(3);
    rig.model->setHandoffItems(items);
    EXPECT_EQ(rig.row("devices/iphone")->badge, "3");
    rig.model->setHandoffItems({});
    EXPECT_EQ(rig.row("devices/iphone")->badge, "");
    rig.sidebar.choose(rig.rowOf("devices/iphone"));
    EXPECT_TRUE(rig.model->showHandoff());
    rig.sidebar.choose(rig.rowOf("devices/sync"));
    EXPECT_TRUE(rig.model->showIPhoneSync());
}

TEST(SidebarDevices, EjectAfterTheWatcherIsGoneDoesNothing) {
    auto rig = std::make_unique<DeviceRig>();
    const fs::path sd = rig->volume("SD");
    rig->mount({{sd, "/dev/mmcblk0p1", "vfat"}});
    auto ejector = rig->ejector;
    rig->sidebar.runAction(rig->rowOf("cards/" + sd.string()));
    // The eject has been queued but not run. Destroying the model here leaves the pending call
    // without its watcher.
    rig->model.reset();  // the watcher goes with its model before the eject runs
    // Runs the event loop long enough for the queued eject to come up, so an empty record means it
    // was dropped and not merely late.
    QTest::qWait(100);
    EXPECT_TRUE(ejector->ejected().empty());
    // The sidebar is destroyed after its model here, the reverse of the rig's usual order, and
    // must cope with that.
    rig.reset();
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The temporary home is set before the application object exists, so nothing built afterwards
    // starts from the user's real one. The application must outlive the tests because their waits
    // run its event loop.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
