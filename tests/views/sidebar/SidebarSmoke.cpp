// The sidebar in QML over the real model: row clicks, To Cull, the rolls toggle, both plus
// buttons, the alert, an inline rename, a drop of photo ids and the context menus; the
// screenshot "sidebar".
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "import/DeviceWatcher.hpp"
#include "import/FakeCameraBackend.hpp"
#include "import/ImportTestSupport.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/DesktopServices.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/shell/QuickFilePanels.hpp"
#include "views/shell/ViewSlots.hpp"
#include "views/sidebar/SidebarModel.hpp"
#include "views/sidebar/SidebarViews.hpp"
#include "support/TempFolder.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the sidebar's QML with synthesized clicks, keys and drops, then checks the effect on the
// model and catalog behind it. Two fixtures build a harness, a model and a window in their
// constructors: Shown for library content, DevicesShown with fakes for mounts, ejection and
// cameras. Most checks find an item by object name, act on it, then read the model or the item's
// properties, polling where the change arrives through the event loop. Every test that shows the
// window builds its own fixture, so catalog changes don't carry over. A fixture reports failure as
// a null window or sidebar, which a test must check before it looks up rows.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_SidebarPlugin)

namespace quorvel::testing {
namespace {

// Passed straight to the harness by both fixtures, so the window tests don't depend on the slot
// registration; fillsTheShellSlot checks that the slot names this same URL.
const QUrl kSidebarView(QStringLiteral("qrc:/qt/qml/Quorvel/Sidebar/SidebarView.qml"));

// The shown sidebar on a library of managed photos and a few rolls.
struct Shown {
    // Declared before the model so that it is destroyed after it, since members are torn down in
    // reverse order.
    ViewHarness harness;
    std::unique_ptr<AppModel> model;
    QQuickWindow* window = nullptr;
    SidebarModel* sidebar = nullptr;

