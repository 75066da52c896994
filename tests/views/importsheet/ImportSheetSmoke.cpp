// The import sheet in QML over the real model at 1080 x 720: the header's commands and the
// duplicates views, the cells' marks, Escape while importing, and a card of 5,000 files whose
// previews are asked for only near the view. Screenshots of the sheet and of its empty view.
#include <QGuiApplication>
#include <QLocale>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cmath>

#include "platform/text/TextLocale.hpp"
#include "views/importsheet/ImportSheetRules.hpp"
#include "views/importsheet/ImportSheetTestRig.hpp"
#include "views/style/QuorvelPalette.hpp"

// Drives the import sheet as a user would, with clicks and keys in a real window, and checks both
// what the items show and what reaches the model and its catalog. A test fills a rig's folder
// first, then shows the sheet, waits for the scan to end and looks items up by object name.
// Results that arrive through the event loop are polled with the QTRY macros, while plain checks
// follow a wait that has already settled them. An import source that is still set stands for an
// open sheet, and a cleared one for a sheet that has closed.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ImportSheetPlugin)

namespace quorvel::testing {

namespace {

// Loaded from the resources built into the program. The Escape test uses a host file from the
// source tree instead, because it needs a sheet inside another sheet.
const QUrl kSheet(QStringLiteral("qrc:/qt/qml/Quorvel/ImportSheet/ImportSheet.qml"));

// Finds the sheet by object name and reads its "logic" property. Null when there is no such object
// or the property holds another type, so check it before use unless showSheet has already done so.
ImportSheetLogic* logicOf(QQuickWindow& window) {
    QObject* sheet = findObject(*window.contentItem(), QStringLiteral("importSheet"));
    return sheet ? qvariant_cast<ImportSheetLogic*>(sheet->property("logic")) : nullptr;
}

// Shows the sheet for the rig's folder and waits for the scan.
QQuickWindow* showSheet(SheetRig& rig, const QUrl& url = kSheet) {
    // The source is set before the window is built, so the sheet has a folder to scan as soon as
    // it appears.
    rig.model->setImportSource(ImportSource::files({rig.folder()}));
    QQuickWindow* window = rig.harness().show(url, QSize(1080, 720), rig.model.get());
    if (!window) return nullptr;
    ImportSheetLogic* logic = logicOf(*window);
    // Leaving "scanning" is enough, whichever area follows: the day list and the empty view both
    // end the wait. After 20 seconds the result is null and the caller's QVERIFY fails.
    if (!logic || !QTest::qWaitFor([&] { return logic->mainArea() != "scanning"; }, 20000)) return nullptr;
    // A few more turns of the event loop let the list build its cells, since callers look them up
    // straight away.
    QTest::qWait(50);
    return window;
}

// A missing item gives a text such as "<missing summaryText>" in place of a null pointer, so the
// failed comparison names the item that wasn't there.
QString text(QQuickWindow& window, const char* name) {
    QQuickItem* item = findItem(window, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// Scrolls the flickable that holds `item` so that the item shows near its top.
void scrollIntoView(QQuickItem& item) {
    // Climbs the parents to the nearest flickable and moves only that one. The class is matched by
    // name, which also accepts subclasses such as a list view.
    for (QQuickItem* up = item.parentItem(); up; up = up->parentItem()) {
        if (!up->inherits("QQuickFlickable")) continue;
        auto* content = up->property("contentItem").value<QQuickItem*>();
        if (!content) return;
        // Measured against the flickable's content, not its viewport, so the result doesn't depend
        // on how far it is scrolled already. An item at y 500 gives contentY 460 and shows 40
        // below the top; one at y 30 gives 0, not -10.
        const double y = item.mapToItem(content, QPointF()).y();
        up->setProperty("contentY", std::max(0.0, y - 40));
        QTest::qWait(30);
        return;
    }
}

// Sends one key click per character through Latin-1, so it suits only texts within that set, such
// as "Coast".
void typeText(QQuickWindow& window, const QString& typed) {
    for (const QChar c : typed) QTest::keyClick(&window, c.toLatin1());
}

// Searches below `root` only. The cells repeat the same object names ("mark", "include",
// "picture"), so a search from the window couldn't tell which cell it had found. Null when nothing
// matches or the match isn't an item.
QQuickItem* child(QQuickItem& root, const char* name) {
    return qobject_cast<QQuickItem*>(findObject(root, QString::fromLatin1(name)));
}

}  // namespace

// Qt Test runs each private slot as one test. A failed QVERIFY or QCOMPARE returns from the slot,
// which is why pointers are verified before they are used. Every test builds its own SheetRig: the
// sheet's seams are static, and the rig's destructor resets them for the next test.
class ImportSheetSmoke : public QObject {
    Q_OBJECT

private slots:
    // Five files cover the ways a file can start out: two plain photos, a RAW that can't be read,
    // the JPEG beside it, and a copy of a photo in the library. Only the two plain ones begin as
    // counted.
    void headerCommandsAndDuplicateViews() {
        const Bytes same = jpegBytes();
        // The library's photo gets the size of the JPEG that is later added under its own file
        // name. With name and size both equal, the sheet takes that file for a duplicate.
        SheetRig rig({.library = {.photos = 1, .fields = [&](int, CatalogPhoto& photo) {
                                      photo.fileSize = static_cast<std::int64_t>(same.size());
                                  }}});
        const std::string libraryName = rig.model->catalog().photos().front().filename;
        rig.addPhoto("a.jpg", localNoon(2025, 3, 3));
        rig.addPhoto("b.jpg", localNoon(2025, 3, 4));
        // Ten zero bytes are no picture, so the preview fails. The name shares its stem and day
        // with c.jpg, which makes that JPEG the sidecar of this RAW.
        rig.addPhoto("c.cr2", localNoon(2025, 3, 4), Bytes(10, 0));
        rig.addPhoto("c.jpg", localNoon(2025, 3, 4));
        rig.addPhoto(libraryName, localNoon(2025, 3, 4), same);
        QQuickWindow* window = showSheet(rig);
        QVERIFY(window);
        ImportSheetLogic* logic = logicOf(*window);
        // c.cr2 holds no picture: once its preview fails it is unchecked and not counted.
        QTRY_COMPARE(text(*window, "summaryText"), QStringLiteral("2 photos"));
        // "Found" counts all the files in the folder, while the summary and the button count only
        // the checked ones: 5 against 2.
        QCOMPARE(text(*window, "foundText"), QStringLiteral("5 found"));
        QCOMPARE(text(*window, "importButton"), QStringLiteral("Import 2 Photos"));

        // The cells: RAW mark, sidecar, library and unreadable lines, the symbol without a
        // preview, and the checkbox's accessible name.
        QQuickItem* raw = findItem(*window, QStringLiteral("cell_c.cr2"));
        QQuickItem* sidecar = findItem(*window, QStringLiteral("cell_c.jpg"));
        QQuickItem* duplicate = findItem(*window, QString::fromStdString("cell_" + libraryName));
        QVERIFY(raw && sidecar && duplicate);
        QVERIFY(child(*raw, "rawMark")->isVisible());
        QVERIFY(child(*raw, "photoSymbol")->isVisible());
        // Polled, because the text depends on the preview load having failed.
        QTRY_COMPARE(child(*raw, "mark")->property("text").toString(), QStringLiteral("Can't be read"));
        QCOMPARE(child(*raw, "picture")->opacity(), 0.35);
        QVERIFY(!child(*raw, "include")->property("checked").toBool());
        QCOMPARE(child(*sidecar, "mark")->property("text").toString(), QStringLiteral("JPEG beside RAW"));
        QCOMPARE(child(*sidecar, "picture")->opacity(), 0.35);
        QCOMPARE(child(*duplicate, "mark")->property("text").toString(), QStringLiteral("In library"));
        QQuickItem* include = child(*duplicate, "include");
        QCOMPARE(include->property("accessibleName").toString(), QStringLiteral("Include ") + QString::fromStdString(libraryName));
        // Duplicates start unchecked but can be included by hand, which takes the count from 2 to
        // 3.
        click(*window, *include);
        QTRY_COMPARE(text(*window, "summaryText"), QStringLiteral("3 photos"));
        // Including the duplicate doesn't lift its dimming: the picture stays at 0.35 although the
        // file now counts.
        QCOMPARE(child(*duplicate, "picture")->opacity(), 0.35);

        // Also clears the duplicate's tick from above, so the count after "check all" shows that
        // command's own choice.
        click(*window, *findItem(*window, QStringLiteral("uncheckAll")));
        QTRY_COMPARE(text(*window, "importButton"), QStringLiteral("Import 0 Photos"));
        QVERIFY(!findItem(*window, QStringLiteral("importButton"))->isEnabled());
        click(*window, *findItem(*window, QStringLiteral("checkAll")));
        // Five files less the duplicate make 4, so the unreadable c.cr2 is counted again too.
        QTRY_COMPARE(text(*window, "summaryText"), QStringLiteral("4 photos"));  // the sidecar in, the duplicate out
        screenshot(*window, QStringLiteral("import-sheet"));

        // The setting is kept in the session object. Four files are still there to list, so the
        // day list stays and only the duplicate's cell goes.
        click(*window, *findItem(*window, QStringLiteral("hideDuplicates")));
        QTRY_VERIFY(logic->sessionObject()->hideDuplicates());
        QCOMPARE(logic->mainArea(), QStringLiteral("dayList"));
        QVERIFY(!findItem(*window, QString::fromStdString("cell_" + libraryName)));
    }

    // The only file is a duplicate, so hiding duplicates leaves nothing to list. A text with a
    // button to show them again must take the list's place, or the user would face an empty sheet.
    void allDuplicatesShowDuplicates() {
        const Bytes same = jpegBytes();
        SheetRig rig({.library = {.photos = 1, .fields = [&](int, CatalogPhoto& photo) {
                                      photo.fileSize = static_cast<std::int64_t>(same.size());
                                  }}});
        rig.addPhoto(rig.model->catalog().photos().front().filename, localNoon(2025, 3, 4), same);
        QQuickWindow* window = showSheet(rig);
        QVERIFY(window);
        click(*window, *findItem(*window, QStringLiteral("hideDuplicates")));
        QTRY_VERIFY(findItem(*window, QStringLiteral("allDuplicatesText"))->isVisible());
        QQuickItem* show = findItem(*window, QStringLiteral("showDuplicates"));
        QVERIFY(show->isVisible());
        click(*window, *show);
        QTRY_VERIFY(findItem(*window, QStringLiteral("dayList"))->isVisible());
        // Polled apart from the list's visibility, since the cells may be built after the list is
        // shown.
        QTRY_VERIFY(findItem(*window, QStringLiteral("cell_") + QString::fromStdString(rig.model->catalog().photos().front().filename)));
    }

    // A rig without files: the scan still ends, and the sheet goes to its empty view with import
    // disabled.
    void emptySource() {
        SheetRig rig;
        QQuickWindow* window = showSheet(rig);
        QVERIFY(window);
        // The message names the last part of the folder's path, not the whole path.
        QCOMPARE(text(*window, "emptyText"),
                 QStringLiteral("No photos found on ") + QString::fromStdString(rig.folder().filename().string()) + ".");
        QCOMPARE(text(*window, "summaryText"), QStringLiteral("0 photos"));
        QCOMPARE(text(*window, "importButton"), QStringLiteral("Import 0 Photos"));
        QVERIFY(!findItem(*window, QStringLiteral("importButton"))->isEnabled());
        screenshot(*window, QStringLiteral("import-sheet-empty"));
    }

    // Hosts the sheet inside another one and keeps an import running while Escape is pressed.
    // Neither sheet may close, and the import must still finish afterwards.
    void escapeWhileImportingDoesNothing() {
        SheetRig rig;
        rig.addPhoto("IMG_0001.JPG", localNoon(2025, 3, 3));
        rig.addPhoto("IMG_0002.JPG", localNoon(2025, 3, 3));
        // Must come before the import. The rig's metadata reader looks up a gate by file name and
        // blocks on it, so the second photo can't finish until the gate opens. The day list
        // appears with the gate closed, so the scan doesn't wait on it.
        auto held = rig.hold("IMG_0002.JPG");
        rig.model->setImportSource(ImportSource::files({rig.folder()}));
        QQuickWindow* window = rig.harness().show(
            QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/importsheet/SheetInSheet.qml")), QSize(1080, 720),
            rig.model.get());
        QVERIFY(window);
        QObject* hostSheet = findObject(*window->contentItem(), QStringLiteral("hostSheet"));
        QVERIFY(hostSheet);
        // The host has to be open before the inner sheet's logic is looked up and keys are sent.
        QTRY_VERIFY(hostSheet->property("opened").toBool());
        ImportSheetLogic* logic = logicOf(*window);
        QVERIFY(logic);
        QTRY_COMPARE(logic->mainArea(), QStringLiteral("dayList"));
        // Return starts the import without a click on the button.
        key(*window, Qt::Key_Return);
        QTRY_VERIFY(logic->importing());
        // While importing, Cancel is disabled and Stop is the way out.
        QVERIFY(!findItem(*window, QStringLiteral("cancelButton"))->isEnabled());
        QVERIFY(findItem(*window, QStringLiteral("progressBar"))->isVisible());
        QVERIFY(findItem(*window, QStringLiteral("stopButton"))->isVisible());
        // The kit bar: the done part (at most the first of two photos) in amber from the left.
        QQuickItem* bar = findItem(*window, QStringLiteral("progressBar"));
        QQuickItem* fill = qobject_cast<QQuickItem*>(findObject(*bar, QStringLiteral("progressFill")));
        QVERIFY(fill);
        // With the second of two files held, at most one is done, so the fill is at most half the
        // bar. The extra 1 allows for rounding: a bar 300 wide allows a fill of up to 151.
        QVERIFY(fill->width() <= bar->width() / 2 + 1);
        QCOMPARE(fill->property("color").value<QColor>(), QuorvelPalette::color("amber"));
        screenshot(*window, QStringLiteral("import-progress"));
        key(*window, Qt::Key_Escape);
        // There is no change to wait for when the key is ignored, so a fixed pause gives a wrong
        // close the time to show itself.
        QTest::qWait(50);
        QVERIFY(hostSheet->property("opened").toBool());
        QVERIFY(rig.model->importSource());
        // Opening the gate lets the import run to its end. The source is then cleared, which
        // closes the sheet, and both photos are in the catalog.
        held->open();
        QTRY_VERIFY(!rig.model->importSource());
        QCOMPARE(rig.model->catalog().photos().size(), std::size_t(2));
    }

    // A file that can't be imported must keep the sheet open on a report, and only Done closes it.
    void failedFilesStayListedUntilDone() {
        SheetRig rig;
        rig.addPhoto("IMG_0001.JPG", localNoon(2025, 3, 3));
        // Plain text under a .JPG name: the scan lists it by its name, but reading it as a picture
        // fails.
        rig.addText("IMG_0002.JPG", localNoon(2025, 3, 3));
        QQuickWindow* window = showSheet(rig);
        QVERIFY(window);
        ImportSheetLogic* logic = logicOf(*window);
        QTRY_COMPARE(logic->mainArea(), QStringLiteral("dayList"));
        // The text file's preview may have failed (unchecking it) or not: check both.
        click(*window, *findItem(*window, QStringLiteral("checkAll")));
        QTRY_COMPARE(text(*window, "importButton"), QStringLiteral("Import 2 Photos"));
        click(*window, *findItem(*window, QStringLiteral("importButton")));
        QTRY_COMPARE(logic->mainArea(), QStringLiteral("report"));
        QVERIFY(findItem(*window, QStringLiteral("reportView"))->isVisible());
        // One row for the text file; the good photo appears only in the title's count.
        QCOMPARE(findItem(*window, QStringLiteral("reportList"))->property("count").toInt(), 1);
        // Only the start of the title is compared, so the wording about the files left out can
        // change freely.
        QVERIFY(text(*window, "reportTitle").startsWith(QStringLiteral("Imported 1 photo")));
        QVERIFY(findItem(*window, QStringLiteral("doneButton"))->isVisible());
        QVERIFY(!findItem(*window, QStringLiteral("importButton"))->isVisible());
        QVERIFY(rig.model->importSource());  // the sheet stays open
        screenshot(*window, QStringLiteral("import-sheet-report"));
        click(*window, *findItem(*window, QStringLiteral("doneButton")));
        QTRY_VERIFY(!rig.model->importSource());
    }

    // The sheet suggests a name from the dates of the photos. Once the user has edited it,
    // changing the ticks must not overwrite it, not even when the user has emptied the field.
    void typedNameSurvivesTicking() {
        SheetRig rig;
        rig.addPhoto("a.jpg", localNoon(2025, 3, 3));
        rig.addPhoto("b.jpg", localNoon(2025, 3, 7));
        QQuickWindow* window = showSheet(rig);
        QVERIFY(window);
        ImportSheetLogic* logic = logicOf(*window);
        QQuickItem* name = findItem(*window, QStringLiteral("projectName"));
        QVERIFY(name);
        // The suggestion spans the first and last day, the 3rd and the 7th, joined by an en dash.
        // The day and month order relies on the locale set in main.
        QCOMPARE(name->property("text").toString(), QString::fromUtf8("3\u20137 Mar 2025"));
        click(*window, *name);
        // Selects the suggestion so that typing replaces it instead of adding to it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(*window, QStringLiteral("Coast"));
        QTRY_COMPARE(logic->projectName(), QStringLiteral("Coast"));
        QVERIFY(logic->userEditedName());
        // Unticks the photo of the 7th. Only the 3rd is left, so a name still taken from the dates
        // would change here.
        click(*window, *child(*findItem(*window, QStringLiteral("cell_b.jpg")), "include"));
        QTRY_COMPARE(text(*window, "summaryText"), QStringLiteral("1 photo"));
        QCOMPARE(name->property("text").toString(), QStringLiteral("Coast"));
        // Deleted: stays empty as ticking goes on.
        click(*window, *name);
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_COMPARE(logic->projectName(), QString());
        // Ticks the same photo again. The dates change once more, and the empty name must not be
        // filled in.
        click(*window, *child(*findItem(*window, QStringLiteral("cell_b.jpg")), "include"));
        QTRY_COMPARE(text(*window, "summaryText"), QStringLiteral("2 photos"));
        QCOMPARE(name->property("text").toString(), QString());
    }

    // Switches the destination to an existing album and back. What was typed for the new album has
    // to survive while its fields are hidden.
    void albumThenNewAlbumBringsTheFieldsBack() {
        SheetRig rig;
        rig.addPhoto("a.jpg", localNoon(2025, 3, 3));
        // Created before the sheet is shown, so the album is there when the destinations are
        // listed.
        rig.model->catalog().createCollection("Coast", {}, std::string("Warm light"));
        QQuickWindow* window = showSheet(rig);
        QVERIFY(window);
        ImportSheetLogic* logic = logicOf(*window);
        click(*window, *findItem(*window, QStringLiteral("projectName")));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        typeText(*window, QStringLiteral("Lisbon"));
        click(*window, *findItem(*window, QStringLiteral("notes")));
        typeText(*window, QStringLiteral("Tiles"));
        QTRY_COMPARE(logic->notes(), QStringLiteral("Tiles"));
        QQuickItem* destination = findItem(*window, QStringLiteral("destination"));
        // Emits the chooser's signal directly, which avoids opening its popup. Index 1 is the
        // existing album and index 0 the new one. The call returns false when the item has no such
        // signal, and QVERIFY catches that.
        QVERIFY(QMetaObject::invokeMethod(destination, "activated", Q_ARG(int, 1)));
        QTRY_VERIFY(findItem(*window, QStringLiteral("albumName"))->isVisible());
        // These two come from the stored album, not from the text typed above.
        QCOMPARE(text(*window, "albumName"), QStringLiteral("Coast"));
        QCOMPARE(text(*window, "albumDescription"), QStringLiteral("Warm light"));
        QVERIFY(!findItem(*window, QStringLiteral("projectName"))->isVisible());
        QVERIFY(QMetaObject::invokeMethod(destination, "activated", Q_ARG(int, 0)));
        QTRY_VERIFY(findItem(*window, QStringLiteral("projectName"))->isVisible());
        QCOMPARE(text(*window, "projectName"), QStringLiteral("Lisbon"));
        QCOMPARE(text(*window, "notes"), QStringLiteral("Tiles"));
    }

    // With automatic looks on, the film chooser is disabled and dimmed. Switching them off enables
    // it, and the chosen film then goes straight onto each imported photo.
    void chosenFilmWithoutAutomaticLooks() {
        SheetRig rig;
        rig.addPhoto("IMG_0001.JPG", localNoon(2025, 3, 3));
        rig.addPhoto("IMG_0002.JPG", localNoon(2025, 3, 3));
        QQuickWindow* window = showSheet(rig);
        QVERIFY(window);
        QQuickItem* chooser = findItem(*window, QStringLiteral("lookChooser"));
        QVERIFY(chooser && !chooser->isEnabled());
        QCOMPARE(chooser->opacity(), 0.35);
        QQuickItem* tile = findItem(*window, QStringLiteral("tile_Street Chrome"));
        QVERIFY(tile);
        QVERIFY(findItem(*window, QStringLiteral("tile_Natural"))->property("selected").toBool());
        QQuickItem* automatic = findItem(*window, QStringLiteral("automaticLooks"));
        // Clicks land at window coordinates, so an item scrolled out of view has to be brought in
        // first.
        scrollIntoView(*automatic);
        click(*window, *automatic);
        QTRY_VERIFY(chooser->isEnabled());
        QTRY_COMPARE(chooser->opacity(), 1.0);
        QVERIFY(!findItem(*window, QStringLiteral("automaticText"))->isVisible());
        scrollIntoView(*tile);
        click(*window, *tile);
        QTRY_VERIFY(findItem(*window, QStringLiteral("tile_Street Chrome"))->property("selected").toBool());
        screenshot(*window, QStringLiteral("import-options"));
        ImportSheetLogic* logic = logicOf(*window);
        // Starts the import through the logic itself; the button and the Return key are covered by
        // other tests.
        logic->startImport();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->importSource(), 20000);
        const auto& photos = rig.model->catalog().photos();
        QCOMPARE(photos.size(), std::size_t(2));
        for (const CatalogPhoto& photo : photos) {
            QCOMPARE(photo.recipe.look, PhotoLook::streetChrome);
            // Every imported photo gets the chosen film at strength 0.8, not only the first.
            QCOMPARE(photo.recipe.strength, 0.8);
        }
        // The rig records each trip handed to the smart import. With automatic looks off there
        // must be none.
        QVERIFY(rig.enqueued.empty());
    }

    // Counts preview loads that start and stop in a folder far larger than the view. The loads
    // must follow the visible rows, both at first and after a jump to the end.
    void fiveThousandFilesLoadPreviewsNearTheView() {
        SheetRig rig;
        for (int i = 0; i < 5000; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            // Empty files are enough and quick to write, since the seam below takes the place of
            // the preview loader.
            rig.addPhoto(name, localNoon(2025, 3, 3), Bytes());
        }
        std::atomic<int> requests{0};
        std::atomic<int> stops{0};
        // Each stop callback must stay alive to be called, as destroying it unregisters it. They
        // are held by pointer because a stop_callback can be neither copied nor moved.
        std::vector<std::unique_ptr<std::stop_callback<std::function<void()>>>> watches;
        // Counts the request and never calls the handler, so a load stays pending until its cell
        // stops it. Requests minus stops is therefore the number of loads still running.
        ImportSheetLogic::seams().thumbnail = [&](ImportSession&, const ImportCandidate&, std::stop_token stop,
                                                  ImportSession::ThumbnailHandler) {
            ++requests;
            watches.push_back(std::make_unique<std::stop_callback<std::function<void()>>>(
                stop, std::function<void()>([&] { ++stops; })));
        };
        QQuickWindow* window = showSheet(rig);
        QVERIFY(window);
        QQuickItem* list = findItem(*window, QStringLiteral("dayList"));
        QVERIFY(list && list->isVisible());
        const int columns = candidateColumns(list->width());
        // A row takes 134 pixels. A list 600 high gives 600 / 134 = 4.48, rounded up to 5, so a
        // partly visible row counts as well.
        const int visibleRows = static_cast<int>(std::ceil(list->height() / (118.0 + 16.0)));
        const int first = requests.load();
        QVERIFY2(first > 0, "the cells in view ask for their previews");
        // Two rows beyond the visible ones are allowed. With 5 rows of 6 columns that is at most
        // 42 requests for 5,000 files.
        QVERIFY2(first <= (visibleRows + 2) * columns, qPrintable(QString::number(first)));
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTest::qWait(100);
        QVERIFY(requests.load() > first);
        // After the jump none of the first cells is in view, so at least as many loads must have
        // stopped as were first started.
        QVERIFY2(stops.load() >= first, "the cells that left stopped their loads");
        // The same limit again, now for the loads still running: scrolling must not pile them up.
        QVERIFY(requests.load() - stops.load() <= (visibleRows + 2) * columns);
        // The seam refers to this test's local variables, so it is removed before they go out of
        // scope. The source is cleared next, while the counters are still there for any late stop
        // to use.
        ImportSheetLogic::seams().thumbnail = nullptr;
        rig.model->setImportSource(std::nullopt);
    }
};

}  // namespace quorvel::testing

// The temporary home comes first, so that nothing read or written at start-up touches the user's
// own files. Both the program's text locale and Qt's default are fixed to en_GB, because the tests
// compare formatted dates and counts. The exit code is the number of failed tests.
int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    quorvel::setTextLocale("en_GB");
    QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
    quorvel::testing::ImportSheetSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "ImportSheetSmoke.moc"
