// The photo context menu on the grid's cells against the real model: a secondary click opens
// it with the targets' count in its titles, Flag ▸ "Pick" flags the selection rather than the
// clicked photo, Copy Film Card Link reaches the clipboard, and a "3" typed while it shows
// rates nothing (the same key rates once it has closed); the loupe's print carries it too, and
// the context-menu key opens it on the active photo, and so do the survey's tiles. Screenshot
// `context-menu`.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "views/library/LibraryGrid.hpp"
#include "views/library/PhotoDesktopActions.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/KeyboardShortcuts.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace quorvel::testing {

namespace {

const QUrl kDetail(QStringLiteral("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml"));

struct RecordingClipboard : Clipboard {
    QStringList texts;
    void setText(const QString& text) override { texts << text; }
};

struct Rig {
    mutable ViewHarness harness{{.photos = 6, .thumbnails = true}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    RecordingClipboard clipboard;
    PhotoDesktopActions actions;
    QQuickWindow* window = nullptr;

    Rig() {
        model->launch();
        actions.copyFilmCardLink = [this] { copyFilmCardLink(*model, clipboard); };
        actions.install(harness.engine(model.get()));
        window = harness.show(kDetail, QSize(1000, 700), model.get());
    }
    Uuid id(int photo) const { return harness.fixture().photos().at(static_cast<std::size_t>(photo)).id; }
    CatalogPhoto record(int photo) const { return model->catalog().photo(id(photo)).value(); }
    QQuickItem* cell(int photo) const {
        QQuickItem* area = findItem(*window, QStringLiteral("photoGrid"));
        auto* logic = area ? area->property("logic").value<LibraryGrid*>() : nullptr;
        QQuickItem* grid = findItem(*window, QStringLiteral("grid"));
        if (!logic || !grid) return nullptr;
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found),
                                  Q_ARG(int, logic->visiblePhotos()->rowOf(id(photo))));
        return found;
    }
    // Right-clicks the photo's cell; the menu that opened.
    QObject* openMenu(int photo) {
        QQuickItem* c = cell(photo);
        if (!c) return nullptr;
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier,
                          c->mapToScene(QPointF(c->width() / 2, c->width() / 2)).toPoint());
        QObject* menu = findObject(*c, QStringLiteral("photoContextMenu"));
        if (menu && !QTest::qWaitFor([menu] { return menu->property("opened").toBool(); })) return nullptr;
        return menu;
    }
    static QQuickItem* entry(QObject* menu, int index) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
        return item;
    }
    void settle() {
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        frames.wait(2000);
    }
};

}  // namespace

class ContextMenuSmoke : public QObject {
    Q_OBJECT

private slots:
    void chooseEntries() {
        Rig rig;
        QVERIFY(rig.window);
        QTRY_VERIFY(rig.cell(4));
        rig.model->select(rig.id(1));
        rig.model->select(rig.id(2), false, true);

        // Inside the selection the click keeps it: the menu speaks of the two photos.
        QObject* menu = rig.openMenu(2);
        QVERIFY(menu);
        QCOMPARE(Rig::entry(menu, 6)->property("text").toString(), QStringLiteral("AI Cull 2 Selected"));
        QCOMPARE(Rig::entry(menu, 10)->property("enabled").toBool(), true);  // Sync Settings…
        // Relink and Remove from Collection take no room here.
        QCOMPARE(Rig::entry(menu, 1)->height(), 0.0);
        QCOMPARE(Rig::entry(menu, 18)->height(), 0.0);
        rig.settle();
        screenshot(*rig.window, QStringLiteral("context-menu"));

        // Flag ▸ "Pick": the two selected photos.
        click(*rig.window, *Rig::entry(menu, 15));
        QObject* flags = findObject(*menu, QStringLiteral("contextFlagMenu"));
        QVERIFY(flags);
        QTRY_VERIFY(flags->property("opened").toBool());
        rig.settle();
        click(*rig.window, *Rig::entry(flags, 1));
        QTRY_COMPARE(rig.record(1).flag, PhotoFlag::pick);
        QCOMPARE(rig.record(2).flag, PhotoFlag::pick);
        QCOMPARE(rig.record(4).flag, PhotoFlag::none);
        QTRY_VERIFY(!rig.cell(2) || !findObject(*rig.cell(2), QStringLiteral("photoContextMenu")));

        // Outside the selection the click selects what it hit, and the menu acts on that alone.
        menu = rig.openMenu(4);
        QVERIFY(menu);
        QVERIFY(rig.model->selection() == PhotoIDSet{rig.id(4)});
        QVERIFY(rig.model->activeID() == rig.id(4));
        QCOMPARE(Rig::entry(menu, 6)->property("text").toString(), QStringLiteral("AI Cull Photo"));
        rig.settle();
        click(*rig.window, *Rig::entry(menu, 15));
        flags = findObject(*menu, QStringLiteral("contextFlagMenu"));
        QVERIFY(flags);
        QTRY_VERIFY(flags->property("opened").toBool());
        rig.settle();
        click(*rig.window, *Rig::entry(flags, 1));
        QTRY_COMPARE(rig.record(4).flag, PhotoFlag::pick);
        QCOMPARE(rig.record(0).flag, PhotoFlag::none);
        QTRY_VERIFY(!rig.cell(4) || !findObject(*rig.cell(4), QStringLiteral("photoContextMenu")));

        // Copy Film Card Link: the clicked photo becomes active and its link is copied.
        menu = rig.openMenu(3);
        QVERIFY(menu);
        rig.settle();
        click(*rig.window, *Rig::entry(menu, 20));
        QTRY_COMPARE(rig.clipboard.texts.size(), 1);
        QVERIFY(rig.model->activeID() == rig.id(3));
        QCOMPARE(rig.model->message(), std::optional<std::string>("Copied Film Card link"));
    }

