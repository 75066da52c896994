// The edit bar's look as one table and its buttons on a real model (toggles by the shown photo,
// the reject advance, one undo step for a selection, the position); the filmstrip cell's look
// as one table; the click rule as one table on a real model; the strip's scroll requests,
// centring and perforations.
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/editor/EditBarLogic.hpp"
#include "views/editor/FilmstripCellLogic.hpp"
#include "views/editor/FilmstripLogic.hpp"
#include "views/editor/FilmstripPerforations.hpp"
#include "views/style/SymbolMap.hpp"
#include "views/support/LibraryFixture.hpp"

namespace quorvel::testing {
namespace {

// A model on a fixture library, driven by a manual executor.
struct Rig {
    // Members are destroyed in reverse order of declaration, so the model goes first, while the
    // library folder, the defaults and the executor it was handed by pointer still exist. Keep the
    // model declared last.
    LibraryFixture library;
    InMemoryUserDefaults defaults;
    ManualExecutor executor;
    std::unique_ptr<AppModel> model;

    explicit Rig(LibraryFixtureOptions options) : library(std::move(options)) {
        // The path has to be in the defaults before launch(), which is how the model comes to open
        // the fixture folder.
        defaults.setString("libraryPath", library.libraryFolder().string());
        AppModelEnvironment environment;
        environment.defaults = &defaults;
        environment.executor = &executor;
        // The clock belongs to the executor, so the model's time and its queued work are driven
        // from the same place.
        environment.clock = &executor.clock();
        model = std::make_unique<AppModel>(std::move(environment));
        model->launch();
        // Work queued by launch() is run before the constructor returns, so a test starts on a
        // settled model.
        executor.drain();
    }
    // The index is the photo's place in the fixture, counted from 0; at() throws for an index
    // outside it.
    const Uuid& id(int index) const { return library.photos().at(static_cast<std::size_t>(index)).id; }
    QString text(int index) const { return QString::fromStdString(id(index).text()); }
    // Reads the catalog anew on each call and returns a copy, so call it again after an action
    // instead of keeping an earlier record. The result is dereferenced unchecked: the photo must
    // be in the catalog.
    CatalogPhoto record(int index) const { return *model->catalog().photo(id(index)); }
};

LibraryFixtureOptions photos(int count, std::function<void(int, CatalogPhoto&)> fields = {}) {
    LibraryFixtureOptions options;
    options.photos = count;
    options.fields = std::move(fields);
    return options;
}

// The file name is fixed because the look test compares it for each case. An empty copy leaves
// copyName unset instead of storing an empty string.
CatalogPhoto photoWith(int rating, PhotoFlag flag, ColorLabel label, PhotoLook look, std::string copy) {
    CatalogPhoto photo;
    photo.filename = "IMG_0001.CR3";
    photo.rating = rating;
    photo.flag = flag;
    photo.colorLabel = label;
    photo.recipe.look = look;
    if (!copy.empty()) photo.copyName = copy;
    return photo;
}

// Gathers the symbols in star order, so a case compares all five at once and a failure prints the
// whole row.
std::vector<std::string> starSymbols(const EditBarLook& look) {
    std::vector<std::string> out;
    for (const auto& star : look.stars) out.push_back(star.symbol);
    return out;
}

std::vector<int> starActions(const EditBarLook& look) {
    std::vector<int> out;
    for (const auto& star : look.stars) out.push_back(star.action);
    return out;
}

TEST(EditBar, LookFollowsThePhotoAndItsPosition) {
    struct Case {
        const char* label;
        CatalogPhoto photo;
        // The index counts from 0 and the text from 1: {11, 40} reads "12 of 40". Without a
        // position the text is empty.
        std::optional<EditBarPosition> position;
        std::string lookName;
        std::vector<std::string> symbols;
        // The rating each star would set: its own number, or 0 for the star equal to the current
        // rating. Rating 3 gives {1, 2, 0, 4, 5}; rating 0 matches no star, so none of them
        // clears.
        std::vector<int> actions;
        std::string pickValue, rejectValue;
        // Each button's action is the flag it would set: its own flag, or none when the photo
        // already has it. A picked photo therefore has pickAction none but still rejectAction
        // reject.
        PhotoFlag pickAction, rejectAction;
        std::string colorHelp, copyName, position_;
    };
    const std::vector<std::string> three = {"star.fill", "star.fill", "star.fill", "star", "star"};
    const std::vector<std::string> none = {"star", "star", "star", "star", "star"};
    const Case cases[] = {
        {"rating 3, natural, 12th of 40", photoWith(3, PhotoFlag::none, ColorLabel::none, PhotoLook::natural, ""),
         EditBarPosition{11, 40}, "Natural", three, {1, 2, 0, 4, 5}, "Not picked", "Not rejected", PhotoFlag::pick,
         PhotoFlag::reject, "", "", "12 of 40"},
        {"rating 0, a film look, filtered out", photoWith(0, PhotoFlag::none, ColorLabel::none, PhotoLook::noir, ""),
         std::nullopt, std::string(displayName(PhotoLook::noir)), none, {1, 2, 3, 4, 5}, "Not picked", "Not rejected",
         PhotoFlag::pick, PhotoFlag::reject, "", "", ""},
        {"picked, purple", photoWith(5, PhotoFlag::pick, ColorLabel::purple, PhotoLook::natural, ""),
         EditBarPosition{0, 1}, "Natural", {"star.fill", "star.fill", "star.fill", "star.fill", "star.fill"},
         {1, 2, 3, 4, 0}, "Picked", "Not rejected", PhotoFlag::none, PhotoFlag::reject, "Color label: Purple", "",
         "1 of 1"},
        {"rejected copy", photoWith(1, PhotoFlag::reject, ColorLabel::red, PhotoLook::natural, "Copy 2"),
         EditBarPosition{39, 40}, "Natural", {"star.fill", "star", "star", "star", "star"}, {0, 2, 3, 4, 5},
         "Not picked", "Rejected", PhotoFlag::pick, PhotoFlag::none, "Color label: Red", "Copy 2", "40 of 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const EditBarLook look = EditBarLook::of(c.photo, c.position);
        EXPECT_EQ(look.lookName, c.lookName);
        EXPECT_EQ(look.filename, "IMG_0001.CR3");
        EXPECT_EQ(starSymbols(look), c.symbols);
        EXPECT_EQ(starActions(look), c.actions);
        EXPECT_EQ(look.pickValue, c.pickValue);
        EXPECT_EQ(look.rejectValue, c.rejectValue);
        EXPECT_EQ(look.pickAction, c.pickAction);
        EXPECT_EQ(look.rejectAction, c.rejectAction);
        // The dot has no column of its own in the table: it is expected exactly when the case has
        // a color help text.
        EXPECT_EQ(look.hasColorDot, !c.colorHelp.empty());
        EXPECT_EQ(look.colorHelp, c.colorHelp);
        EXPECT_EQ(look.copyName, c.copyName);
        EXPECT_EQ(look.position, c.position_);
        for (int n = 1; n <= 5; ++n) {
            SCOPED_TRACE(n);
            const EditBarStar& star = look.stars[static_cast<std::size_t>(n - 1)];
            // Only the star equal to the rating clears. With rating 5, stars 1 to 4 are filled
            // too, yet they keep their "Rate" help and an empty accessible value.
            const bool current = n == c.photo.rating;
            const std::string number = std::to_string(n);
            EXPECT_EQ(star.filled, star.symbol == "star.fill");
            EXPECT_EQ(star.help, current ? "Clear rating" : "Rate " + number + " stars (" + number + ")");
            EXPECT_EQ(star.accessibleName, "Rate " + number + " stars");
            EXPECT_EQ(star.accessibleValue, current ? "Selected; activate to clear" : "");
        }
    }
    // The texts the bar is known by.
    const EditBarLook rated = EditBarLook::of(photoWith(3, PhotoFlag::none, ColorLabel::none, PhotoLook::natural, ""), {});
    // Written out as literals, because the loop above assembles its expected texts from parts.
    // Index 2 is star 3, the current rating.
    EXPECT_EQ(rated.stars[2].help, "Clear rating");
    EXPECT_EQ(rated.stars[3].help, "Rate 4 stars (4)");
    EXPECT_EQ(rated.stars[0].accessibleName, "Rate 1 stars");
}

TEST(EditBar, ButtonsActOnTheModel) {
    Rig rig(photos(6));
    // Kept for the switch to this roll further down, where a rejected photo must stay in the list.
    const Uuid batch = rig.record(0).importBatch;
    EditBarLogic bar;
    bar.setModel(rig.model.get());
    rig.model->setWorkspace(Workspace::edit);
    rig.model->select(rig.id(2));
    // Everything below acts on whichever photo the bar shows, so the test stops here if that is
    // not photo 2.
    ASSERT_EQ(bar.photoID(), rig.text(2));
    EXPECT_EQ(bar.position(), QStringLiteral("3 of 6"));

    // Stars: 3 sets 3, 3 again clears, 5 sets 5, 1 sets 1.
    for (const auto& [star, rating] : {std::pair{3, 3}, {3, 0}, {5, 5}, {1, 1}}) {
        // The same call sets or clears depending on the rating at that moment, so the order of the
        // pairs matters: the second 3 gives 0 only because the first one set 3.
        bar.rate(star);
        EXPECT_EQ(rig.record(2).rating, rating) << "star " << star;
    }

    // Pick on a picked photo clears; Reject on a picked photo rejects directly.
    bar.togglePick();
    EXPECT_EQ(rig.record(2).flag, PhotoFlag::pick);
    EXPECT_TRUE(bar.picked());
    bar.togglePick();
    EXPECT_EQ(rig.record(2).flag, PhotoFlag::none);
    // A third toggle picks the photo again, so the reject below starts from a picked photo and
    // must replace that flag in one step.
    bar.togglePick();
    rig.model->setSource(LibrarySource::roll(batch));
    rig.model->select(rig.id(2));
    bar.toggleReject();
    EXPECT_EQ(rig.record(2).flag, PhotoFlag::reject);
    // With a roll and no filter the rejected photo stays listed: the photo after it comes up.
    EXPECT_EQ(rig.model->activeID(), rig.id(3));
    EXPECT_EQ(bar.photoID(), rig.text(3));

    // Reject on a rejected photo clears it; among the rejected it leaves the list, and the
    // activity with it (here to nothing: it was the only one).
    rig.model->setSource(LibrarySource::rejected());
    // Photo 2 was rejected above, which is what puts it in this source. The earlier reject moved
    // the activity to photo 3, so it has to be selected again.
    rig.model->select(rig.id(2));
    bar.toggleReject();
    EXPECT_EQ(rig.record(2).flag, PhotoFlag::none);
    EXPECT_EQ(rig.model->activeID(), std::nullopt);
    EXPECT_FALSE(bar.hasPhoto());

    // Three selected: Pick decides by the shown photo and flags the three as one undo step.
    rig.model->setSource(LibrarySource::all());
    rig.model->select(rig.id(0));
    // With these arguments select() adds to the selection and moves the activity along, so photo
    // 4, added last, is the one shown.
    rig.model->select(rig.id(1), false, true);
    rig.model->select(rig.id(4), false, true);
    ASSERT_EQ(bar.photoID(), rig.text(4));
    // Taken right before the toggle, so the steps left by the earlier ratings and flags do not
    // count.
    const std::size_t steps = rig.model->undoStack().size();
    bar.togglePick();
    EXPECT_EQ(rig.model->undoStack().size(), steps + 1);
    for (int i : {0, 1, 4}) EXPECT_EQ(rig.record(i).flag, PhotoFlag::pick) << i;
    // Photo 3 lies between selected photos but is not selected itself, so it must stay unflagged.
    EXPECT_EQ(rig.record(3).flag, PhotoFlag::none);
    rig.model->undo();
    // A single undo has to restore all three; one step per photo would leave two of them picked.
    for (int i : {0, 1, 4}) EXPECT_EQ(rig.record(i).flag, PhotoFlag::none) << i;
}

TEST(EditBar, PositionComesFromTheVisibleList) {
    // Only photo 11 is rated 4, so a minimum rating of 4 shrinks the list from 40 photos to this
    // one and its position from 12 to 1.
    Rig rig(photos(40, [](int i, CatalogPhoto& photo) { photo.rating = i == 11 ? 4 : 1; }));
    EditBarLogic bar;
    bar.setModel(rig.model.get());
    rig.model->select(rig.id(11));
    EXPECT_EQ(bar.position(), QStringLiteral("12 of 40"));
    // Created after the first selection, so it counts only what the filter change sends. At least
    // one signal is required, not an exact number.
    QSignalSpy shown(&bar, &EditBarLogic::shownChanged);
    LibraryFilter filter;
    filter.minimumRating = 4;
    rig.model->setFilter(filter);
    EXPECT_EQ(bar.position(), QStringLiteral("1 of 1"));
    EXPECT_GE(shown.count(), 1);
    // A photo made active while hidden is shown without a position.
    rig.model->setActiveID(rig.id(12));
    // Photo 12 has rating 1 and is filtered out, but the bar follows the active photo and not the
    // list; only the position needs a row in the list.
    EXPECT_EQ(bar.photoID(), rig.text(12));
    EXPECT_EQ(bar.position(), QString());
    rig.model->setActiveID(std::nullopt);
    EXPECT_FALSE(bar.hasPhoto());
}

TEST(FilmstripCell, LookFollowsSelectionAndRecord) {
    struct Case {
        const char* label;
        // In order: the number of selected photos, whether this cell is selected, whether it is
        // active, then the flag, the rating, the label and whether the photo is edited.
        FilmstripCellInputs in;
        // The toggle appears from two selected photos on and then replaces the reject mark; the
        // pick mark stays beside it.
        bool pickBadge, rejectBadge, toggle;
        // Follows the cell's own selection even while the toggle is hidden: the first case expects
        // the check mark with toggle false.
        std::string toggleSymbol;
        // Active wins over selected. The border follows the activity and the background the
        // selection, so an active cell that is not selected has the active border on the "raised"
        // background.
        FilmstripBorder border;
        double borderWidth;
        std::string background;
        // 0.35 for a rejected photo, whether or not its mark is shown; otherwise 1.
        double opacity;
        int dots;
        bool edited, strip;
        // 4 under a cell with a label strip, otherwise 3.
        double bottom;
    };
    using F = PhotoFlag;
    using L = ColorLabel;
    const Case cases[] = {
        {"one selected, active, rejected", {1, true, true, F::reject, 0, L::none, false},
         false, true, false, "checkmark.circle.fill", FilmstripBorder::active, 2, "control", 0.35, 0, false, false, 3},
        {"two selected, rejected and selected", {2, true, false, F::reject, 2, L::none, false},
         false, false, true, "checkmark.circle.fill", FilmstripBorder::selected, 1.25, "control", 0.35, 2, false, false, 3},
        {"two selected, unselected pick", {2, false, false, F::pick, 5, L::blue, true},
         true, false, true, "circle", FilmstripBorder::none, 1.25, "raised", 1, 5, true, true, 4},
        {"none selected, plain", {0, false, false, F::none, 0, L::none, false},
         false, false, false, "circle", FilmstripBorder::none, 1.25, "raised", 1, 0, false, false, 3},
        {"active, not selected, labelled", {1, false, true, F::none, 1, L::red, true},
         false, false, false, "circle", FilmstripBorder::active, 2, "raised", 1, 1, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FilmstripCellLogic look(c.in);
        EXPECT_EQ(look.pickBadge, c.pickBadge);
        EXPECT_EQ(look.rejectBadge, c.rejectBadge);
        EXPECT_EQ(look.toggle, c.toggle);
        EXPECT_EQ(look.toggleSymbol, c.toggleSymbol);
        EXPECT_EQ(look.toggleHelp, c.in.selected ? "Included in selection / Sync" : "Add to selection / Sync");
        EXPECT_EQ(look.border, c.border);
        EXPECT_EQ(look.borderWidth, c.borderWidth);
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.thumbnailOpacity, c.opacity);
        EXPECT_EQ(look.ratingDots, c.dots);
        EXPECT_EQ(look.editedMark, c.edited);
        EXPECT_EQ(look.labelStrip, c.strip);
        EXPECT_EQ(look.bottomPadding, c.bottom);
    }
}

TEST(Filmstrip, ClickRule) {
    struct Case {
        const char* label;
        // The numbers here are fixture indices. The strip lists the photos in that order, so a
        // Shift range is a run of numbers: from active 4 to target 2 gives {2, 3, 4}, and 4 stays
        // active.
        std::set<int> startSelection;
        std::optional<int> startActive;
        int target;
        Qt::KeyboardModifiers modifiers;
        // Chooses the entry point: toggleSync() takes no modifiers, so a case's modifiers have no
        // effect when this is true.
        bool toggleButton;
        std::set<int> selection;
        std::optional<int> active;
    };
    const Case cases[] = {
        {"plain", {1}, 1, 3, Qt::NoModifier, false, {3}, 3},
        {"Shift extends from the active photo", {1}, 1, 3, Qt::ShiftModifier, false, {1, 2, 3}, 1},
        {"Shift backwards", {4}, 4, 2, Qt::ShiftModifier, false, {2, 3, 4}, 4},
        {"Shift without an active photo is plain", {}, std::nullopt, 3, Qt::ShiftModifier, false, {3}, 3},
        {"Ctrl adds", {1}, 1, 3, Qt::ControlModifier, false, {1, 3}, 3},
        {"Ctrl removes and makes active", {1, 3}, 1, 3, Qt::ControlModifier, false, {1}, 3},
        {"Ctrl wins over Shift", {1}, 1, 3, Qt::ControlModifier | Qt::ShiftModifier, false, {1, 3}, 3},
        {"Alt is ignored", {1, 2}, 1, 3, Qt::AltModifier, false, {3}, 3},
        {"Meta is ignored", {1, 2}, 1, 3, Qt::MetaModifier, false, {3}, 3},
        {"toggle adds", {1, 2}, 1, 4, Qt::NoModifier, true, {1, 2, 4}, 4},
        {"toggle removes, still active", {1, 2}, 1, 2, Qt::NoModifier, true, {1}, 2},
        {"toggle ignores Shift", {1, 2}, 1, 4, Qt::ShiftModifier, true, {1, 2, 4}, 4},
    };
    // One model serves all the cases, so each must set both the selection and the active photo
    // before its click.
    Rig rig(photos(6));
    FilmstripLogic strip;
    strip.setModel(rig.model.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PhotoIDSet start;
        for (int i : c.startSelection) start.insert(rig.id(i));
        rig.model->setSelection(start);
        // Set separately from the selection, because the two can differ: after Ctrl removes a
        // photo, that photo is active without being selected.
        rig.model->setActiveID(c.startActive ? std::optional(rig.id(*c.startActive)) : std::nullopt);
        if (c.toggleButton)
            strip.toggleSync(rig.text(c.target));
        else
            strip.click(rig.text(c.target), c.modifiers);
        PhotoIDSet expected;
        for (int i : c.selection) expected.insert(rig.id(i));
        EXPECT_EQ(rig.model->selection(), expected);
        EXPECT_EQ(rig.model->activeID(), c.active ? std::optional(rig.id(*c.active)) : std::nullopt);
    }
}

TEST(Filmstrip, SelectionSizeAndAPhotoRemovedWhileShown) {
    Rig rig(photos(4));
    FilmstripLogic strip;
    strip.setModel(rig.model.get());
    rig.model->select(rig.id(0));
    // Created after the first select(), so the single signal counted below is the step from 1 to
    // 2.
    QSignalSpy size(&strip, &FilmstripLogic::selectionSizeChanged);
    EXPECT_EQ(strip.selectionSize(), 1);
    strip.click(rig.text(1), Qt::ControlModifier);
    EXPECT_EQ(strip.selectionSize(), 2);
    EXPECT_EQ(size.count(), 1);

    // A cell still drawn for a photo the catalog has dropped takes no click.
    rig.model->select(rig.id(0));
    // A random id that is not in the fixture takes the place of the dropped photo.
    const Uuid gone = Uuid::random();
    strip.click(QString::fromStdString(gone.text()), Qt::NoModifier);
    strip.toggleSync(QString::fromStdString(gone.text()));
    // Text that does not parse as an id must be ignored in the same way as an unknown id.
    strip.click(QStringLiteral("not an id"), Qt::NoModifier);
    EXPECT_EQ(rig.model->activeID(), rig.id(0));
    EXPECT_EQ(rig.model->selection(), PhotoIDSet{rig.id(0)});
    EXPECT_EQ(strip.rowOf(QString::fromStdString(gone.text())), -1);
}

TEST(Filmstrip, ScrollsToLaterActivePhotosInTheList) {
    Rig rig(photos(30));
    // Selected before the strip gets the model, so photo 0 is the value it starts from and not a
    // change.
    rig.model->select(rig.id(0));
    FilmstripLogic strip;
    strip.setModel(rig.model.get());
    QSignalSpy scrolls(&strip, &FilmstripLogic::scrollRequested);
    rig.model->setWorkspace(Workspace::edit);  // no change of the active photo
    EXPECT_EQ(scrolls.count(), 0) << "not for the first value";
    rig.model->select(rig.id(20));
    // takeFirst() needs an entry, hence ASSERT. It also empties the spy, so each later check
    // expects a count of 1 again.
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.takeFirst().at(0).toInt(), 20);
    rig.model->moveActive(1);
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.takeFirst().at(0).toInt(), 21);
    rig.model->setActiveID(std::nullopt);
    EXPECT_EQ(scrolls.count(), 0) << "clearing the active photo does not scroll";
    rig.model->setActiveID(Uuid::random());
    EXPECT_EQ(scrolls.count(), 0) << "a photo the strip does not show";
    // Scrolling resumes after an empty and an unlisted active photo.
    rig.model->setActiveID(rig.id(5));
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.takeFirst().at(0).toInt(), 5);
}

