// The menu bar in the main window with the real model on a fixture library: items and the
// application-wide keys reach the model, a text field keeps its own Ctrl+A, a tool window's
// Ctrl+Z undoes, and an open menu holds the single keys back.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditTool.hpp"
#include "catalog/Catalog.hpp"
#include "views/shell/AppCommands.hpp"
#include "views/shell/KeyboardShortcuts.hpp"
#include "views/shell/ShownApp.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

int ratingOf(AppModel& model, const Uuid& id) { return model.catalog().photo(id)->rating; }

AppCommands* commandsOf(QQuickWindow& window) {
    return qobject_cast<AppCommands*>(window.property("commands").value<QObject*>());
}

}  // namespace

class MenuBarTest : public QObject {
    Q_OBJECT

private slots:
    void itemsAndKeysReachTheModel() {
        ViewHarness harness{{.photos = 3}};
        ShownApp shown(harness.environment());
        QVERIFY(shown.show(ShownApp::Focus::active));
        QQuickWindow* window = shown.window;
        AppModel& model = shown.model();
        AppCommands* commands = commandsOf(*window);
        QVERIFY(commands);
        QTRY_COMPARE(model.visibleCount(), 3);

        // Nothing selected, no active photo: the photo items stand disabled and do nothing.
        model.setActiveID(std::nullopt);
        model.setSelection({});
        QVERIFY(!commands->items().value("export").toMap().value("enabled").toBool());
        QVERIFY(!commands->trigger("rating3"));
        QVERIFY(!commands->trigger("reveal"));
        // New Collection from Selection then makes an empty collection and shows it.
        QVERIFY(commands->trigger("newCollection"));
        QCOMPARE(model.catalog().collections().size(), 1U);
        const PhotoCollection collection = model.catalog().collections().front();
        QCOMPARE(collection.name, std::string("New Collection"));
        QVERIFY(collection.photoIDs.empty());
        QVERIFY(model.source() == LibrarySource::collection(collection.id));
        model.setSource(LibrarySource::all());
        QTRY_COMPARE(model.visibleCount(), 3);

        const std::vector<Uuid> ids = model.visibleIDs().ids;
        model.select(ids[0]);
        QVERIFY(commands->items().value("export").toMap().value("enabled").toBool());
        QVERIFY(commands->trigger("rating4"));
        QCOMPARE(ratingOf(model, ids[0]), 4);
        QVERIFY(commands->trigger("loupe"));
        QCOMPARE(model.gridState()->viewMode(), LibraryViewMode::loupe);
        QVERIFY(commands->trigger("sidebar"));
        QCOMPARE(findItem(*window, "rootView")->property("view").value<QObject*>()->property("sidebarVisible").toBool(),
                 false);
        QCOMPARE(commands->items().value("sidebar").toMap().value("title").toString(), QStringLiteral("Show Sidebar"));

        // Ctrl+Shift+E raises the export flag, and its sheet shows.
        QTest::keyClick(window, Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(model.showExport());
        QObject* exportSheet = findObject(*window->contentItem(), "exportSheet");
        QVERIFY(exportSheet);
        QTRY_VERIFY(exportSheet->property("opened").toBool());
        model.setShowExport(false);
        QTRY_VERIFY(!exportSheet->property("opened").toBool());

        // Ctrl+A selects every photo, but in the search field it selects the field's text.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(model.selection().size(), 3U);
        model.select(ids[1]);
        model.setWorkspace(Workspace::library);
        QQuickItem* search = findItem(*window, "searchField");
        QVERIFY(search);
        search->forceActiveFocus();
        for (const char c : {'a', 'b', 'c'}) QTest::keyClick(window, c);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(model.selection().size(), 1U);
        QCOMPARE(search->property("selectedText").toString(), QStringLiteral("abc"));
        QVERIFY(commands->items().value("copy").toMap().value("enabled").toBool());
        // The menu item does the same while the field keeps the focus.
        search->setProperty("cursorPosition", 0);
        QVERIFY(commands->trigger("selectAll"));
        QCOMPARE(model.selection().size(), 1U);
        QCOMPARE(search->property("selectedText").toString(), QStringLiteral("abc"));
        findItem(*window, "columns")->forceActiveFocus();
        QTRY_VERIFY(!commands->items().value("copy").toMap().value("enabled").toBool());
        model.setFilterText({});

        // Ctrl+Z from a floating tool window undoes the last rating.
        model.setRating(2);
        QCOMPARE(ratingOf(model, ids[1]), 2);
        shown.app.toolWindows()->openTool(QStringLiteral("light"));
        QQuickWindow* tool = shown.app.toolWindows()->window(EditTool::light);
        QVERIFY(tool);
        QVERIFY(QTest::qWaitForWindowExposed(tool));
        QTest::keyClick(tool, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(ratingOf(model, ids[1]), 0);
        QTest::keyClick(tool, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(ratingOf(model, ids[1]), 2);
    }

    // With the Photo menu open the single keys stand aside; the screenshot shows the menu.
    void openPhotoMenu() {
        ViewHarness harness{{.photos = 3}};
        ShownApp shown(harness.environment());
        QVERIFY(shown.show(ShownApp::Focus::active));
        QQuickWindow* window = shown.window;
        AppModel& model = shown.model();
        KeyMonitor monitor(model);
        qApp->installEventFilter(&monitor);
        QTRY_COMPARE(model.visibleCount(), 3);
        const std::vector<Uuid> ids = model.visibleIDs().ids;
        model.select(ids[0]);

        QObject* photoMenu = findObject(*window, "menu-Photo");
        QVERIFY(photoMenu);
        QObject* rating = findObject(*window, "menu-rating");
        QVERIFY(rating);
        QVERIFY(rating->property("enabled").toBool());
        QMetaObject::invokeMethod(photoMenu, "open");
        QTRY_VERIFY(photoMenu->property("opened").toBool());
        QTest::keyClick(window, '3');
        QCOMPARE(ratingOf(model, ids[0]), 0);
        screenshot(*window, "menu-photo");
        QMetaObject::invokeMethod(photoMenu, "close");
        QTRY_VERIFY(!photoMenu->property("opened").toBool());
        QTest::keyClick(window, '3');
        QCOMPARE(ratingOf(model, ids[0]), 3);

        // Without targets the submenus are disabled with their items.
        model.setActiveID(std::nullopt);
        model.setSelection({});
        QTRY_VERIFY(!rating->property("enabled").toBool());
        qApp->removeEventFilter(&monitor);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::MenuBarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MenuBarTest.moc"
