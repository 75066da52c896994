// The grid's cells on a fixture library whose photos cover the marks (pick, reject, missing
// original, RAW and edit chips, warnings, a virtual copy, a colour label, ratings), with the real
// model, catalog and thumbnails: clicks with their modifiers, the double click, the hover
// buttons, the dots, one row updated after a rating, a photo removed under the pointer, and the
// `grid-cells` screenshot.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/PhotoLook.hpp"
#include "views/library/GridCellModel.hpp"
#include "views/library/LibraryGrid.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)

namespace quorvel::testing {

namespace {

const QUrl kDetail(QStringLiteral("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml"));

// Fixture photos by index.
enum Photo {
    kPlain = 0,
    kPickedRAW = 1,     // picked, rated 3, bayer RAW
    kRejected = 2,
    kEditedRed = 3,     // edited, red label
    kBlinkBlur = 4,     // eyes 0.1, sharpness 5
    kCopy = 5,          // virtual copy "Copy 2", ProRAW, edited
    kMissing = 6,       // original missing
    kRatedThree = 7,
    kCount = 16,
};

void fields(int index, CatalogPhoto& photo) {
    switch (index) {
        case kPickedRAW:
            photo.flag = PhotoFlag::pick;
            photo.rating = 3;
            photo.format = CaptureFormat::bayerRAW;
            break;
        case kRejected: photo.flag = PhotoFlag::reject; break;
        case kEditedRed:
            photo.recipe.exposure = 0.5;
            photo.colorLabel = ColorLabel::red;
            break;
        case kBlinkBlur: photo.cullingScore = PhotoCullingScore{.eyesOpen = 0.1, .sharpness = 5}; break;
        case kCopy:
            photo.copyName = "Copy 2";
            photo.format = CaptureFormat::proRAW;
            photo.recipe.exposure = -0.3;
            break;
        case kRatedThree: photo.rating = 3; break;
        default: break;
    }
}

struct Rig {
    mutable ViewHarness harness{{.photos = kCount,
                         .fields = fields,
                         .thumbnails = true,
                         .originalMissing = [](int index) { return index == kMissing; }}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    QQuickWindow* window = nullptr;

    Rig() {
        model->launch();
        model->gridState()->setShowRejected(true);
        window = harness.show(kDetail, QSize(1100, 760), model.get());
    }
    QQuickItem* grid() const { return findItem(*window, QStringLiteral("grid")); }
    LibraryGrid* logic() const {
        QQuickItem* area = findItem(*window, QStringLiteral("photoGrid"));
        return area ? area->property("logic").value<LibraryGrid*>() : nullptr;
    }
    Uuid id(int photo) const { return harness.fixture().photos().at(static_cast<std::size_t>(photo)).id; }
    CatalogPhoto record(int photo) const { return model->catalog().photo(id(photo)).value(); }
    QQuickItem* cell(int photo) const {
        const int row = logic()->visiblePhotos()->rowOf(id(photo));
        QQuickItem* found = nullptr;
        QMetaObject::invokeMethod(grid(), "itemAtIndex", Q_RETURN_ARG(QQuickItem*, found), Q_ARG(int, row));
        return found;
    }
    QQuickItem* part(int photo, const char* name) const {
        QQuickItem* c = cell(photo);
        return c ? qobject_cast<QQuickItem*>(findObject(*c, QString::fromLatin1(name))) : nullptr;
    }
    // A loader's item, or null while it is not loaded.
    QQuickItem* loaded(int photo, const char* loader) const {
        QQuickItem* l = part(photo, loader);
        return l ? l->property("item").value<QQuickItem*>() : nullptr;
    }
    QPoint centre(QQuickItem& item) const {
        return item.mapToScene(QPointF(item.width() / 2, item.height() / 2)).toPoint();
    }
    void hover(int photo) const {
        QQuickItem* c = cell(photo);
        QTest::mouseMove(window, centre(*c) + QPoint(1, 0));
        QTest::mouseMove(window, centre(*c));
    }
    void away() const { QTest::mouseMove(window, QPoint(2, window->height() - 2)); }
    std::unordered_set<Uuid> selection() const { return model->selection(); }
    std::unordered_set<Uuid> ids(std::initializer_list<int> photos) const {
        std::unordered_set<Uuid> out;
        for (int p : photos) out.insert(id(p));
        return out;
    }
    void selectOnly(std::initializer_list<int> photos) const {
        model->select(id(*photos.begin()));
        for (const int* p = photos.begin() + 1; p != photos.end(); ++p) model->select(id(*p), false, true);
    }
};

}  // namespace

class GridCellSmoke : public QObject {
    Q_OBJECT

private slots:
    void init() {
        rig = std::make_unique<Rig>();
        QVERIFY(rig->window);
        QVERIFY(rig->grid());
        QTRY_VERIFY(rig->cell(kCount - 1));
    }
    void cleanup() { rig.reset(); }

