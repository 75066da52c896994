// The visible-photos list model on a 20-photo library: which signals each kind of change
// sends, with Qt's model tester attached throughout.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "AppModelFakes.hpp"
#include "appmodel/VisiblePhotosModel.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel::testing {

namespace {

// Every structural signal of the list model, in order.
struct Recorder {
    // Rows are copied out as plain numbers because a QModelIndex is only good while the signal is
    // being handled. The defaulted equality lets a test compare a whole recorded sequence with a
    // literal one.
    struct DataChange {
        int top;
        int bottom;
        QList<int> roles;
        bool operator==(const DataChange&) const = default;
    };
    std::vector<DataChange> data;
    std::vector<std::pair<int, int>> removed;
    std::vector<std::pair<int, int>> inserted;
    int layouts = 0;
    int resets = 0;

    // The lambdas capture the address of this recorder, so it must stay at one address for as long
    // as the model can send signals. Fixture therefore reaches it through a pointer and empties it
    // in place, and never moves it.
    explicit Recorder(VisiblePhotosModel& model) {
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& a, const QModelIndex& b, const QList<int>& roles) {
                             data.push_back({a.row(), b.row(), roles});
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved,
                         [this](const QModelIndex&, int first, int last) { removed.emplace_back(first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
        QObject::connect(&model, &QAbstractItemModel::layoutChanged, [this] { ++layouts; });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { ++resets; });
    }
    // Assigns an unconnected, empty recorder over this one. The connections belong to the model
    // and still point at this address, so recording goes on from zero. Going through the public
    // constructor here would connect a second, short-lived recorder.
    void clear() { *this = Recorder(); }
    // True once rows were removed, inserted, rearranged or reset. Data changes do not count, so a
    // test can require that a change stayed within its rows.
    bool structural() const { return !removed.empty() || !inserted.empty() || layouts || resets; }

private:
    Recorder() = default;
};

// Members are destroyed in reverse order: recorder, tester and list go first, while the harness
// and the model that the list was built on are still there. A new member that uses the list
// belongs below it.
struct Fixture {
    ModelHarness h;
    AppModel* model = nullptr;
    std::vector<Uuid> ids;  // in capture order
    std::unique_ptr<VisiblePhotosModel> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<Recorder> recorder;

    // The photos go in before the list, tester and recorder exist, so a test starts with 20 rows
    // and an empty record. Photo i is captured on March 1 + i, which makes ids[i] row i under
    // capture date order; the literal row numbers in the tests rest on that.
    Fixture() {
        h.useLibraryFolder();
        model = &h.make();
        model->launch();
        std::vector<CatalogPhoto> photos;
        for (int i = 0; i < 20; ++i) {
            CatalogPhoto p = TestCatalog::photo("IMG_" + std::to_string(100 + i) + ".dng");
            p.captureDate = day(2025, 3, 1 + i);
            photos.push_back(p);
            ids.push_back(p.id);
        }
        model->catalog().addPhotos(photos, Uuid::random(), false);
        list = std::make_unique<VisiblePhotosModel>(*model);
        // In QtTest mode a broken model contract, such as an insertion whose begin and end do not
        // agree, is reported as a failure of the running test.
        tester = std::make_unique<QAbstractItemModelTester>(list.get(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        recorder = std::make_unique<Recorder>(*list);
    }
    // Gives the first matching row. An id that is not in the list gives the row count, not -1.
    int row(const Uuid& id) const {
        const auto rows = list->ids();
        return int(std::find(rows.begin(), rows.end(), id) - rows.begin());
    }
    // Compares the rows the list has built up through its incremental signals with the order the
    // app model reports now, so a lost or misplaced row shows even when the signals looked right.
    bool rowsMatchVisibleList() const { return list->ids() == model->visibleIDs().ids; }
};

using Roles = QList<int>;

}  // namespace

// Qt Test runs each private slot as one test. Each builds its own Fixture, so no test depends on
// what another left behind.
class VisiblePhotosModelTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAndRoles() {
        Fixture f;
        QCOMPARE(f.list->rowCount(), 20);
        QVERIFY(f.rowsMatchVisibleList());
        const QModelIndex first = f.list->index(0);
        QCOMPARE(f.list->data(first, VisiblePhotosModel::IdRole).toString(), QString::fromStdString(f.ids[0].text()));
        QCOMPARE(f.list->roleNames().value(VisiblePhotosModel::VersionRole), QByteArray("version"));
    }