TEST(Filmstrip, CentringAndPerforations) {
    struct Centre {
        const char* label;
        int row, count;
        // Cells are 86 wide, so the centre lies 43 into a cell. Row 50 gives 4650 + 43 - 300 =
        // 4393. The result is held between -12 and the right end: row 0 would give -257 and
        // becomes -12, row 99 would give 8950 and becomes 8705. When the cells fit, the right end
        // lies left of -12, and -12 wins.
        double width, contentX;
    };
    // Pitch 93: row r spans r * 93 ... r * 93 + 86; the margins are 12.
    const Centre centres[] = {
        {"middle row centred", 50, 100, 600, 50 * 93 + 43 - 300},
        {"first row stays at the left end", 0, 100, 600, -12},
        {"last row stays at the right end", 99, 100, 600, 100 * 93 - 7 + 12 - 600},
        {"cells that fit stay at the left end", 2, 3, 600, -12},
        {"no cells", 0, 0, 600, -12},
    };
    for (const Centre& c : centres) {
        SCOPED_TRACE(c.label);
        EXPECT_DOUBLE_EQ(filmstripCentredX(c.row, c.count, c.width), c.contentX);
    }

    struct Holes {
        const char* label;
        double width;
        std::size_t columns;
    };
    // Column k starts at 8 + 18k and counts when that start is less than the width, even if the
    // hole is cut off on the right. At 26 the second column starts exactly on the edge and is left
    // out. At 600 the 33rd starts at 584, and the next would start at 602.
    const Holes holes[] = {{"8 points: none", 8, 0}, {"narrower: none", 3, 0}, {"9 points: one column", 9, 1},
                           {"26 points: x = 8 only", 26, 1}, {"27 points: 8 and 26", 27, 2}, {"600 points", 600, 33}};
    for (const Holes& c : holes) {
        SCOPED_TRACE(c.label);
        const auto rects = FilmstripPerforations::holes(c.width, 92);
        // ASSERT, because the loop below indexes by this size. Each column gives two holes, the
        // upper one directly followed by the lower one.
        ASSERT_EQ(rects.size(), 2 * c.columns);
        for (std::size_t k = 0; k < c.columns; ++k) {
            EXPECT_EQ(rects[2 * k], QRectF(8 + 18.0 * double(k), 5, 10, 6));
            // The lower row mirrors the upper: 92 - 5 - 6 = 81 leaves the same 5 below it.
            EXPECT_EQ(rects[2 * k + 1], QRectF(8 + 18.0 * double(k), 81, 10, 6));
        }
    }
}

TEST(EditBarAndFilmstrip, EverySymbolTheyShowHasAGlyph) {
    // A symbol newly used by the bar or a cell has to be added here by hand; the list is not
    // derived from the looks tested above.
    for (const char* name : {"star", "star.fill", "flag.fill", "xmark", "checkmark.circle.fill", "circle"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(SymbolMap::glyph(name).has_value());
    }
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Created first and alive until the tests have run. It and InitGoogleTest() each take their
    // own options out of argc and argv.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // Nonzero when a test fails, which is how the runner learns of it.
    return RUN_ALL_TESTS();
}
