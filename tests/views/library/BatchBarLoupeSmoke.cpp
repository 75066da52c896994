// The floating batch bar and the loupe in the detail area against the real model and real
// thumbnails: a second selected photo brings the bar, its menus act on the targets, one
// selected photo sends it away; the loupe's step buttons, dots, swatches, flag buttons, Edit
// and the double click on the print. Screenshots `batch-bar`, `loupe`.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "model/PhotoLook.hpp"
#include "views/style/QuorvelPalette.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the library page through real windows and synthetic input, then reads the outcome back
// from the model and its catalog. Each slot builds its own Rig, so selection, ratings and
// workspace never carry over from one slot to the next. Within a slot the steps do build on each
// other: a selection brings up a control, a click on it changes the record, and the next step
// starts from that state. What the page shows is mostly polled with the QTRY macros because bars,
// menus and tooltips appear after the event loop has run.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace quorvel::testing {

namespace {

const QUrl kDetail(QStringLiteral("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml"));

// The harness is declared before the model, so the model made from it is destroyed first. The
// window is a plain pointer that Rig does not delete.
struct Rig {
    ViewHarness harness;
    std::unique_ptr<AppModel> model;
    QQuickWindow* window = nullptr;

    Rig()
        : harness({.photos = 5, .fields = [](int i, CatalogPhoto& photo) {
                       // Photo 1 is the one portrait. The rating of 4 on photo 0 gives the batch
                       // "None" something to clear, while photo 3 starts at 0.
                       photo.pixelWidth = i == 1 ? 2000 : 3000;
                       photo.pixelHeight = i == 1 ? 3000 : 2000;
                       photo.rating = i == 0 ? 4 : 0;
                       // Photo 2 alone gets its exposure data here; loupe() selects it to compare
                       // the exposure line.
                       if (i == 2) photo.info = PhotoInfo{.iso = 400, .fNumber = 2.8, .focalLength = 50};
                   }, .thumbnails = true}) {
        model = harness.makeModel();
        model->launch();
        window = harness.show(kDetail, QSize(1100, 680), model.get());
    }
    QQuickItem* item(const char* name) const { return findItem(*window, QString::fromLatin1(name)); }
    // A missing item counts as not shown, so a negated check does not tell a hidden item from an
    // absent one.
    bool shown(const char* name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // A failed check leaves this helper only; the failure is recorded, but the calling slot
    // carries on with its next line.
    void press(const char* name) {
        QQuickItem* found = item(name);
        QVERIFY2(found && found->isVisible(), name);
        click(*window, *found);
    }
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
    // Returns a copy, so call it again after each action to see the new values. The photo must
    // still be in the catalog, since the result is dereferenced unchecked.
    CatalogPhoto record(int i) { return *model->catalog().photo(photo(i)); }
    // Opens the button's menu and clicks its entry at `index`.
    void choose(const char* button, const char* menuName, int index) {
        press(button);
        // Looked up as a QObject because a Qt Quick Controls menu is a popup, not an item in its
        // own right.
        QObject* menu = findObject(*window->contentItem(), QString::fromLatin1(menuName));
        QVERIFY2(menu, menuName);
        QTRY_VERIFY(menu->property("opened").toBool());
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, index));
        QVERIFY(entry);
        // The spy exists before the update is requested, so the swap cannot slip by unseen. A
        // drawn frame means the entries have been laid out before the click position is taken from
        // them. A timeout here is not itself a failure.
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        frames.wait(2000);
        click(*window, *entry);
        // Waits for the menu to go away, or it could still catch the next press on the bar.
        QTRY_VERIFY(!menu->property("visible").toBool());
    }
};

}  // namespace

