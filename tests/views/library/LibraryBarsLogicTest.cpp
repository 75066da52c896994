// The library's bars as tables: the filter bar's presses, chip states and labels; the status
// bar's and the AI Cull banner's texts; when the banner's Undo is available, against the real
// model and a fake cull run; the empty states against the real model on fixture libraries.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/GridViewState.hpp"
#include "catalog/Catalog.hpp"
#include "views/library/AICullBannerLogic.hpp"
#include "views/library/EmptyLibraryLogic.hpp"
#include "views/library/FilterBarLogic.hpp"
#include "views/library/StatusBarLogic.hpp"
#include "views/library/FakeCullRun.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

using P = FilterPress;

// Each table row starts from a filter, applies its presses in order and compares the whole
// resulting filter, so a press that disturbs an unrelated criterion fails too. The blocks after
// the table cover the rating chip, the colour chip, the menu entries and the size slider.
TEST(FilterBarLogic, PressesChipsAndLabels) {
    struct Case {
        std::string label;
        LibraryFilter filter;
        std::vector<P> presses;
        LibraryFilter expected;
        // Chips after the presses: all, unflagged, picks.
        bool all = false;
        bool unflagged = false;
        bool picks = false;
    };
    // Members left out of a row keep their defaults, so a row that names no chip expects all three
    // to be off. That is how the reject row says that neither All, Unflagged nor Picks is lit.
    const std::vector<Case> cases = {
        {.label = "default: All is on", .filter = {}, .presses = {}, .expected = {}, .all = true},
        {.label = "Unflagged from no flag turns it on",
         .presses = {P::unflagged},
         .expected = {.flag = PhotoFlag::none},
         .unflagged = true},
        {.label = "then Picks switches the criterion",
         .presses = {P::unflagged, P::picks},
         .expected = {.flag = PhotoFlag::pick},
         .picks = true},
        {.label = "Picks again clears it and All comes on",
         .presses = {P::unflagged, P::picks, P::picks},
         .expected = {},
         .all = true},
        {.label = "All keeps the search text and drops the colour",
         .filter = {.text = "kodak", .colorLabel = ColorLabel::red},
         .presses = {P::all},
         .expected = {.text = "kodak"},
         .all = true},
        {.label = "with text and colour All is off",
         .filter = {.text = "kodak", .colorLabel = ColorLabel::red},
         .presses = {},
         .expected = {.text = "kodak", .colorLabel = ColorLabel::red}},
        {.label = "All clears every criterion at once",
         .filter = {.minimumRating = 3, .flag = PhotoFlag::reject, .colorLabel = ColorLabel::none, .rawOnly = true,
                    .unratedOnly = true, .uneditedOnly = true},
         .presses = {P::all},
         .expected = {},
         .all = true},
        {.label = "RAW toggles twice back", .presses = {P::raw, P::raw}, .expected = {}, .all = true},
        {.label = "clearing Unrated leaves Unedited",
         .filter = {.unratedOnly = true, .uneditedOnly = true},
         .presses = {P::clearUnrated},
         .expected = {.uneditedOnly = true}},
        {.label = "a reject criterion: neither flag chip is on",
         .filter = {.flag = PhotoFlag::reject},
         .presses = {},
         .expected = {.flag = PhotoFlag::reject}},
        {.label = "Unflagged over a reject criterion sets none",
         .filter = {.flag = PhotoFlag::reject},
         .presses = {P::unflagged},
         .expected = {.flag = PhotoFlag::none},
         .unflagged = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LibraryFilter filter = c.filter;
        // Every press works on the result of the one before. With unflagged, picks, picks the flag
        // criterion goes from none to pick and then to unset, which turns All back on.
        for (P press : c.presses) filter = FilterBarLogic::pressed(filter, press);
        EXPECT_EQ(filter, c.expected);
        const FilterBarTexts t = FilterBarLogic::textsFor({.sourceTitle = "All Photos", .filter = filter});
        EXPECT_EQ(t.allOn, c.all);
        EXPECT_EQ(t.unflaggedOn, c.unflagged);
        EXPECT_EQ(t.picksOn, c.picks);
        // These two are compared with the resulting filter and not with the table: the Unrated and
        // Unedited chips are shown exactly while their criterion is set, so clearing one also
        // hides it.
        EXPECT_EQ(t.unratedShown, filter.unratedOnly);
        EXPECT_EQ(t.uneditedShown, filter.uneditedOnly);
    }

    // The rating chip through its menu: "Rating", "2★+", "Rating".
    LibraryFilter filter;
    EXPECT_EQ(FilterBarLogic::textsFor({.filter = filter}).ratingLabel, "Rating");
    EXPECT_FALSE(FilterBarLogic::textsFor({.filter = filter}).ratingOn);
    // The chip shows the number before a single star, while the menu entries below repeat the
    // star. A minimum of 0 means no rating criterion and brings the plain "Rating" label back.
    filter = FilterBarLogic::withMinimumRating(filter, 2);
    EXPECT_EQ(FilterBarLogic::textsFor({.filter = filter}).ratingLabel, "2\u2605+");
    EXPECT_TRUE(FilterBarLogic::textsFor({.filter = filter}).ratingOn);
    EXPECT_FALSE(FilterBarLogic::textsFor({.filter = filter}).allOn);
    filter = FilterBarLogic::withMinimumRating(filter, 0);
    EXPECT_EQ(FilterBarLogic::textsFor({.filter = filter}).ratingLabel, "Rating");

    // The colour chip: "Color" without a colour; the title and swatch with one; amber for any
    // set value, `none` included.
    struct ColorCase {
        // An unset optional means no colour criterion, while `ColorLabel::none` is a criterion in
        // its own right. Both give the text "Color" and swatch 0, so only the chip's on state
        // tells them apart.
        std::optional<ColorLabel> label;
        std::string text;
        int swatch;
        bool on;
    };
    for (const ColorCase& c : std::vector<ColorCase>{{std::nullopt, "Color", 0, false},
                                                     {ColorLabel::none, "Color", 0, true},
                                                     {ColorLabel::blue, "Blue", 4, true}}) {
        SCOPED_TRACE(c.text);
        const FilterBarTexts t = FilterBarLogic::textsFor({.filter = {.colorLabel = c.label}});
        EXPECT_EQ(t.colorLabel, c.text);
        EXPECT_EQ(t.colorSwatch, c.swatch);
        EXPECT_EQ(t.colorOn, c.on);
    }
    // The index is the position in the colour menu: 5 is Purple, and 0 is "Any Color", which
    // removes the criterion instead of setting it to `ColorLabel::none`.
    EXPECT_EQ(FilterBarLogic::withColor({}, 5).colorLabel, ColorLabel::purple);
    EXPECT_EQ(FilterBarLogic::withColor({.colorLabel = ColorLabel::red}, 0).colorLabel, std::nullopt);

    // The order of the entries matters because a menu position is used directly as the minimum
    // rating: position 0 is no minimum, position 2 is two stars or more.
    EXPECT_EQ(FilterBarLogic::ratingEntries(),
              (std::vector<std::string>{"Any Rating", "\u2605+", "\u2605\u2605+", "\u2605\u2605\u2605+",
                                        "\u2605\u2605\u2605\u2605+", "\u2605\u2605\u2605\u2605\u2605 (5)"}));
    EXPECT_EQ(FilterBarLogic::colorEntries(),
              (std::vector<std::string>{"Any Color", "Red", "Yellow", "Green", "Blue", "Purple"}));
    // Positions count here as well: the next test triggers "sort" with 2 and expects sorting by
    // file name.
    EXPECT_EQ(FilterBarLogic::sortTitles(),
              (std::vector<std::string>{"Capture Time", "Import Time", "File Name", "Rating"}));
    EXPECT_EQ(FilterBarLogic::directionLabel(true), "Sort descending");
    EXPECT_EQ(FilterBarLogic::directionLabel(false), "Sort ascending");

    // The size slider: grid mode only, never outside 120 ... 320.
    for (LibraryViewMode mode : allLibraryViewModes())
        EXPECT_EQ(FilterBarLogic::textsFor({.viewMode = mode}).sizeSliderShown, mode == LibraryViewMode::grid);
    EXPECT_EQ(FilterBarLogic::clampedGridSize(80), 120);
    EXPECT_EQ(FilterBarLogic::clampedGridSize(400), 320);
    EXPECT_EQ(FilterBarLogic::clampedGridSize(200), 200);
    // NaN compares false with both bounds, so a plain clamp would let it through. It has to come
    // out as the lower bound, 120.
    EXPECT_EQ(FilterBarLogic::clampedGridSize(std::numeric_limits<double>::quiet_NaN()), 120);
}

// A launched model on a fixture library of six photos, the first two in a collection.
struct Library {
    // Members are destroyed in reverse order, so the model goes first, while the harness and the
    // fake run it was built from still exist. Keep `model` declared last.
    FakeCullRun cull;
    ViewHarness harness;
    std::unique_ptr<AppModel> model;
    explicit Library(int photos = 6) : harness({.photos = photos}) {
        AppModelEnvironment env = harness.environment();
        // The fake has to be installed before the environment is moved into the model; after the
        // move this local no longer holds anything to change.
        cull.install(env);
        model = std::make_unique<AppModel>(std::move(env));
        model->launch();
    }
    // Takes an index into the fixture's photos; `at` throws for an index outside the library
    // instead of reading past its end.
    Uuid photo(int i) { return harness.fixture().photos().at(static_cast<std::size_t>(i)).id; }
    // Handling one event may post another, so the loop is pumped several times. It does not wait
    // for anything: work that needs real time to pass would not be finished when this returns.
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Runs the fake cull over the first two photos and delivers its events before returning. The
    // mode is set before the start, and callers set `cull.summary` before calling this, so that
    // the run finds both in place.
    void runCull(FakeCullMode mode) {
        cull.mode = mode;
        model->startAICull(std::vector<Uuid>{photo(0), photo(1)});
        settle();
    }
    // Reads from the catalog on each call, so a value fetched after an undo shows the change. The
    // photo must exist in the catalog, because the result is dereferenced unchecked.
    PhotoFlag flag(int i) { return model->catalog().photo(photo(i))->flag; }
    int rating(int i) { return model->catalog().photo(photo(i))->rating; }
};

// First the title for each kind of source, then the number of model changes per trigger, then the
// settings that live in the grid state and not in the filter.
TEST(FilterBarLogic, SourceTitlesAndOneWritePerPress) {
    Library lib;
    const auto collection = lib.model->catalog().createCollection("Kyoto", {lib.photo(0)}, std::nullopt);
    // An assert, not an expectation, because the collection's id is dereferenced further down.
    ASSERT_TRUE(collection);
    const auto smart = lib.model->catalog().createSmartCollection("Best", LibraryFilter{.minimumRating = 4});
    ASSERT_TRUE(smart);
    // A random id matches nothing in the catalog, so those rows check the generic fallback titles.
    // A folder is titled by the last part of its path: "/photos/2024/Kyoto trip" gives "Kyoto
    // trip".
    const std::vector<std::pair<LibrarySource, std::string>> titles = {
        {LibrarySource::all(), "All Photos"},
        {LibrarySource::picks(), "Picks"},
        {LibrarySource::folder("/photos/2024/Kyoto trip"), "Kyoto trip"},
        {LibrarySource::collection(collection->id), "Kyoto"},
        {LibrarySource::collection(Uuid::random()), "Collection"},
        {LibrarySource::smartCollection(smart->id), "Best"},
        {LibrarySource::smartCollection(Uuid::random()), "Smart Collection"},
        {LibrarySource::roll(Uuid::random()), "Roll"},
    };
    FilterBarLogic logic;
    // The model is set once; the loop then changes only the model's source, so each title has to
    // be worked out from the model's present state.
    logic.setModel(lib.model.get());
    for (const auto& [source, title] : titles) {
        SCOPED_TRACE(title);
        lib.model->setSource(source);
        EXPECT_EQ(logic.current().sourceTitle, title);
        // The same title must also be found under its key in `texts()`; a misspelt or absent key
        // would give an empty string and fail here.
        EXPECT_EQ(logic.texts().value("sourceTitle").toString().toStdString(), title);
    }
    // A shown collection deleted: the title falls back.
    lib.model->setSource(LibrarySource::collection(collection->id));
    // Emptying the collections leaves the model's source pointing at an id that no longer exists,
    // which must give the generic title and not the old name.
    lib.model->catalog().setCollections({});
    EXPECT_EQ(logic.current().sourceTitle, "Collection");

    // Every press is one model change.
    QSignalSpy changes(lib.model.get(), &AppModel::changed);
    // The presses build on each other without a reset. "all", "clearUnrated" and "clearUnedited"
    // find nothing to clear at this point and still count as one change each; a press that wrote
    // the filter in two steps would count two.
    for (const char* item : {"all", "unflagged", "picks", "raw", "clearUnrated", "clearUnedited", "direction"}) {
        SCOPED_TRACE(item);
        changes.clear();
        EXPECT_TRUE(logic.trigger(QString::fromLatin1(item)));
        EXPECT_EQ(changes.size(), 1);
    }
    changes.clear();
    EXPECT_TRUE(logic.trigger("rating", 2));
    EXPECT_TRUE(logic.trigger("color", 3));
    EXPECT_TRUE(logic.trigger("sort", 2));
    // One change for each of the three triggers. The indexes are menu positions, so colour 3 is
    // green and sort 2 is the file name.
    EXPECT_EQ(changes.size(), 3);
    EXPECT_EQ(lib.model->filter().minimumRating, 2);
    EXPECT_EQ(lib.model->filter().colorLabel, ColorLabel::green);
    EXPECT_EQ(lib.model->sort(), LibrarySort::filename);
    // Ratings end at 5 and menu positions start at 0, so 6 and -1 are refused, as is an unknown
    // item name; `trigger` reports this by returning false.
    EXPECT_FALSE(logic.trigger("rating", 6));
    EXPECT_FALSE(logic.trigger("color", -1));
    EXPECT_FALSE(logic.trigger("nonsense"));

    // Show Rejected belongs to the grid state and has its own signal there, so it is counted with
    // a separate spy.
    QSignalSpy rejected(lib.model->gridState(), &GridViewState::showRejectedChanged);
    EXPECT_TRUE(logic.trigger("showRejected"));
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_TRUE(logic.current().showRejectedOn);

    // The slider's setter clamps before it stores: 1000 is kept as 320 and 10 as 120.
    logic.setGridSize(1000);
    EXPECT_EQ(lib.model->gridState()->gridSize(), 320);
    logic.setGridSize(10);
    EXPECT_EQ(lib.model->gridState()->gridSize(), 120);
    // Position 1 is the loupe. Leaving the grid also hides the size slider, which the last check
    // confirms through the live model.
    EXPECT_TRUE(logic.trigger("viewMode", 1));
    EXPECT_EQ(lib.model->gridState()->viewMode(), LibraryViewMode::loupe);
    EXPECT_FALSE(logic.current().sizeSliderShown);
}

TEST(LibraryBars, StatusAndBannerTexts) {
    // The detail shown when a summary has no blurry, blink or skipped counts to list. With any
    // such count, the detail lists the counts and ends in a shorter sentence.
    const std::string sentence =
        "Sharpness and eye openness scored locally. Existing manual flags were preserved.";
    struct Case {
        std::string label;
        StatusBarInputs status;
        // Left unset, this has neither progress nor summary, and the banner's form is `none`.
        AICullBannerInputs banner;
        // Expected.
        std::string count;
        std::string missing;
        std::string cull;
        AICullBannerForm form = AICullBannerForm::none;
        std::string text;    // progress text or headline
        std::string detail;  // progress detail or summary detail
        std::string picks;
        std::string rejected;
        // The expected progress total is 1 in every row without a larger one, also when no run is
        // going on. A run reporting a total of 0 must give 1 too, although its text still says 0
        // of 0.
        double total = 1;
    };
    // Rows without a status expect "0 photos". Parts with a count of zero are left out of the
    // joined texts: 2 blurry and 1 failed give "2 blurry · 1 skipped" with no mention of closed
    // eyes. The headline, by contrast, keeps its zeros.
    const std::vector<Case> cases = {
        {.label = "one photo, one selected", .status = {.count = 1, .selected = 1}, .count = "1 photo"},
        {.label = "no photos", .status = {.count = 0}, .count = "0 photos"},
        {.label = "12 visible, 3 selected, 1 missing",
         .status = {.count = 12, .selected = 3, .missing = 1},
         .count = "12 photos \u00B7 3 selected",
         .missing = "1 missing"},
        {.label = "a run without findings; a total of 0 counts as 1",
         .status = {.count = 4, .progress = CullProgress{.done = 0, .total = 0}},
         .banner = {.progress = CullProgress{.done = 0, .total = 0}},
         .count = "4 photos",
         .cull = "AI Culling 0 / 0",
         .form = AICullBannerForm::progress,
         .text = "AI Cull analyzing 0 of 0 photos on-device\u2026",
         .total = 1},
        {.label = "a run with blurry and closed eyes; progress wins over an old summary",
         .status = {.count = 20, .progress = CullProgress{.done = 3, .total = 9, .blurry = 2, .blinks = 1}},
         .banner = {.progress = CullProgress{.done = 3, .total = 9, .blurry = 2, .blinks = 1},
                    .summary = CullSummary{.analyzed = 5}},
         .count = "20 photos",
         .cull = "AI Culling 3 / 9",
         .form = AICullBannerForm::progress,
         .text = "AI Cull analyzing 3 of 9 photos on-device\u2026",
         .detail = "2 blurry \u00B7 1 eyes closed",
         .total = 9},
        {.label = "one analysed, nothing flagged",
         .banner = {.summary = CullSummary{.analyzed = 1}},
         .count = "0 photos",
         .form = AICullBannerForm::summary,
         .text = "AI Cull analyzed 1 photo \u00B7 0 Picks \u00B7 0 Rejected",
         .detail = sentence},
        {.label = "blurry and skipped, one pick, two rejects",
         .banner = {.summary = CullSummary{.analyzed = 9, .picks = 1, .rejected = 2, .blurry = 2, .failed = 1}},
         .count = "0 photos",
         .form = AICullBannerForm::summary,
         .text = "AI Cull analyzed 9 photos \u00B7 1 Pick \u00B7 2 Rejected",
         .detail = "2 blurry \u00B7 1 skipped. Scored on-device; existing manual flags were preserved.",
         .picks = "Show Picks (1)",
         .rejected = "Review Rejected (2)"},
        {.label = "blinks only",
         .banner = {.summary = CullSummary{.analyzed = 2, .picks = 2, .blinks = 1}},
         .count = "0 photos",
         .form = AICullBannerForm::summary,
         .text = "AI Cull analyzed 2 photos \u00B7 2 Picks \u00B7 0 Rejected",
         .detail = "1 eyes closed. Scored on-device; existing manual flags were preserved.",
         .picks = "Show Picks (2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const StatusBarTexts s = StatusBarLogic::textsFor(c.status);
        EXPECT_EQ(s.countText, c.count);
        EXPECT_EQ(s.missingText, c.missing);
        EXPECT_EQ(s.cullText, c.cull);
        const AICullBannerTexts b = AICullBannerLogic::textsFor(c.banner);
        EXPECT_EQ(b.form, c.form);
        // `text` and `detail` serve both forms: a summary is checked through its headline and
        // detail, anything else through the progress texts. For the form `none` this checks that
        // the progress texts are empty.
        EXPECT_EQ(c.form == AICullBannerForm::summary ? b.headline : b.progressText, c.text);
        EXPECT_EQ(c.form == AICullBannerForm::summary ? b.detail : b.progressDetail, c.detail);
        // A button's title is empty when its count is zero. Two picks and no rejects give "Show
        // Picks (2)" and an empty title for the rejected button.
        EXPECT_EQ(b.showPicksTitle, c.picks);
        EXPECT_EQ(b.reviewRejectedTitle, c.rejected);
        EXPECT_EQ(b.progressTotal, c.total);
    }
    EXPECT_EQ(StatusBarLogic::legendText(),
              QString::fromUtf8("P Pick \u00B7 X Reject \u00B7 1\u20135 Stars \u00B7 6\u20139 Labels \u00B7 G Grid "
                                "\u00B7 L Loupe \u00B7 C Compare \u00B7 N Survey \u00B7 E Edit"));
}

// Each row plays a history of steps, checks whether Undo is offered, then presses the banner's
// Undo regardless, so that a disabled Undo is also shown to change nothing.
TEST(AICullBannerLogic, UndoOnlyForTheRunsOwnNewestStep) {
    enum class Step { cullRecords, cullRecordsNone, rate, undo, redo, bannerUndo };
    struct Case {
        std::string label;
        std::vector<Step> steps;
        // Whether Undo is offered once the steps have run. It is read from the model, from the
        // banner's struct and from its keyed texts, which must agree.
        bool enabled;
        // Then the banner's Undo: whether it undoes the cull's picks.
        bool undoesPicks;
    };
    // What counts is whether the cull's step is the newest on the undo stack. A rating on top of
    // it takes Undo away, undoing that rating brings it back, and redoing an undone run does so as
    // well.
    const std::vector<Case> cases = {
        {"a run that recorded its step", {Step::cullRecords}, true, true},
        {"a run that recorded none", {Step::cullRecordsNone}, false, false},
        {"a run recording none after one that did", {Step::cullRecords, Step::cullRecordsNone}, false, false},
        {"a later rating", {Step::cullRecords, Step::rate}, false, false},
        {"the later rating undone", {Step::cullRecords, Step::rate, Step::undo}, true, true},
        {"the run undone by the menu", {Step::cullRecords, Step::undo}, false, false},
        {"the run undone and redone", {Step::cullRecords, Step::undo, Step::redo}, true, true},
        {"the banner's Undo used once", {Step::cullRecords, Step::bannerUndo}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Library lib;
        AICullBannerLogic banner;
        banner.setModel(lib.model.get());
        // Attached before the steps run, so that it catches changes of availability on the way and
        // not just the last one.
        QSignalSpy notified(lib.model.get(), &AppModel::canUndoAICullChanged);
        for (Step step : c.steps) {
            switch (step) {
                case Step::cullRecords:
                    lib.cull.summary = CullSummary{.analyzed = 2, .picks = 2};
                    lib.runCull(FakeCullMode::recordsStep);
                    break;
                case Step::cullRecordsNone:
                    // A summary of failures only, for a run that adds no undo step. After an
                    // earlier run that did add one, Undo must still go away, since the earlier
                    // step is not this run's.
                    lib.cull.summary = CullSummary{.failed = 2};
                    lib.runCull(FakeCullMode::recordsNone);
                    break;
                case Step::rate:
                    // The rating applies to the selection, so the photo is selected first. It is
                    // one of the two culled photos, which lets the check below show that its
                    // rating survives the banner's Undo.
                    lib.model->select(lib.photo(0));
                    lib.model->setRating(3);
                    break;
                case Step::undo: lib.model->undo(); break;
                case Step::redo: lib.model->redo(); break;
                case Step::bannerUndo: banner.undo(); break;
            }
        }
        // The summary outlives an undo from the menu and goes only with the banner's own Undo. In
        // the other rows a disabled Undo therefore can't be explained by a missing summary.
        ASSERT_TRUE(lib.model->cullSummary() || c.steps.back() == Step::bannerUndo);
        EXPECT_EQ(lib.model->canUndoAICull(), c.enabled);
        EXPECT_EQ(banner.current().undoEnabled, c.enabled);
        EXPECT_EQ(banner.texts().value("undoEnabled").toBool(), c.enabled);
        // Only the single run that records nothing expects no signal, as availability stays false
        // throughout. The two-step rows that end disabled were enabled in between, so they must
        // have signalled.
        EXPECT_EQ(!notified.isEmpty(), c.enabled || c.steps.size() > 1);
        // Taken after the steps and just before the extra press, so the comparisons below measure
        // that press alone.
        const int ratingBefore = lib.rating(0);
        const PhotoFlag flagBefore = lib.flag(0);
        const std::size_t stepsBefore = lib.model->undoStack().size();
        banner.undo();
        EXPECT_EQ(lib.rating(0), ratingBefore);  // a rating is never undone by it
        if (c.undoesPicks) {
            EXPECT_EQ(flagBefore, PhotoFlag::pick);
            EXPECT_EQ(lib.flag(0), PhotoFlag::none);
            EXPECT_EQ(lib.flag(1), PhotoFlag::none);
            // Exactly one step is taken off the stack, and that one step clears the flags of both
            // photos.
            EXPECT_EQ(lib.model->undoStack().size(), stepsBefore - 1);
            EXPECT_FALSE(lib.model->cullSummary());
            EXPECT_EQ(banner.current().form, AICullBannerForm::none);
        } else {
            // With Undo unavailable the press must leave flag and stack alone, even when a newer
            // step such as a rating could be undone.
            EXPECT_EQ(lib.flag(0), flagBefore);
            EXPECT_EQ(lib.model->undoStack().size(), stepsBefore);
        }
        // Holds after both branches: a successful Undo uses up the run's step, and a refused one
        // does not make it available.
        EXPECT_FALSE(lib.model->canUndoAICull());
    }
}

TEST(AICullBannerLogic, ShowPicksAndReviewRejectedReplaceTheFilter) {
    Library lib;
    lib.cull.summary = CullSummary{.analyzed = 2, .picks = 2, .rejected = 1};
    lib.runCull(FakeCullMode::recordsStep);
    AICullBannerLogic banner;
    banner.setModel(lib.model.get());
    // Three criteria at once, so the check for an empty filter shows that all of them are dropped.
    // Any left over could hide picks from the user.
    lib.model->setFilter(LibraryFilter{.text = "kodak", .minimumRating = 2, .rawOnly = true});
    banner.showPicks();
    EXPECT_EQ(lib.model->filter(), LibraryFilter{});
    EXPECT_EQ(lib.model->source(), LibrarySource::picks());
    // Going to the picks keeps the summary, so the banner stays up and Review Rejected can be
    // pressed next.
    EXPECT_TRUE(lib.model->cullSummary());
    // A leftover pick criterion would contradict the rejected source and leave nothing to show, so
    // this button has to reset the filter as well.
    lib.model->setFilter(LibraryFilter{.flag = PhotoFlag::pick});
    banner.reviewRejected();
    EXPECT_EQ(lib.model->filter(), LibraryFilter{});
    EXPECT_EQ(lib.model->source(), LibrarySource::rejected());
    EXPECT_EQ(banner.current().form, AICullBannerForm::summary);
    // Dismissing is what removes the summary here, and the banner's form falls back to `none` with
    // it.
    banner.dismiss();
    EXPECT_FALSE(lib.model->cullSummary());
    EXPECT_EQ(banner.current().form, AICullBannerForm::none);
}

// The table checks the texts from plain inputs; the part after it checks that the live logic reads
// the same facts from the model.
TEST(EmptyLibraryLogic, States) {
    struct Case {
        std::string label;
        // Only whether this is zero reaches the logic under test; no library is built for the
        // table rows.
        int photos;
        LibraryFilter filter;
        bool showRejected = false;
        std::string title;
        std::string button;
    };
    // An empty library takes precedence over any filter and offers the import. With photos, a set
    // criterion brings the Clear Filters button, and a flag or colour criterion of `none` counts
    // as set.
    const std::vector<Case> cases = {
        {"an empty library", 0, {}, false, "Load your first roll", "Import Photos\u2026"},
        {"an empty library with a filter", 0, {.text = "x"}, false, "Load your first roll", "Import Photos\u2026"},
        {"photos, default filter", 3, {}, false, "Nothing matches", ""},
        {"photos, Show Rejected only", 3, {}, true, "Nothing matches", ""},
        {"photos, search text", 3, {.text = "zzz"}, false, "Nothing matches", "Clear Filters"},
        {"photos, minimum rating", 3, {.minimumRating = 1}, false, "Nothing matches", "Clear Filters"},
        {"photos, flag none", 3, {.flag = PhotoFlag::none}, false, "Nothing matches", "Clear Filters"},
        {"photos, colour none", 3, {.colorLabel = ColorLabel::none}, false, "Nothing matches", "Clear Filters"},
        {"photos, unedited only", 3, {.uneditedOnly = true}, false, "Nothing matches", "Clear Filters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const EmptyLibraryTexts t = EmptyLibraryLogic::textsFor(c.photos == 0, c.filter);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.buttonTitle, c.button);
        EXPECT_EQ(t.explanation, c.photos == 0 ? "Insert a memory card, connect a camera or iPhone, or drop a folder "
                                                 "of RAW files here."
                                               : "No photos match the current source and filters.");
    }

    // Against the real model: an empty collection as the source, then a search text; Clear
    // Filters clears the text and nothing else.
    Library lib(3);
    // The library has three photos and only the chosen source is empty, so the title must be
    // "Nothing matches" and not the invitation to load a first roll.
    const auto collection = lib.model->catalog().createCollection("Empty", {}, std::nullopt);
    ASSERT_TRUE(collection);
    lib.model->setSource(LibrarySource::collection(collection->id));
    // Switched on so that the end of the test can show that clearing the filters leaves it on.
    lib.model->gridState()->setShowRejected(true);
    EmptyLibraryLogic logic;
    logic.setModel(lib.model.get());
    EXPECT_EQ(logic.current().title, "Nothing matches");
    // Neither the source nor Show Rejected counts as a filter, so there is nothing to clear and
    // the button title stays empty.
    EXPECT_EQ(logic.current().buttonTitle, "");
    lib.model->setFilterText("kodak");
    EXPECT_EQ(logic.current().buttonTitle, "Clear Filters");
    // The press acts on the state at that moment, here clearing the search text. Source and Show
    // Rejected are checked afterwards, and the button disappears since no criterion is left.
    logic.press();
    EXPECT_EQ(lib.model->filter(), LibraryFilter{});
    EXPECT_EQ(lib.model->source(), LibrarySource::collection(collection->id));
    EXPECT_TRUE(lib.model->gridState()->showRejected());
    EXPECT_EQ(logic.current().buttonTitle, "");
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Comes first so that the application object and the tests already run with the temporary home
    // in place.
    quorvel::testing::useTemporaryHome();
    // The tests pump events through this object, so it has to exist before they run. Qt keeps
    // references to `argc` and `argv`, which stay valid because both live as long as `main`.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