    void singleKeysWaitWhileOpen() {
        Rig rig;
        QVERIFY(rig.window);
        QTRY_VERIFY(rig.cell(2));
        KeyMonitor monitor(*rig.model);
        qApp->installEventFilter(&monitor);
        rig.window->requestActivate();
        rig.model->select(rig.id(2));

        QObject* menu = rig.openMenu(2);
        QVERIFY(menu);
        key(*rig.window, Qt::Key_3);
        QTest::qWait(50);
        QCOMPARE(rig.record(2).rating, 0);

        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!rig.cell(2) || !findObject(*rig.cell(2), QStringLiteral("photoContextMenu")));
        key(*rig.window, Qt::Key_3);
        QTRY_COMPARE(rig.record(2).rating, 3);
        qApp->removeEventFilter(&monitor);
    }

    // The loupe's print carries the menu too, for the photo it shows; the context-menu key
    // opens it on the active photo.
    void loupePrintAndMenuKey() {
        Rig rig;
        QVERIFY(rig.window);
        rig.model->select(rig.id(3));
        rig.model->gridState()->setViewMode(LibraryViewMode::loupe);
        QQuickItem* print = nullptr;
        QTRY_VERIFY((print = findItem(*rig.window, QStringLiteral("loupePrint"))) && print->isVisible());
        QTest::mouseClick(rig.window, Qt::RightButton, Qt::NoModifier,
                          print->mapToScene(QPointF(print->width() / 2, print->height() / 2)).toPoint());
        QObject* menu = findObject(*print, QStringLiteral("photoContextMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menu->property("photoID").toString(), QString::fromStdString(rig.id(3).text()));
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!findObject(*print, QStringLiteral("photoContextMenu")));

        rig.window->requestActivate();
        key(*rig.window, Qt::Key_Menu);
        QTRY_VERIFY(findObject(*print, QStringLiteral("photoContextMenu")));
    }

    // Each survey tile carries the menu for its own photo.
    void surveyTile() {
        Rig rig;
        QVERIFY(rig.window);
        rig.model->gridState()->setViewMode(LibraryViewMode::survey);
        QQuickItem* tile = nullptr;
        const QString wanted = QString::fromStdString(rig.id(2).text());
        QTRY_VERIFY((tile = [&]() -> QQuickItem* {
            std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* at) -> QQuickItem* {
                if (at->objectName() == QStringLiteral("surveyTile") && at->isVisible() &&
                    at->property("photoID").toString() == wanted)
                    return at;
                for (QQuickItem* child : at->childItems())
                    if (QQuickItem* found = walk(child)) return found;
                return nullptr;
            };
            return walk(rig.window->contentItem());
        }()));
        QTest::mouseClick(rig.window, Qt::RightButton, Qt::NoModifier,
                          tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 3)).toPoint());
        QObject* menu = findObject(*tile, QStringLiteral("photoContextMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        QCOMPARE(menu->property("photoID").toString(), wanted);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::ContextMenuSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "ContextMenuSmoke.moc"