class BatchBarLoupeSmoke : public QObject {
    Q_OBJECT

private slots:
    void batchBar() {
        Rig rig;
        QVERIFY(rig.window);
        rig.model->select(rig.photo(0));
        // A fixed wait, because polling for "not shown" would succeed at once, before a wrongly
        // triggered bar had time to appear.
        QTest::qWait(250);
        QVERIFY(!rig.shown("batchBar"));
        // With these arguments the photo joins the selection instead of replacing it, hence the
        // count of two below.
        rig.model->select(rig.photo(3), false, true);
        QTRY_VERIFY(rig.shown("batchBar"));
        QCOMPARE(rig.item("batchCount")->property("text").toString(), QStringLiteral("2 selected"));

        // "Rating" ▸ "None" on both targets; the one already at 0 stays out of the step.
        rig.choose("batchRating", "batchRatingMenu", 0);
        QCOMPARE(rig.record(0).rating, 0);
        QCOMPARE(rig.record(3).rating, 0);
        QCOMPARE(rig.model->undoStack().back().size(), std::size_t{1});

        // The Film menu's first entry is the first current film after the automatic look.
        rig.choose("batchFilm", "batchFilmMenu", 0);
        QCOMPARE(rig.record(0).recipe.look, currentFilms()[1]);
        QCOMPARE(rig.record(3).recipe.look, currentFilms()[1]);
        // Photo 1 is not a target and must keep its look. The second half lets the check pass when
        // the chosen film is natural, which an untouched photo may hold as well.
        QVERIFY(rig.record(1).recipe.look != currentFilms()[1] || currentFilms()[1] == PhotoLook::natural);

        rig.choose("batchLabel", "batchLabelMenu", 2);
        QCOMPARE(rig.record(3).colorLabel, ColorLabel::yellow);
        // Visible comes before fully opaque; waiting for 1.0 keeps a half-faded bar out of the
        // screenshot.
        QTRY_COMPARE(rig.item("batchBar")->property("opacity").toDouble(), 1.0);
        screenshot(*rig.window, QStringLiteral("batch-bar"));

        rig.press("batchEdit");
        QCOMPARE(rig.model->workspace(), Workspace::edit);
        // With two photos selected, Edit opens the active one, which is the photo added last.
        QVERIFY(rig.model->activeID() == rig.photo(3));

        rig.model->select(rig.photo(2));
        QTRY_VERIFY(!rig.shown("batchBar"));
    }