    // The loop starts at 1 because the harness's own three photos already make up one roll: rolls
    // = 9 adds eight batches and the sidebar counts 9, while rolls = 1 adds none. Each added photo
    // gets a fresh batch id and an import time one day after the previous one, so no two share a
    // roll or a time.
    explicit Shown(int rolls) : harness({.photos = 3, .fields = [](int, CatalogPhoto& p) { p.isManaged = true; }}) {
        model = harness.makeModel();
        model->launch();
        for (int i = 1; i < rolls; ++i) {
            CatalogPhoto photo;
            photo.filename = "R" + std::to_string(i) + ".jpg";
            photo.path = (harness.fixture().root() / photo.filename).string();
            photo.isManaged = true;
            photo.importBatch = Uuid::random();
            photo.importedAt = Date::fromSecondsSince1970(1.6e9 + i * 86400.0);
            model->catalog().addPhotos({photo}, photo.importBatch, false);
        }
        // The rolls are added before the view is loaded, so the first layout already has them. A
        // constructor can't use QVERIFY to stop the test, so a failed show just leaves both
        // pointers null.
        window = harness.show(kSidebarView, {260, 1100}, model.get());
        if (window) sidebar = qobject_cast<SidebarModel*>(findObject(*window->contentItem(), QStringLiteral("sidebarModel")));
    }
    // Rows are named "row:" plus their key, such as "row:library/picks". The window is
    // dereferenced unchecked, so call this after verifying it. A row that isn't found is meant to
    // come back as null, which the polling checks rely on.
    QQuickItem* row(const QString& key) const { return findItem(*window, QStringLiteral("row:") + key); }
    QQuickItem* rowOfCollection(const Uuid& id) const { return row(QStringLiteral("collections/") + QString::fromStdString(id.text())); }
    QObject* object(const QString& name) const { return findObject(*window->contentItem(), name); }
};

// Sends a whole drag in order, because Qt Quick picks the receiving item during enter and move and
// delivers the drop to that item. The events go out synchronously, so the mime data on the stack
// outlives them. Returns whether the drop was accepted, which lets a test check refusals as well.
bool dropText(QQuickWindow& window, QQuickItem& target, const QString& text) {
    QMimeData mime;
    mime.setText(text);
    // Drag events carry window coordinates, so the target's centre is mapped to the scene first.
    const QPoint at = target.mapToScene(QPointF(target.width() / 2, target.height() / 2)).toPoint();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

// Keys go to the window and from there to whichever item has focus, so check the focus before
// calling. Keep the text to Latin-1: toLatin1 turns any other character into 0.
void typeText(QQuickWindow& window, const QString& text) {
    for (const QChar c : text) QTest::keyClick(&window, c.toLatin1());
}

// The menu's entry at `index`, once the open menu has been laid out and drawn, so a click
// lands where the entry shows.
QQuickItem* menuItem(QObject& menu, int index) {
    QQuickItem* item = nullptr;
    // Called by name through the meta-object because the menu is held as a plain QObject. If the
    // call fails or the index has no entry, item stays null and is returned that way.
    QMetaObject::invokeMethod(&menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    if (!item || !item->window()) return item;
    QQuickWindow* window = item->window();
    // The spy is connected before the update is requested, so the frame swap can't be missed. The
    // wait's result is ignored: after two seconds without a frame the item is returned all the
    // same.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    frames.wait(2000);
    return item;
}

namespace fs = std::filesystem;

// Keeps one list of paths per call, so a comparison checks both how often reveal was called and
// exactly what it was given.
struct RecordingRevealer : FileRevealer {
    std::vector<std::vector<fs::path>> calls;
    void reveal(const std::vector<fs::path>& paths) override { calls.push_back(paths); }
};

// Fills the clipboard argument of DesktopServices and drops the text, leaving the desktop's
// clipboard alone.
struct NoClipboard : Clipboard {
    void setText(const QString&) override {}
};

// The sidebar over a model whose watcher reads fake mounts, sysfs and cameras and ejects
// through a recorder, whose panels are the real sheet, on photos referenced in place in a
// folder with spaces, "#" and non-ASCII letters, one of them missing.
struct DevicesShown {
    // Member order matters here. The folder path is derived from places, and the harness
    // initializer copies folder, so both must come first. The fakes are set up before the
    // constructor body builds the model that uses them, and desktop comes after the model,
    // revealer and clipboard it is given, so it is destroyed before them.
    TempFolder places;
    fs::path folder = places.path() / "Shoot #3 \u00C5r";
    ViewHarness harness;
    std::shared_ptr<FakeMountTable> mounts = std::make_shared<FakeMountTable>();
    std::shared_ptr<FakeVolumeEjector> ejector = std::make_shared<FakeVolumeEjector>();
    std::shared_ptr<FakeCameraBackend> cameras = std::make_shared<FakeCameraBackend>();
    std::shared_ptr<QuickFilePanels> panels = std::make_shared<QuickFilePanels>();
    RecordingRevealer revealer;
    NoClipboard clipboard;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<DesktopServices> desktop;
    QQuickWindow* window = nullptr;
    SidebarModel* sidebar = nullptr;
    fs::path card;

    DevicesShown()
        : harness({.photos = 2,
                   .fields = [dir = folder](int i, CatalogPhoto& p) {
                       // The photo callback creates the folder itself, since the constructor body
                       // has not run while the harness is being built. It captures a copy of the
                       // path rather than this.
                       fs::create_directories(dir);
                       p.filename = "IMG_" + std::to_string(i) + ".jpg";
                       p.path = (dir / p.filename).string();
                   },
                   .originalMissing = [](int i) { return i == 1; }}) {
        // The sysfs tree, the card's folder and the mount entry are all in place before the
        // watcher starts, so its first look already finds the card.
        const fs::path sysfs = places.path() / "sys";
        buildFakeSysfs(sysfs);
        card = places.path() / "media" / "SD";
        fs::create_directories(card / "DCIM");
        mounts->set({{card, "/dev/mmcblk0p1", "vfat"}});
        AppModelEnvironment env = harness.environment();
        env.filePanels = panels;
        // Captures this, so the fixture must stay where it was built. The services share the
        // fixture's mounts, ejector and cameras, which is how a test can feed in a camera or read
        // back an ejection after launch.
        env.deviceServices = [this, sysfs](MainExecutor&, TaskPool&) {
            DeviceWatcherServices services;
            services.mounts = mounts;
            // The label is keyed by the same device node as the mount entry. Its tag would vanish
            // or render if the title were treated as rich text, and its 300 further characters
            // can't fit a sidebar 260 wide, so one name covers both escaping and eliding.
            services.labels = std::make_shared<FakeVolumeLabels>(
                std::map<std::string, std::string>{{"/dev/mmcblk0p1", "<img src=x>" + std::string(300, 'c')}});
            services.sysfsRoot = sysfs;
            services.ejector = ejector;
            services.cameraBackend = cameras;
            return services;
        };
        model = std::make_unique<AppModel>(env);
        model->launch();
        model->devices().start();
        desktop = std::make_unique<DesktopServices>(*model, revealer, clipboard);
        // Installed on the engine before the view is loaded from it. The panels are attached after
        // show because they need the window.
        desktop->install(harness.engine(model.get()));
        window = harness.show(kSidebarView, {260, 1100}, model.get());
        if (!window) return;
        panels->attach(harness.engine(model.get()), *window);
        sidebar = qobject_cast<SidebarModel*>(findObject(*window->contentItem(), QStringLiteral("sidebarModel")));
    }
    QQuickItem* row(const QString& key) const { return findItem(*window, QStringLiteral("row:") + key); }
    QString folderKey() const { return QStringLiteral("folders/") + QString::fromStdString(folder.string()); }
    QString cardKey() const { return QStringLiteral("cards/") + QString::fromStdString(card.string()); }
};

}  // namespace

class SidebarSmoke : public QObject {
    Q_OBJECT

private slots:
    void fillsTheShellSlot() {
        // Registration has to come first, as the lookup reads what it stored.
        addSidebarViews();
        QCOMPARE(ViewSlots::source(QStringLiteral("SidebarView")), kSidebarView);
    }

    void rowClicksToCullAndRolls() {
        Shown shown(9);
        QVERIFY(shown.window && shown.sidebar);
        // Starts in the edit workspace to tell two behaviours apart: clicking Picks changes the
        // source and stays in edit, while clicking To Cull also switches to the library.
        shown.model->setWorkspace(Workspace::edit);
        click(*shown.window, *shown.row(QStringLiteral("library/picks")));
        QCOMPARE(shown.model->source(), LibrarySource::picks());
        QCOMPARE(shown.model->workspace(), Workspace::edit);

        click(*shown.window, *shown.row(QStringLiteral("library/toCull")));
        QVERIFY(shown.sidebar->isToCullActive());
        QCOMPARE(shown.model->workspace(), Workspace::library);
        QCOMPARE(shown.row(QStringLiteral("library/toCull"))->property("selected").toBool(), true);
        QCOMPARE(shown.row(QStringLiteral("library/all"))->property("selected").toBool(), false);
        click(*shown.window, *shown.row(QStringLiteral("library/all")));
        QVERIFY(!shown.sidebar->isToCullActive());
        QCOMPARE(shown.row(QStringLiteral("library/all"))->property("selected").toBool(), true);

        QVERIFY(shown.row(QStringLiteral("rolls/toggle")));
        // Eight rolls added by the fixture plus the one from the harness's photos give 9.
        QCOMPARE(shown.row(QStringLiteral("rolls/toggle"))->property("title").toString(), QStringLiteral("Show All Rolls (9)"));
        click(*shown.window, *shown.row(QStringLiteral("rolls/toggle")));
        QTRY_COMPARE(shown.row(QStringLiteral("rolls/toggle"))->property("title").toString(), QStringLiteral("Show Fewer Rolls"));
        QVERIFY(shown.sidebar->showAllRolls());
        // The list never takes keyboard focus.
        QVERIFY(!findItem(*shown.window, QStringLiteral("sidebarList"))->hasActiveFocus());
    }

    void plusButtonsAlertAndRename() {
        Shown shown(1);
        QVERIFY(shown.window && shown.sidebar);
        LibraryFilter filter;
        // The filter is set before the click because the alert suggests a name from it: raw only
        // gives "RAW".
        filter.rawOnly = true;
        shown.model->setFilter(filter);
        click(*shown.window, *findItem(*shown.window, QStringLiteral("plus:smart")));
        QObject* alert = shown.object(QStringLiteral("newSmartCollectionAlert"));
        QVERIFY(alert);
        QTRY_VERIFY(alert->property("opened").toBool());
        QCOMPARE(alert->property("fieldText").toString(), QStringLiteral("RAW"));
        QQuickItem* field = findItem(*shown.window, QStringLiteral("alertField"));
        // Focus is required for typeText to reach the field. The saved name is later "Raw files"
        // and not "RAWRaw files", which shows that typing replaces the suggestion.
        QVERIFY(field && field->hasActiveFocus());
        typeText(*shown.window, QStringLiteral("Raw files"));
        click(*shown.window, *findItem(*shown.window, QStringLiteral("alertButton0")));
        QTRY_VERIFY(!alert->property("visible").toBool());
        QCOMPARE(shown.model->catalog().smartCollections().size(), std::size_t{1});
        QCOMPARE(shown.model->catalog().smartCollections()[0].name, std::string("Raw files"));
        QCOMPARE(shown.model->source().kind(), LibrarySource::Kind::smartCollection);

        // New Collection: its field has focus with the name selected, so typing replaces it.
        click(*shown.window, *findItem(*shown.window, QStringLiteral("plus:collections")));
        // The collection exists as soon as the button is clicked, before any name is typed; the
        // inline field then renames it. Its id is kept because row keys use the id, so the row can
        // still be found once the name has changed.
        QCOMPARE(shown.model->catalog().collections().size(), std::size_t{1});
        const Uuid id = shown.model->catalog().collections()[0].id;
        QQuickItem* rename = nullptr;
        // The lookup is repeated on each retry, since the field may not exist yet on the first
        // attempt.
        QTRY_VERIFY((rename = findItem(*shown.window, QStringLiteral("renameField"))) && rename->hasActiveFocus());
        QCOMPARE(rename->property("selectedText").toString(), QStringLiteral("New Collection"));
        typeText(*shown.window, QStringLiteral("Beach"));
        QTest::keyClick(shown.window, Qt::Key_Return);
        QCOMPARE(shown.model->catalog().collections()[0].name, std::string("Beach"));
        QTRY_VERIFY(!findItem(*shown.window, QStringLiteral("renameField")));
        QVERIFY(shown.rowOfCollection(id));
    }

    void dropsAndMenus() {
        Shown shown(1);
        QVERIFY(shown.window && shown.sidebar);
        const auto& photos = shown.harness.fixture().photos();
        const auto made = shown.model->catalog().createCollection("Trip", {}, std::nullopt);
        QTRY_VERIFY(shown.rowOfCollection(made->id));
        QQuickItem* row = shown.rowOfCollection(made->id);
        // Ids are joined by a comma, third photo before first, so the comparison below also proves
        // that the collection keeps the order of the dropped text and not that of the library.
        const QString text = QString::fromStdString(photos[2].id.text() + "," + photos[0].id.text());
        QVERIFY(dropText(*shown.window, *row, text));
        QCOMPARE(shown.model->catalog().collections()[0].photoIDs, (std::vector<Uuid>{photos[2].id, photos[0].id}));
        QVERIFY(!dropText(*shown.window, *row, QStringLiteral("no ids here")));

        // The collection's menu: "Rename…" puts the row into rename mode.
        QTest::mouseClick(shown.window, Qt::RightButton, Qt::NoModifier,
                          row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        // One menu object serves the rows of different kinds, so this pointer is used again for
        // the smart collection below.
        QObject* menu = shown.object(QStringLiteral("sidebarMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menu->property("count").toInt(), 4);  // three entries and the divider
        QQuickItem* renameEntry = menuItem(*menu, 1);
        QVERIFY(renameEntry);
        QCOMPARE(renameEntry->property("text").toString(), QStringLiteral("Rename\u2026"));
        click(*shown.window, *renameEntry);
        QTRY_VERIFY(findItem(*shown.window, QStringLiteral("renameField")));
        QCOMPARE(shown.sidebar->renaming(), made->id);

        // A smart collection's menu deletes it.
        const auto smart = shown.model->catalog().createSmartCollection("Smart", {});
        QQuickItem* smartRow = nullptr;
        QTRY_VERIFY((smartRow = shown.row(QStringLiteral("smart/") + QString::fromStdString(smart->id.text()))));
        // Waits for the earlier menu to close. Otherwise the "opened" check after the next right
        // click could pass on the old menu and the entry count would be read too early.
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTest::mouseClick(shown.window, Qt::RightButton, Qt::NoModifier,
                          smartRow->mapToScene(QPointF(smartRow->width() / 2, smartRow->height() / 2)).toPoint());
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menu->property("count").toInt(), 1);
        click(*shown.window, *menuItem(*menu, 0));
        QTRY_VERIFY(shown.model->catalog().smartCollections().empty());
    }

    void deviceRowsAndFolderMenu() {
        DevicesShown shown;
        QVERIFY(shown.window && shown.sidebar);
        QTRY_VERIFY(shown.row(shown.cardKey()));
        QTRY_VERIFY(!shown.model->catalog().missingIDs().empty());
        QTRY_VERIFY(shown.row(shown.folderKey()));
        // Marked because one of the folder's two photos, IMG_1.jpg, has no original on disk.
        QCOMPARE(shown.row(shown.folderKey())->property("marked").toBool(), true);
        auto device = std::make_shared<FakeCameraDevice>("usb:001,009", "Field Camera");
        // Announces the camera through the fake backend's events, as if it had just been plugged
        // in. The device id becomes the end of the row's key.
        shown.cameras->events().added(device);
        QTRY_VERIFY(shown.row(QStringLiteral("cameras/usb:001,009")));
        QTRY_VERIFY(!shown.row(QStringLiteral("devices/hint")));

        click(*shown.window, *shown.row(QStringLiteral("devices/iphone")));
        QVERIFY(shown.model->showHandoff());
        click(*shown.window, *shown.row(QStringLiteral("devices/sync")));
        QVERIFY(shown.model->showIPhoneSync());
        click(*shown.window, *shown.row(shown.cardKey()));
        QVERIFY(shown.model->importSource() && shown.model->importSource()->kind() == ImportSource::Kind::card);
        // Clears the card's source so that the camera click starts from an empty state.
        shown.model->setImportSource(std::nullopt);
        click(*shown.window, *shown.row(QStringLiteral("cameras/usb:001,009")));
        QVERIFY(shown.model->importSource() && shown.model->importSource()->kind() == ImportSource::Kind::camera);
        click(*shown.window, *shown.row(QStringLiteral("devices/files")));
        QTRY_VERIFY(shown.panels->session());
        // The panel session is cancelled and seen to end here, so that the later wait for a
        // session can't be met by this one.
        shown.panels->session()->cancel();
        QTRY_VERIFY(!shown.panels->session());

        // The card's markup name is literal text.
        QQuickItem* cardTitle = findItem(*shown.window, QStringLiteral("title:") + shown.cardKey());
        QVERIFY(cardTitle);
        QCOMPARE(cardTitle->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(cardTitle->property("truncated").toBool());
        QTest::qWait(200);
        const QImage image = screenshot(*shown.window, QStringLiteral("sidebar-devices"));
        // The screenshot is in device pixels: at a ratio of 2, a 260 by 1100 window gives 520 by
        // 2200.
        QCOMPARE(image.size(), shown.window->size() * shown.window->devicePixelRatio());

        click(*shown.window, *findItem(*shown.window, QStringLiteral("eject:") + shown.cardKey()));
        QTRY_COMPARE(shown.ejector->ejected(), std::vector<fs::path>{shown.card});

        // The folder's menu: reveal hands over exactly its path; relink goes through the panel.
        QQuickItem* folderRow = shown.row(shown.folderKey());
        QObject* menu = findObject(*shown.window->contentItem(), QStringLiteral("sidebarMenu"));
        QTest::mouseClick(shown.window, Qt::RightButton, Qt::NoModifier,
                          folderRow->mapToScene(QPointF(folderRow->width() / 2, folderRow->height() / 2)).toPoint());
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menu->property("count").toInt(), 2);
        click(*shown.window, *menuItem(*menu, 0));
        // Exactly one call with one path. The space, "#" and non-ASCII letter in the folder's name
        // would expose any detour through an escaped or truncated URL.
        QCOMPARE(shown.revealer.calls, (std::vector<std::vector<fs::path>>{{shown.folder}}));

        const fs::path moved = shown.places.path() / "Moved";
        fs::create_directories(moved);
        // Uses the missing photo's file name so that the relink can match it. The temporary stream
        // closes at the end of the statement, so the file is complete before the panel opens.
        std::ofstream(moved / "IMG_1.jpg") << "x";
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTest::mouseClick(shown.window, Qt::RightButton, Qt::NoModifier,
                          folderRow->mapToScene(QPointF(folderRow->width() / 2, folderRow->height() / 2)).toPoint());
        QTRY_VERIFY(menu->property("opened").toBool());
        click(*shown.window, *menuItem(*menu, 1));
        QTRY_VERIFY(shown.panels->session());
        QVERIFY(shown.panels->session()->openPath(QString::fromStdString(moved.string())));
        shown.panels->session()->confirm();
        // One photo is reported because IMG_0.jpg was never missing.
        QTRY_COMPARE(shown.model->message(), std::optional<std::string>("Relinked 1 photo"));
        QTRY_COMPARE(shown.row(shown.folderKey())->property("marked").toBool(), false);
        // With nothing missing any more, the folder's menu shrinks from two entries to one.
        QCOMPARE(shown.sidebar->menu(shown.sidebar->rowOf(shown.folderKey())).size(), std::size_t{1});
    }

    void screenshotOfTheSidebar() {
        Shown shown(10);
        QVERIFY(shown.window && shown.sidebar);
        shown.model->catalog().createSmartCollection("RAW \u00B7 4\u2605+", {});
        // The tag checks that the name is shown as plain text, and the 10,000 letters after it
        // force the title to elide.
        const auto marked =
            shown.model->catalog().createCollection("<b>markup</b>" + std::string(10'000, 'L'), {}, std::nullopt);
        shown.model->setSource(LibrarySource::picks());
        // Lets the event loop create the new rows and settle before titles are looked up and the
        // picture is taken.
        QTest::qWait(250);
        // The name is literal and elided, its tooltip too.
        const QString key = QStringLiteral("collections/") + QString::fromStdString(marked->id.text());
        QQuickItem* title = findItem(*shown.window, QStringLiteral("title:") + key);
        QVERIFY(title);
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(title->property("truncated").toBool());
        QObject* tip = findObject(*shown.window->contentItem(), QStringLiteral("tip:") + key);
        QVERIFY(tip);
        QVERIFY(tip->property("text").toString().startsWith(QStringLiteral("<b>markup</b>")));
        // The text format belongs to the tooltip's content item, not to the tooltip itself, so it
        // is read from there.
        QCOMPARE(qvariant_cast<QQuickItem*>(tip->property("contentItem"))->property("textFormat").toInt(), int(Qt::PlainText));
        const QImage image = screenshot(*shown.window, QStringLiteral("sidebar"));
        QCOMPARE(image.size(), shown.window->size() * shown.window->devicePixelRatio());
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Runs before the application object exists, so that nothing created later picks up the user's
    // real home folder. The style must likewise be set before any QML that uses Qt Quick Controls
    // is loaded.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::SidebarSmoke test;
    // The exit status is the number of failed tests, so zero means success.
    return QTest::qExec(&test, argc, argv);
}

#include "SidebarSmoke.moc"