    void clicksAndDoubleClick() {
        Rig& r = *rig;
        click(*r.window, *r.cell(kPlain));
        QCOMPARE(r.selection(), r.ids({kPlain}));
        QCOMPARE(r.model->activeID(), r.id(kPlain));
        // Shift extends from the active photo to the clicked one, in visible order.
        const int from = r.logic()->visiblePhotos()->rowOf(r.id(kPlain));
        const int to = r.logic()->visiblePhotos()->rowOf(r.id(kBlinkBlur));
        click(*r.window, *r.cell(kBlinkBlur), Qt::ShiftModifier);
        QCOMPARE(static_cast<int>(r.selection().size()), std::abs(to - from) + 1);
        QVERIFY(r.selection().contains(r.id(kBlinkBlur)));
        // Ctrl on a selected photo removes it; Alt and Meta are ignored.
        click(*r.window, *r.cell(kBlinkBlur), Qt::ControlModifier);
        QVERIFY(!r.selection().contains(r.id(kBlinkBlur)));
        click(*r.window, *r.cell(kRatedThree), Qt::AltModifier | Qt::MetaModifier);
        QCOMPARE(r.selection(), r.ids({kRatedThree}));
        QCOMPARE(r.model->workspace(), Workspace::library);

        QTest::mouseDClick(r.window, Qt::LeftButton, Qt::NoModifier, r.centre(*r.cell(kEditedRed)));
        QCOMPARE(r.model->workspace(), Workspace::edit);
        QCOMPARE(r.model->activeID(), r.id(kEditedRed));
        QCOMPARE(r.selection(), r.ids({kEditedRed}));
    }

    void marksShowOnlyWhereTheyApply() {
        Rig& r = *rig;
        QVERIFY(!r.loaded(kPlain, "marks"));
        QVERIFY(r.loaded(kPickedRAW, "marks"));
        QVERIFY(r.part(kPickedRAW, "badge:pick"));
        QVERIFY(r.part(kPickedRAW, "chipRAW")->isVisible());
        QVERIFY(!r.part(kPickedRAW, "chipSlider")->isVisible());
        QVERIFY(r.part(kRejected, "badge:reject"));
        QCOMPARE(r.part(kRejected, "cellPrint")->opacity(), 0.38);
        QVERIFY(!r.loaded(kRejected, "editChip"));
        QVERIFY(r.part(kEditedRed, "chipSlider")->isVisible());
        QVERIFY(r.part(kEditedRed, "labelDot")->isVisible());
        QVERIFY(!r.part(kPlain, "labelDot")->isVisible());
        QVERIFY(r.part(kBlinkBlur, "warning:Blink") && r.part(kBlinkBlur, "warning:Blur"));
        QVERIFY(r.part(kMissing, "badge:missing"));
        QVERIFY(r.loaded(kCopy, "copyName"));
        QVERIFY(!r.loaded(kPlain, "copyName"));
        QCOMPARE(r.part(kCopy, "lookName")->property("text").toString(),
                 QString::fromStdString(std::string(displayName(r.record(kCopy).recipe.look))));
        // An unrated photo shows its dots only under the pointer; no hover controls without it.
        QVERIFY(r.loaded(kRatedThree, "dots"));
        QVERIFY(!r.loaded(kPlain, "dots"));
        QVERIFY(!r.loaded(kPlain, "hoverControls"));
        r.hover(kPlain);
        QTRY_VERIFY(r.loaded(kPlain, "dots"));
        QVERIFY(r.loaded(kPlain, "hoverControls"));
        r.away();
        QTRY_VERIFY(!r.loaded(kPlain, "dots"));

        // Outlines: 2 for the active photo, 1.25 for one only selected.
        r.selectOnly({kPlain, kRejected});
        r.model->setActiveID(r.id(kPlain));
        QTRY_COMPARE(r.part(kPlain, "cellOutline")->property("border").value<QObject*>()->property("width").toDouble(), 2.0);
        QCOMPARE(r.part(kRejected, "cellOutline")->property("border").value<QObject*>()->property("width").toDouble(), 1.25);
        QVERIFY(!r.part(kEditedRed, "cellOutline")->isVisible());
    }

