// AppModel's selection, activation and targets, the source change and the derived counts, on
// a real catalog of eight photos in capture order.
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AppModelFakes.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel::testing {

namespace {

using Positions = std::set<int>;

// Gives each test its own model and translates between photo IDs and positions 0 to count - 1, so
// that expected results can be written as plain integers. The ids are taken once at launch and not
// refreshed: after a filter, a source change or a removal, position 5 still means the photo that
// was sixth at launch. The model pointer is borrowed from h, which owns the model.
struct Library {
    ModelHarness h;
    AppModel* model = nullptr;
    std::vector<Uuid> ids;  // in visible order

    // The pointer is read after launchWithPhotos has returned, so it is the model the harness
    // holds from then on. A count of 0 gives an empty list, for which set() accepts no position at
    // all.
    explicit Library(int count = 8) {
        ids = h.launchWithPhotos(count);
        model = h.model.get();
    }
    // Positions are used as indexes without a check, so they must lie within ids. The -1 that
    // stands for "none" elsewhere must not be passed in: as a size_t it would index far outside
    // the vector.
    PhotoIDSet set(const Positions& positions) const {
        PhotoIDSet out;
        for (int p : positions) out.insert(ids[std::size_t(p)]);
        return out;
    }
    // Walks ids instead of the selection, so an ID that was not among the launch photos drops out
    // silently. A selection holding only such an ID would compare equal to an empty one.
    Positions positions(const PhotoIDSet& selection) const {
        Positions out;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (selection.contains(ids[i])) out.insert(int(i));
        return out;
    }
    // Unlike the overload for sets, this one keeps the order of the list and shows an unknown ID
    // as -1, so comparing targets checks their order too.
    std::vector<int> positions(const std::vector<Uuid>& list) const {
        std::vector<int> out;
        for (const Uuid& id : list) {
            const auto it = std::find(ids.begin(), ids.end(), id);
            out.push_back(it == ids.end() ? -1 : int(it - ids.begin()));
        }
        return out;
    }
    // Returns -1 both when no photo is active and when the active ID is not among the launch
    // photos. Tests that must tell the two apart ask activeID() directly.
    int active() const {
        if (!model->activeID()) return -1;
        return positions(std::vector<Uuid>{*model->activeID()})[0];
    }
};

}  // namespace

// Qt Test runs every private slot as a test of its own. The slots share no state, since each
// builds its own Library; the two table-driven ones build a new one per case, so a rating, flag or
// filter set by one case can't reach the next.
class AppModelSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void operationsOnSelectionAndActivePhoto() {
        struct Case {
            const char* label;
            Positions selection;
            int active;  // -1: none
            std::function<void(Library&)> operation;
            Positions expectedSelection;
            int expectedActive;
            std::vector<int> expectedTargets;
        };
        const std::vector<Case> cases = {
            {"plain click in a multiple selection", {1, 2, 3}, 1, [](Library& l) { l.model->select(l.ids[2]); },
             {2}, 2, {2}},
            {"toggle the only selected photo", {3}, 3, [](Library& l) { l.model->select(l.ids[3], false, true); },
             {}, 3, {3}},
            {"toggle and extend together toggle", {3}, 3,
             [](Library& l) { l.model->select(l.ids[5], true, true); }, {3, 5}, 5, {3, 5}},
            {"extend from position 2 to 6, then at 4", {0}, 2,
             [](Library& l) {
                 // The active photo is the fixed end of the range. From 2, the first call adds 2
                 // to 6 to the selected 0; the second spans 2 to 4, which is already selected. An
                 // extension only adds, so 5 and 6 stay, and the active photo is still 2.
                 l.model->select(l.ids[6], true);
                 l.model->select(l.ids[4], true);
             },
             {0, 2, 3, 4, 5, 6}, 2, {0, 2, 3, 4, 5, 6}},
            {"extend without an active photo is a plain click", {1}, -1,
             [](Library& l) { l.model->select(l.ids[4], true); }, {4}, 4, {4}},
            {"extend from a photo not in the list changes nothing", {1}, -1,
             [](Library& l) {
                 l.model->setActiveID(Uuid::random());
                 // An active ID outside the list gives the range no starting point, so the call
                 // leaves {1} alone. That differs from the case above, where no ID is active and
                 // the same call acts as a plain click.
                 l.model->select(l.ids[4], true);
                 l.model->setActiveID(std::nullopt);
             },
             {1}, -1, {1}},
            {"select none keeps the active photo", {1, 2, 5}, 2, [](Library& l) { l.model->selectNone(); }, {2}, 2, {2}},
            {"select none without an active photo", {1, 2}, -1, [](Library& l) { l.model->selectNone(); }, {}, -1, {}},
            {"move by 1 from the last photo", {7}, 7, [](Library& l) { l.model->moveActive(1); }, {7}, 7, {7}},
            {"move by -1 without an active photo", {}, -1, [](Library& l) { l.model->moveActive(-1); }, {0}, 0, {0}},
            {"move by 10 from position 2", {2}, 2, [](Library& l) { l.model->moveActive(10); }, {7}, 7, {7}},
            {"move far back from position 2", {2}, 2,
             [](Library& l) { l.model->moveActive(std::numeric_limits<std::int64_t>::min()); }, {0}, 0, {0}},
            {"extending moves add, a plain move collapses", {2}, 2,
             [](Library& l) {
                 // Each extending move adds the photo it lands on: {2} becomes {2, 3}, then {2, 3,
                 // 4}, and the activity travels along to 4.
                 l.model->moveActive(1, true);
                 l.model->moveActive(1, true);
             },
             {2, 3, 4}, 4, {2, 3, 4}},
            {"plain move after extending", {2, 3, 4}, 4, [](Library& l) { l.model->moveActive(1); }, {5}, 5, {5}},
            {"open a photo of a three-photo selection", {1, 3, 5}, 1,
             [](Library& l) { l.model->openInEditor(l.ids[3]); }, {1, 3, 5}, 3, {1, 3, 5}},
            {"open an unselected photo", {1, 3, 5}, 1, [](Library& l) { l.model->openInEditor(l.ids[6]); }, {6}, 6, {6}},
            {"targets in visible order", {7, 2, 5}, 7, [](Library&) {}, {2, 5, 7}, 7, {2, 5, 7}},
            {"hidden selected photos fall back to the active one", {6, 7}, 3,
             [](Library& l) {
                 LibraryFilter onlyRated;
                 onlyRated.minimumRating = 1;
                 // The ratings must come before the filter. With 3 and 4 rated, the filter keeps
                 // active photo 3 in the list and hides the selected 6 and 7, which leaves 3 as
                 // the only target. With the filter first, the whole list would be hidden and the
                 // active photo lost, and later ratings would not bring it back.
                 l.model->catalog().setRating({l.ids[3], l.ids[4]}, 2);
                 l.model->setFilter(onlyRated);
             },
             {6, 7}, 3, {3}},
        };
        for (const auto& c : cases) {
            Library l;
            l.model->setSelection(l.set(c.selection));
            // Set after the selection, so the case's own value is the one in force when the
            // operation runs. It need not be a selected photo, and setting it leaves the selection
            // as it is. The sign is tested before the index is used.
            l.model->setActiveID(c.active < 0 ? std::nullopt : std::optional<Uuid>(l.ids[std::size_t(c.active)]));
            c.operation(l);
            QVERIFY2(l.positions(l.model->selection()) == c.expectedSelection, c.label);
            QVERIFY2(l.active() == c.expectedActive, c.label);
            QVERIFY2(l.positions(l.model->targetIDs()) == c.expectedTargets, c.label);
        }
    }

    void openInEditorSwitchesTheWorkspace() {
        Library l;
        l.model->openInEditor(l.ids[1]);
        QCOMPARE(l.model->workspace(), Workspace::edit);
    }

    // Without auto-sync an edit goes to the active photo alone. With it, the active photo comes
    // first and the other selected ones follow in visible order, hence {3, 1, 5} and not {1, 3,
    // 5}.
    void recipeEditTargetsFollowAutoSync() {
        Library l;
        // Three selected, the active one in the middle.
        l.model->setSelection(l.set({1, 3, 5}));
        l.model->setActiveID(l.ids[3]);
        QCOMPARE(l.positions(l.model->recipeEditTargets()), (std::vector<int>{3}));
        l.model->setAutoSync(true);
        QCOMPARE(l.positions(l.model->recipeEditTargets()), (std::vector<int>{3, 1, 5}));
        // A and B selected, C active after a toggle click took it out.
        l.model->setSelection(l.set({1, 2, 6}));
        // Toggling 6 off leaves {1, 2} selected but makes 6 the active photo. It still leads the
        // targets although it is no longer selected.
        l.model->select(l.ids[6], false, true);
        QCOMPARE(l.positions(l.model->recipeEditTargets()), (std::vector<int>{6, 1, 2}));
        // Auto-sync is still on and two photos are selected, yet without an active photo there is
        // nothing to sync from and the list is empty.
        l.model->setActiveID(std::nullopt);
        QVERIFY(l.model->recipeEditTargets().empty());
    }

    void clicksEndTheBeforeViewAndMovesLeaveTheCropTool() {
        Library l;
        // A reference to the model's own edit state, so the checks below see what the model's
        // calls change in it.
        EditSessionState& edit = *l.model->editState();
        edit.setBeforeAfterMode(BeforeAfterMode::toggle);
        edit.setHoldBefore(true);
        l.model->select(l.ids[1]);
        QCOMPARE(edit.beforeAfterMode(), BeforeAfterMode::off);
        QVERIFY(!edit.holdBefore());
        edit.setBeforeAfterMode(BeforeAfterMode::split);
        // A toggle click builds a selection, and here it leaves the split view on. It also makes 2
        // the active photo, which the moves below start from.
        l.model->select(l.ids[2], false, true);
        QCOMPARE(edit.beforeAfterMode(), BeforeAfterMode::split);
        l.model->setBeforeToggle(true);
        QCOMPARE(edit.beforeAfterMode(), BeforeAfterMode::toggle);

        edit.setCanvasTool(ActiveEditCanvasTool::masks);
        // The two moves go from 2 to 3 and from 3 to 4, so both really change the photo. The masks
        // tool survives such a change; the crop tool is put away.
        l.model->moveActive(1);
        QCOMPARE(edit.canvasTool(), ActiveEditCanvasTool::masks);
        edit.setCanvasTool(ActiveEditCanvasTool::crop);
        l.model->moveActive(1);
        QCOMPARE(edit.canvasTool(), ActiveEditCanvasTool::none);

        // Nothing happens in an empty list.
        Library empty(0);
        empty.model->moveActive(1);
        QVERIFY(!empty.model->activeID());
    }

    void sourceChangesReconcileTheSelection() {
        Library l;
        Catalog& catalog = l.model->catalog();
        const auto first = catalog.createCollection("First", {l.ids[0], l.ids[1], l.ids[2], l.ids[3]}, std::nullopt);
        const auto second = catalog.createCollection("Second", {l.ids[4], l.ids[5]}, std::nullopt);
        const auto empty = catalog.createCollection("Empty", {}, std::nullopt);
        // createCollection can come back empty-handed. QVERIFY leaves the test on failure, so the
        // ids below are read only from collections that exist.
        QVERIFY(first && second && empty);

        l.model->setSource(LibrarySource::collection(first->id));
        // Photo 4 is not in the first collection. It serves as a marker: if setting the same
        // source again trimmed the selection, 4 would be gone.
        l.model->setSelection(l.set({1, 2, 4}));
        l.model->setActiveID(l.ids[1]);
        // The source already shown: announced, selection untouched (it still holds photo 4).
        QSignalSpy changed(l.model, &AppModel::changed);
        l.model->setSource(LibrarySource::collection(first->id));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(l.positions(l.model->selection()), (Positions{1, 2, 4}));

        // Of {1, 2, 4} only 4 is in the new source, so it alone stays selected. The active photo 1
        // is not there either, and the activity goes to the first photo shown, again 4.
        l.model->setSource(LibrarySource::collection(second->id));
        QCOMPARE(l.positions(l.model->selection()), (Positions{4}));
        QCOMPARE(l.active(), 4);

        // Only an active photo that gets lost is replaced. With none set, the change back drops 4
        // from the selection and picks no new active photo.
        l.model->setActiveID(std::nullopt);
        l.model->setSource(LibrarySource::collection(first->id));
        QVERIFY(l.model->selection().empty());
        QVERIFY(!l.model->activeID());

        l.model->setActiveID(l.ids[2]);
        // Here an active photo is lost, but the new source has none to take its place.
        l.model->setSource(LibrarySource::collection(empty->id));
        QVERIFY(!l.model->activeID());
    }

    void derivedCountsNotifyOnlyOnChange() {
        Library l;
        QCOMPARE(l.model->visibleCount(), 8);
        // The spies are attached after the launch, so its own notifications are not counted.
        QSignalSpy visible(l.model, &AppModel::visibleCountChanged);
        QSignalSpy targets(l.model, &AppModel::targetCountChanged);
        QSignalSpy selected(l.model, &AppModel::selectedCountChanged);
        QSignalSpy active(l.model, &AppModel::hasActivePhotoChanged);

        l.model->catalog().setRating({l.ids[2]}, 4);  // hides nothing
        QCOMPARE(visible.count(), 0);
        l.model->catalog().setFlag({l.ids[2]}, PhotoFlag::reject);  // hidden while rejects are hidden
        QCOMPARE(visible.count(), 1);
        QCOMPARE(l.model->visibleCount(), 7);
        l.model->gridState()->setShowRejected(true);
        QCOMPARE(visible.count(), 2);

        l.model->setSelection(l.set({1, 2}));
        // The first call brings both counts to 2. This one swaps the photos but keeps the number,
        // so neither signal fires a second time.
        l.model->setSelection(l.set({3, 4}));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(targets.count(), 1);
        QCOMPARE(l.model->targetCount(), 2);

        // The active photo removed from the library hands over to the next; one the library
        // never held is no active photo.
        l.model->setActiveID(l.ids[5]);
        // Setting the active photo may itself have notified, so the count is noted here. Passing
        // from 5 to 6 must add nothing, because there is an active photo before and after.
        const int activeBefore = int(active.count());
        l.model->catalog().removePhotos({l.ids[5]}, false);
        QCOMPARE(l.active(), 6);
        QCOMPARE(int(active.count()), activeBefore);
        l.model->setActiveID(Uuid::random());
        QVERIFY(!l.model->hasActivePhoto());
        QCOMPARE(int(active.count()), activeBefore + 1);
    }

    // A change that hides the active photo hands the activity to its nearest neighbour in the
    // list as it was; hidden selected photos stay selected, and nothing hidden is a target.
    void hidingTheActivePhotoMovesItToItsNeighbour() {
        // With only 0 and 1 rated, a minimum rating of 1 hides positions 2 to 7.
        const auto rateFirstTwo = [](Library& l) { l.model->catalog().setRating({l.ids[0], l.ids[1]}, 3); };
        const auto minimumRating = [](Library& l, int rating) {
            LibraryFilter filter;
            filter.minimumRating = rating;
            l.model->setFilter(filter);
        };
        struct Case {
            const char* label;
            Positions selection;
            int active;
            std::function<void(Library&)> change;
            Positions expectedSelection;
            int expectedActive;
            std::vector<int> expectedTargets;
        };
        const std::vector<Case> cases = {
            {"a reject in the library: the photo after it", {2}, 2,
             [](Library& l) { l.model->setFlag(PhotoFlag::reject); }, {2}, 3, {3}},
            {"the last photo rejected: the one before", {7}, 7,
             [](Library& l) { l.model->setFlag(PhotoFlag::reject); }, {7}, 6, {6}},
            {"rejected while rejects are shown: stays", {2}, 2,
             [](Library& l) {
                 // Must come before the flag. While rejects are hidden, flagging photo 2 would
                 // pass the activity to 3 at once.
                 l.model->gridState()->setShowRejected(true);
                 l.model->setFlag(PhotoFlag::reject);
             },
             {2}, 2, {2}},
            {"a filter that hides it and all after it: the nearest before", {4, 5}, 4,
             [&](Library& l) {
                 // Rated before filtering, so that two photos remain to choose from. After
                 // position 4 nothing is left, so the search turns back and finds 1 before it
                 // finds 0. Without the ratings the filter would leave no active photo.
                 rateFirstTwo(l);
                 minimumRating(l, 1);
             },
             {4, 5}, 1, {1}},
            {"a filter that hides everything: none", {3}, 3, [&](Library& l) { minimumRating(l, 5); }, {3}, -1, {}},
            {"clearing that filter brings nothing back as active", {3}, 3,
             [&](Library& l) {
                 minimumRating(l, 5);
                 // Photo 3 is shown again and, being selected, is a target again. The activity was
                 // given up when the list became empty and is not restored.
                 l.model->setFilter(LibraryFilter{});
             },
             {3}, -1, {3}},
            {"the active photo removed: the next one", {}, 3,
             [](Library& l) { l.model->catalog().removePhotos({l.ids[3], l.ids[4]}, false); }, {}, 5, {5}},
            {"a change that keeps it shown moves nothing", {1, 6}, 6,
             [&](Library& l) { l.model->catalog().setFlag({l.ids[1]}, PhotoFlag::reject); }, {1, 6}, 6, {6}},
            {"a hidden active photo set on purpose is no target", {}, 2,
             [&](Library& l) {
                 rateFirstTwo(l);
                 minimumRating(l, 1);
                 // Set after the filter, which has already moved the activity from 2 to 1. Set
                 // earlier, 5 would have been handed over in the same way. An explicit choice of a
                 // hidden photo is kept, but it yields no target.
                 l.model->setActiveID(l.ids[5]);
             },
             {}, 5, {}},
        };
        for (const auto& c : cases) {
            Library l;
            l.model->setSelection(l.set(c.selection));
            l.model->setActiveID(c.active < 0 ? std::nullopt : std::optional<Uuid>(l.ids[std::size_t(c.active)]));
            c.change(l);
            QVERIFY2(l.positions(l.model->selection()) == c.expectedSelection, c.label);
            QVERIFY2(l.active() == c.expectedActive, c.label);
            QVERIFY2(l.positions(l.model->targetIDs()) == c.expectedTargets, c.label);
        }

        // A search that hides the active photo, typed a letter at a time, hands over once, to
        // the neighbour in the list the user saw; a source change still goes to the first.
        Library l;
        l.model->select(l.ids[2]);
        l.model->setFilterText(QStringLiteral("IMG_"));
        QCOMPARE(l.active(), 2);
        // Photo 2 drops out of the list and 5 becomes active. The selection still holds only the
        // hidden 2, so the target falls back to the active photo.
        l.model->setFilterText(QStringLiteral("IMG_5"));
        QCOMPARE(l.active(), 5);
        QCOMPARE(l.positions(l.model->selection()), (Positions{2}));
        QVERIFY(l.model->targetIDs() == std::vector<Uuid>{l.ids[5]});
        const auto later = l.model->catalog().createCollection("Later", {l.ids[6], l.ids[7]}, std::nullopt);
        QVERIFY(later);
        // The search is cleared first, so the source change alone decides: 5 is not in the new
        // collection, whose first photo is 6.
        l.model->setFilterText(QString());
        l.model->setSource(LibrarySource::collection(later->id));
        QCOMPARE(l.active(), 6);
    }
};

}  // namespace quorvel::testing

// Generates a main() with a QCoreApplication, so the test needs no display. The .moc include below
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(quorvel::testing::AppModelSelectionTest)
#include "AppModelSelectionTest.moc"