    void ratingChangeUnderCaptureDateSortIsOneDataChange() {
        Fixture f;
        // The rating plays no part in capture date order, so photo 7 stays at row 7 and only its
        // version role is announced.
        f.model->catalog().setRating({f.ids[7]}, 4);
        QVERIFY(!f.recorder->structural());
        QCOMPARE(f.recorder->data.size(), std::size_t(1));
        QCOMPARE(f.recorder->data[0], (Recorder::DataChange{7, 7, Roles{VisiblePhotosModel::VersionRole}}));
    }

    void ratingChangeUnderRatingSortMovesTheRow() {
        Fixture f;
        f.model->setSort(LibrarySort::rating);
        QCOMPARE(f.recorder->resets, 1);  // a new sort key resets
        f.recorder->clear();
        // The other photos are unrated, so a rating of 5 must take photo 3 out of row 3. The move
        // has to arrive as a layout change; a removal and an insertion would make a view drop the
        // row and build it again.
        f.model->catalog().setRating({f.ids[3]}, 5);
        QCOMPARE(f.recorder->layouts, 1);
        QCOMPARE(f.recorder->resets, 0);
        QVERIFY(f.recorder->removed.empty() && f.recorder->inserted.empty());
        QVERIFY(f.rowsMatchVisibleList());
        QVERIFY(f.row(f.ids[3]) != 3);
    }

    void rejectsLeaveAndComeBackAsRows() {
        Fixture f;
        f.model->catalog().setFlag({f.ids[5]}, PhotoFlag::reject);
        QCOMPARE(f.recorder->removed, (std::vector<std::pair<int, int>>{{5, 5}}));
        QVERIFY(f.recorder->inserted.empty() && !f.recorder->layouts && !f.recorder->resets);
        // With photo 5 already hidden, photo 9 sits at row 8 here. That removal is cleared from
        // the record before the rejects are shown again.
        f.model->catalog().setFlag({f.ids[9]}, PhotoFlag::reject);
        f.recorder->clear();
        f.model->gridState()->setShowRejected(true);
        // The insertions come in ascending order, with rows counted as they stand at that moment:
        // photo 5 returns at row 5, which pushes photo 10 to row 9, and photo 9 then goes in ahead
        // of it. Rows 6 to 8 never left, so the two cannot be joined into one range.
        QCOMPARE(f.recorder->inserted, (std::vector<std::pair<int, int>>{{5, 5}, {9, 9}}));
        QVERIFY(f.recorder->removed.empty() && !f.recorder->layouts && !f.recorder->resets);
        QVERIFY(f.rowsMatchVisibleList());
    }

    void selectionChangeTouchesOnlyTheTwoRows() {
        Fixture f;
        f.model->setSelection({f.ids[2]});
        f.recorder->clear();
        f.model->setSelection({f.ids[12]});
        const Roles selected{VisiblePhotosModel::SelectedRole};
        // Two single-row ranges, the row that lost the selection and the one that gained it. One
        // range from 2 to 12 would also refresh the nine rows between.
        QCOMPARE(f.recorder->data, (std::vector<Recorder::DataChange>{{2, 2, selected}, {12, 12, selected}}));
        QVERIFY(!f.recorder->structural());
        QCOMPARE(f.list->data(f.list->index(12), VisiblePhotosModel::SelectedRole).toBool(), true);
    }

    void recipeChangeLeavesASmartCollectionSilently() {
        Fixture f;
        LibraryFilter unedited;
        unedited.uneditedOnly = true;
        const auto smart = f.model->catalog().createSmartCollection("Unedited", unedited);
        QVERIFY(smart);
        f.model->setSource(LibrarySource::smartCollection(smart->id));
        // The active photo is deliberately not the one edited below, so the edit concerns only
        // membership of the collection.
        f.model->setActiveID(f.ids[0]);
        f.recorder->clear();
        QSignalSpy changed(f.model, &AppModel::changed);
        QSignalSpy visible(f.model, &AppModel::visibleCountChanged);
        // The edit makes photo 4 fail the unedited filter. The list must drop its row and the
        // count must be announced once, yet the general changed signal stays quiet.
        f.model->catalog().setRecipes({{f.ids[4], TestCatalog::editedRecipe()}});
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.recorder->removed, (std::vector<std::pair<int, int>>{{4, 4}}));
        QCOMPARE(visible.count(), 1);
        QVERIFY(f.rowsMatchVisibleList());
    }