    // The batch bar's Film menu, built from a list, and the grid cell's file-name tooltip are the
    // kit's: dark text on the amber highlight, paper on the raised tooltip. `kit-menu`,
    // `kit-tooltip`.
    void menusAndTooltipsAreTheKits() {
        Rig rig;
        QVERIFY(rig.window);
        rig.model->select(rig.photo(0));
        rig.model->select(rig.photo(3), false, true);
        QTRY_VERIFY(rig.shown("batchBar"));
        QTRY_COMPARE(rig.item("batchBar")->property("opacity").toDouble(), 1.0);
        rig.press("batchFilm");
        QObject* menu = findObject(*rig.window->contentItem(), QStringLiteral("batchFilmMenu"));
        QVERIFY(menu);
        QTRY_VERIFY(menu->property("opened").toBool());
        const int count = menu->property("count").toInt();
        // Also guarantees that index 1, used for the highlight below, exists.
        QVERIFY(count > 3);
        QQuickItem* entry = nullptr;
        for (int i = 0; i < count; ++i) {
            QQuickItem* at = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
            QVERIFY(at);
            // Only the kit's entry has a `foreground`.
            QVERIFY2(at->property("foreground").isValid(), qPrintable(QStringLiteral("entry %1").arg(i)));
            if (i == 1) entry = at;
        }
        QSignalSpy frames(rig.window, &QQuickWindow::frameSwapped);
        rig.window->update();
        frames.wait(2000);
        // The entry under the keyboard's highlight (offscreen windows get no hover).
        menu->setProperty("currentIndex", 1);
        QTRY_VERIFY(entry->property("highlighted").toBool());
        QCOMPARE(entry->property("foreground").value<QColor>(), QuorvelPalette::color("background"));
        QQuickItem* background = entry->property("background").value<QQuickItem*>();
        QVERIFY(background);
        // Polled, unlike the foreground, so the background may take some time to reach amber.
        QTRY_COMPARE(background->property("color").value<QColor>(), QuorvelPalette::color("amber"));
        screenshot(*rig.window, QStringLiteral("kit-menu"));
        // The menu has to be closed before the hover part, since an open popup could take the
        // mouse events.
        key(*rig.window, Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());

        // The file-name tooltip of a hovered cell.
        rig.model->setSelection({});
        QTRY_VERIFY(!rig.shown("batchBar"));
        QQuickItem* grid = rig.item("grid");
        QVERIFY(grid);
        QQuickItem* cell = nullptr;
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, 1));
        QVERIFY(cell);
        // The vertical offset is a third of the width, not of the height: a cell 180 wide is
        // hovered at (90, 60), in its upper part.
        const QPoint centre = cell->mapToScene(QPointF(cell->width() / 2, cell->width() / 3)).toPoint();
        // Two moves one pixel apart, so the second is a real change of position over the cell.
        QTest::mouseMove(rig.window, centre + QPoint(1, 0));
        QTest::mouseMove(rig.window, centre);
        QObject* tip = nullptr;
        // The lookup is repeated inside the poll because the tooltip may not exist until the hover
        // creates it; the assignment keeps the object found for the checks that follow.
        QTRY_VERIFY((tip = findObject(*rig.window->contentItem(), QStringLiteral("cellTooltip"))) &&
                    tip->property("opened").toBool());
        QQuickItem* tipBackground = tip->property("background").value<QQuickItem*>();
        QQuickItem* tipText = tip->property("contentItem").value<QQuickItem*>();
        QVERIFY(tipBackground && tipText);
        QCOMPARE(tipBackground->property("color").value<QColor>(), QuorvelPalette::color("raised"));
        QCOMPARE(tipText->property("color").value<QColor>(), QuorvelPalette::color("paper"));
        QVERIFY(tipText->property("text").toString().startsWith(QStringLiteral("IMG_")));
        screenshot(*rig.window, QStringLiteral("kit-tooltip"));
    }

    void loupe() {
        Rig rig;
        QVERIFY(rig.window);
        rig.model->select(rig.photo(2));
        rig.model->gridState()->setViewMode(LibraryViewMode::loupe);
        QTRY_VERIFY(rig.shown("loupeView"));
        // The expected text is computed from the record, so a change in the summary's wording does
        // not break this check.
        QCOMPARE(rig.item("loupeExposure")->property("text").toString(),
                 QString::fromStdString(rig.record(2).info.exposureSummary()));

        rig.press("loupeNext");
        const Uuid next = *rig.model->activeID();
        // Only a difference is required, so the test does not depend on which photo follows;
        // stepping back must then return to photo 2.
        QVERIFY(next != rig.photo(2));
        rig.press("loupePrevious");
        QVERIFY(rig.model->activeID() == rig.photo(2));

        rig.press("loupeDot3");
        QCOMPARE(rig.record(2).rating, 3);
        rig.press("loupeSwatch4");
        QCOMPARE(rig.record(2).colorLabel, ColorLabel::blue);
        // Reaches the swatch's second child by position, so reordering the children in the QML
        // breaks this line.
        QTRY_VERIFY(findItem(*rig.window, QStringLiteral("loupeSwatch4"))->childItems().at(1)->isVisible());
        rig.press("loupePick");
        QCOMPARE(rig.record(2).flag, PhotoFlag::pick);
        QTRY_COMPARE(rig.item("loupeThumbnail")->property("hasPicture").toBool(), true);
        screenshot(*rig.window, QStringLiteral("loupe"));

        rig.press("loupeEdit");
        QCOMPARE(rig.model->workspace(), Workspace::edit);
        // Edit has just left the library. Without going back, the workspace check after the double
        // click would already hold.
        rig.model->setWorkspace(Workspace::library);

        QQuickItem* print = rig.item("loupePrint");
        QVERIFY(print);
        const QPoint centre = print->mapToScene(QPointF(print->width() / 2, print->height() / 2)).toPoint();
        QTest::mouseDClick(rig.window, Qt::LeftButton, Qt::NoModifier, centre);
        QTRY_COMPARE(rig.model->workspace(), Workspace::edit);
        QVERIFY(rig.model->activeID() == rig.photo(2));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Runs before the application object exists, so nothing Qt or the model sets up later sees the
    // real home directory.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::BatchBarLoupeSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "BatchBarLoupeSmoke.moc"