    void hoverButtonsActOnThisPhotoFirst() {
        Rig& r = *rig;
        // Five others selected; the pick button of an unselected cell picks it alone.
        r.selectOnly({kRejected, kEditedRed, kBlinkBlur, kCopy, kRatedThree});
        r.hover(kPlain);
        QTRY_VERIFY(r.part(kPlain, "pickButton"));
        click(*r.window, *r.part(kPlain, "pickButton"));
        QCOMPARE(r.selection(), r.ids({kPlain}));
        QCOMPARE(r.record(kPlain).flag, PhotoFlag::pick);
        QCOMPARE(r.record(kEditedRed).flag, PhotoFlag::none);
        QCOMPARE(r.record(kRejected).flag, PhotoFlag::reject);
        // Its own flag decides: picked, so the button clears it.
        click(*r.window, *r.part(kPlain, "pickButton"));
        QCOMPARE(r.record(kPlain).flag, PhotoFlag::none);

        // Reject within a selection applies to all of it, and the cell's own click did not
        // collapse the selection.
        r.selectOnly({kPlain, kRatedThree});
        click(*r.window, *r.part(kPlain, "rejectButton"));
        QCOMPARE(r.selection(), r.ids({kPlain, kRatedThree}));
        QCOMPARE(r.record(kPlain).flag, PhotoFlag::reject);
        QCOMPARE(r.record(kRatedThree).flag, PhotoFlag::reject);
    }

    void dotsRate() {
        Rig& r = *rig;
        // The third dot of a photo rated 3 clears it.
        r.hover(kRatedThree);
        QTRY_VERIFY(r.part(kRatedThree, "dot3"));
        click(*r.window, *r.part(kRatedThree, "dot3"));
        QCOMPARE(r.record(kRatedThree).rating, 0);
        QCOMPARE(r.selection(), r.ids({kRatedThree}));

        // A dot of a cell within a selection rates all of it.
        r.selectOnly({kPlain, kRejected, kRatedThree});
        r.hover(kPlain);
        QTRY_VERIFY(r.part(kPlain, "dot5"));
        click(*r.window, *r.part(kPlain, "dot5"));
        QCOMPARE(r.selection(), r.ids({kPlain, kRejected, kRatedThree}));
        for (int p : {kPlain, kRejected, kRatedThree}) QCOMPARE(r.record(p).rating, 5);
    }

    void aRatingUpdatesOneRow() {
        Rig& r = *rig;
        GridCellModel& cells = *r.logic()->cells();
        QSignalSpy resets(&cells, &QAbstractItemModel::modelReset);
        std::vector<QQuickItem*> before;
        for (int p = 0; p < kCount; ++p) before.push_back(r.cell(p));
        const auto reads = cells.recordReads();

        r.selectOnly({kPlain});
        r.model->setRating(2);
        QTRY_VERIFY(r.loaded(kPlain, "dots"));
        QCOMPARE(r.loaded(kPlain, "dots")->property("rating").toInt(), 2);
        QCOMPARE(cells.recordReads(), reads + 1);
        QCOMPARE(resets.size(), 0);
        for (int p = 0; p < kCount; ++p) QCOMPARE(r.cell(p), before[static_cast<std::size_t>(p)]);

        // The missing badge follows the missing originals, cell by cell.
        r.model->catalog().setMissingIDs({r.id(kPlain)});
        QTRY_VERIFY(r.part(kPlain, "badge:missing"));
        QTRY_VERIFY(!r.part(kMissing, "badge:missing"));
    }

    void photoRemovedUnderThePointer() {
        Rig& r = *rig;
        r.hover(kPlain);
        QTRY_VERIFY(r.part(kPlain, "pickButton"));
        QPointer<QQuickItem> button = r.part(kPlain, "pickButton");
        const QPoint at = r.centre(*button);
        const QString text = r.id(kPlain).text().c_str();
        r.model->catalog().removePhotos({r.id(kPlain)}, false);
        QTRY_COMPARE(r.logic()->visiblePhotos()->rowOf(r.id(kPlain)), -1);
        // Nothing to drag, nothing to rate; a click where the button was reaches another cell or nothing.
        QCOMPARE(r.logic()->dragPayload(text, true), QString());
        r.logic()->togglePick(text);
        r.logic()->rate(text, 4);
        QTest::mouseClick(r.window, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!r.model->catalog().photo(r.id(kPlain)));
    }

    void screenshotGridCells() {
        Rig& r = *rig;
        r.selectOnly({kPickedRAW, kEditedRed});
        r.model->setActiveID(r.id(kEditedRed));
        r.hover(kBlinkBlur);
        QTRY_VERIFY(r.part(kBlinkBlur, "pickButton"));
        QTest::qWait(200);
        screenshot(*r.window, QStringLiteral("grid-cells"));
    }

private:
    std::unique_ptr<Rig> rig;
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::GridCellSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "GridCellSmoke.moc"