    void removedActivePhotoLeavesNoStaleRow() {
        Fixture f;
        f.model->setActiveID(f.ids[19]);
        QVERIFY(f.model->hasActivePhoto());
        // A plain index, not a persistent one: after the removal it still says row 19, now one
        // past the end. Reading data through it must give an invalid value.
        const QModelIndex last = f.list->index(19);
        f.model->catalog().removePhotos({f.ids[19]}, false);
        // The last photo gone, the one before it is active.
        QVERIFY(f.model->activeID() == f.ids[18]);
        QCOMPARE(f.recorder->removed, (std::vector<std::pair<int, int>>{{19, 19}}));
        QVERIFY(!f.list->data(last, VisiblePhotosModel::IdRole).isValid());
        QCOMPARE(f.list->rowCount(), 19);
    }

    void thumbnailWriteRaisesTheVersion() {
        Fixture f;
        const auto before = f.list->data(f.list->index(6), VisiblePhotosModel::VersionRole).toULongLong();
        f.model->catalog().bumpThumbnailVersions({f.ids[6]});
        QCOMPARE(f.recorder->data.size(), std::size_t(1));
        QCOMPARE(f.recorder->data[0], (Recorder::DataChange{6, 6, Roles{VisiblePhotosModel::VersionRole}}));
        QVERIFY(f.list->data(f.list->index(6), VisiblePhotosModel::VersionRole).toULongLong() != before);
    }

    void aCollectionLeavingItsOwnOrderIsOneLayoutChange() {
        Fixture f;
        // The collection's own order is the reverse of capture order.
        const auto collection = f.model->catalog().createCollection(
            "Reversed", {f.ids[4], f.ids[3], f.ids[2], f.ids[1]}, std::nullopt);
        QVERIFY(collection);
        f.model->setSource(LibrarySource::collection(collection->id));
        QCOMPARE(f.list->ids(), (std::vector<Uuid>{f.ids[4], f.ids[3], f.ids[2], f.ids[1]}));
        // A persistent index has to be carried along by the model when rows are rearranged. It
        // starts at row 0 and must follow photo 4 to row 3, or a view would lose its place.
        const QPersistentModelIndex held(f.list->index(0));  // photo 4
        f.recorder->clear();
        // A filter that hides nothing still leaves the collection's own order for capture order.
        LibraryFilter unrated;
        unrated.unratedOnly = true;  // every photo is unrated
        f.model->setFilter(unrated);
        QCOMPARE(f.recorder->layouts, 1);
        QVERIFY(!f.recorder->resets && f.recorder->removed.empty() && f.recorder->inserted.empty());
        QCOMPARE(f.list->ids(), (std::vector<Uuid>{f.ids[1], f.ids[2], f.ids[3], f.ids[4]}));
        QCOMPARE(held.row(), 3);
    }

    void repeatedIdsMatchByOccurrence() {
        Fixture f;
        const auto collection = f.model->catalog().createCollection(
            "Twice", {f.ids[0], f.ids[1], f.ids[0], f.ids[2]}, std::nullopt);
        QVERIFY(collection);
        f.model->setSource(LibrarySource::collection(collection->id));
        QCOMPARE(f.list->rowCount(), 4);
        QVERIFY(f.rowsMatchVisibleList());
        f.recorder->clear();
        // Photo 1 leaves the collection: only its row goes, and both rows of photo 0 stay.
        f.model->catalog().removePhotosFromCollection({f.ids[1]}, collection->id);
        QVERIFY(f.rowsMatchVisibleList());
        QCOMPARE(f.recorder->removed, (std::vector<std::pair<int, int>>{{1, 1}}));
        QVERIFY(f.recorder->inserted.empty() && !f.recorder->resets && !f.recorder->layouts);
    }
};

}  // namespace quorvel::testing

// This main creates a QCoreApplication, so no display is needed. The moc file has to be included
// here because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(quorvel::testing::VisiblePhotosModelTest)
#include "VisiblePhotosModelTest.moc"
