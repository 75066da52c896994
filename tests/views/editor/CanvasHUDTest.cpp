// The canvas HUD's look as one table, its actions on a real model (fields and notification
// counts), the status pills as one table and the side-by-side geometry, with the comparison's
// before pane on the canvas controller (the fake renderer holds the drafts).
#include <QGuiApplication>
#include <QRawFont>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

#include "appmodel/EditSessionState.hpp"
#include "appmodel/HistogramState.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/editor/CanvasComparison.hpp"
#include "views/editor/CanvasHUDLogic.hpp"
#include "views/editor/CanvasTestRig.hpp"
#include "views/style/SymbolMap.hpp"

namespace quorvel::testing {
namespace {

using Tool = ActiveEditCanvasTool;
using Mode = BeforeAfterMode;

// Only the photo count is set here. The other options keep their defaults, and a test that needs
// edited photos fills in fields on the returned copy before it builds the rig.
LibraryFixtureOptions photos(int count) {
    LibraryFixtureOptions options;
    options.photos = count;
    return options;
}

// Each row passes one set of inputs to CanvasHUD::look and compares the whole result, so a change
// to a field the row is not about fails too. The label rows pin the rounding: 0.125 is 12.5 % and
// reads 13%, and 0.005 is 0.5 % and reads 1%, not 0%. While fit is on, the scale is ignored, so
// 2.5 still reads Fit.
TEST(CanvasHUD, LookFollowsTheEditSession) {
    // The rows fill these structs by position. Inputs run fit, scale, mode, shadows, highlights,
    // tool, look bar; the last four flags of the look are crop, masks, heal and look bar. A field
    // inserted in the middle would shift the values of every row.
    struct Case {
        const char* label;
        CanvasHUDInputs in;
        CanvasHUDLook out;
    };
    // Either clipping switch alone is enough for the filled triangle: one row has only highlights
    // on, another only shadows, and both expect triangle.fill with its flag set.
    const Case cases[] = {
        {"fit whatever the scale", {true, 2.5, Mode::off, false, false, Tool::none, false},
         {"Fit", false, "rectangle", "B/A", false, false, "triangle", false, false, false, false}},
        {"200 %", {false, 2, Mode::off, false, false, Tool::none, false},
         {"200%", true, "rectangle", "B/A", false, false, "triangle", false, false, false, false}},
        {"an eighth rounds half up", {false, 0.125, Mode::toggle, false, false, Tool::none, false},
         {"13%", true, "rectangle.on.rectangle", "Before", true, false, "triangle", false, false, false, false}},
        {"250 %, split", {false, 2.5, Mode::split, false, false, Tool::crop, false},
         {"250%", true, "square.split.2x1", "Split", true, false, "triangle", true, false, false, false}},
        {"150 %, side by side, highlights", {false, 1.5, Mode::sideBySide, false, true, Tool::masks, false},
         {"150%", true, "rectangle.split.2x1", "2-Up", true, true, "triangle.fill", false, true, false, false}},
        {"shadows, heal, look bar", {true, 1, Mode::off, true, false, Tool::heal, true},
         {"Fit", false, "rectangle", "B/A", false, true, "triangle.fill", false, false, true, true}},
        {"0.5 % rounds away from zero", {false, 0.005, Mode::off, true, true, Tool::none, false},
         {"1%", true, "rectangle", "B/A", false, true, "triangle.fill", false, false, false, false}},
    };
    // The trace adds the row's label to a failure, and EXPECT instead of ASSERT lets the remaining
    // rows run after one fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CanvasHUD::look(c.in), c.out);
    }
}

TEST(CanvasHUD, TitlesSymbolsAndHelpTexts) {
    // The titles stand in the order in which allBeforeAfterModes() yields the modes. The index
    // below has no bound check, so a new mode needs its title added here at the same place.
    const char* menuTitles[] = {"Off", "Before / After", "Split View", "Side by Side"};
    std::size_t i = 0;
    for (const Mode mode : allBeforeAfterModes()) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        EXPECT_STREQ(CanvasHUD::titles(mode).menuTitle, menuTitles[i++]);
    }
    // Positions matter as well as texts, because chooseZoomItem takes an index into this list: 0
    // is fit, 1 the separator with its empty title, 2 is 50%, 3 is 100% and 4 is 200%. The action
    // table further down uses these numbers.
    std::vector<std::string> titles;
    for (const auto& item : CanvasHUD::zoomMenuItems()) titles.push_back(item.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Zoom to Fit (Ctrl+0)", "", "50%", "100% (Ctrl+1)", "200%", "400%"}));
    EXPECT_EQ(CanvasHUDLogic::describeHelp(), QStringLiteral("On-device natural language look editor (Ctrl+K)"));
    EXPECT_EQ(CanvasHUDLogic::zoomHelp(), QStringLiteral("Canvas zoom level (Z toggles Fit ↔ 100%)"));
    EXPECT_EQ(CanvasHUDLogic::beforeAfterHelp(), QStringLiteral("Before / After comparison (\\ cycles modes)"));

    // Every symbol the HUD names in C++ has a glyph the icon font holds.
    const QRawFont font = QRawFont::fromFont(QFont(QString::fromLatin1(SymbolMap::fontFamily), 24));
    for (const char* name : {"rectangle", "rectangle.on.rectangle", "square.split.2x1", "rectangle.split.2x1",
                             "triangle", "triangle.fill", "checkmark", "chevron.up.chevron.down"}) {
        SCOPED_TRACE(name);
        // The lookup must succeed before the glyph is dereferenced below, hence the ASSERT, which
        // leaves the test at the first name without a glyph.
        const auto glyph = SymbolMap::glyph(name);
        ASSERT_TRUE(glyph);
        // Where no usable raw font can be made, only the name-to-glyph mapping is tested and the
        // character check is left out.
        if (font.isValid()) {
            // A QChar is one UTF-16 unit, so this check suits code points up to 0xFFFF.
            EXPECT_TRUE(font.supportsCharacter(QChar(glyph->codepoint)));
        }
    }
}

// Notification counts of the fields the HUD writes.
struct Counts {
    // Every count starts at zero, so a row names just the signals it expects, and an empty {}
    // means that the action must notify nothing.
    int fit = 0, scale = 0, pan = 0, mode = 0, hold = 0, tool = 0, clipping = 0, ai = 0;
    // Equality covers all eight counts. An action that writes a field it should leave alone
    // therefore fails even if its row's check never reads that field.
    bool operator==(const Counts&) const = default;
};

// Each row runs in the order start, connect, act, check, compare. The final values show that the
// right state was reached; the counts show that it was reached without repeated or needless
// writes.
TEST(CanvasHUD, ActionsWriteTheModel) {
    struct Case {
        const char* label;
        // Writes straight to the model to prepare the state, before any counter is connected.
        std::function<void(AppModel&)> start;
        std::function<void(CanvasHUDLogic&)> act;
        std::function<void(AppModel&)> check;
        Counts counts;
    };
    // Builds a start step that leaves fit and sets a pan other than zero, so that a later reset of
    // the pan can be told from a pan that was kept. The scale is captured by value because the
    // returned function runs after this call has ended.
    const auto pannedAt = [](double scale) {
        return [scale](AppModel& m) {
            m.editState()->setZoomToFit(false);
            m.editState()->setZoomScale(scale);
            m.editState()->setPanOffset(QSizeF(30, -20));
        };
    };
    // The counts follow from what differs from the start state. From 200% with a pan, the 100%
    // item changes scale and pan but not fit, giving one each. For clipping each switch notifies
    // by itself: turning off highlights alone counts 1, turning on both counts 2.
    const Case cases[] = {
        {"50% from fit", [](AppModel&) {}, [](CanvasHUDLogic& h) { h.chooseZoomItem(2); },
         [](AppModel& m) {
             // A new session starts at fit, so choosing 50% has to clear fit as well as set the
             // scale.
             EXPECT_FALSE(m.editState()->zoomToFit());
             EXPECT_EQ(m.editState()->zoomScale(), 0.5);
         },
         {.fit = 1, .scale = 1}},
        {"50% again notifies nothing", pannedAt(0.5), [](CanvasHUDLogic& h) { h.chooseZoomItem(2); },
         [](AppModel& m) { EXPECT_EQ(m.editState()->zoomScale(), 0.5); }, {}},
        {"200% keeps the pan", pannedAt(1), [](CanvasHUDLogic& h) { h.chooseZoomItem(4); },
         [](AppModel& m) {
             // Unlike the 100% item, 200% changes the scale alone; the pan set by the start step
             // must survive.
             EXPECT_EQ(m.editState()->zoomScale(), 2);
             EXPECT_EQ(m.editState()->panOffset(), QSizeF(30, -20));
         },
         {.scale = 1}},
        {"100% (Ctrl+1) resets the pan", pannedAt(2), [](CanvasHUDLogic& h) { h.chooseZoomItem(3); },
         [](AppModel& m) {
             EXPECT_FALSE(m.editState()->zoomToFit());
             EXPECT_EQ(m.editState()->zoomScale(), 1);
             EXPECT_EQ(m.editState()->panOffset(), QSizeF(0, 0));
         },
         {.scale = 1, .pan = 1}},
        {"Zoom to Fit resets the pan", pannedAt(1), [](CanvasHUDLogic& h) { h.chooseZoomItem(0); },
         [](AppModel& m) {
             EXPECT_TRUE(m.editState()->zoomToFit());
             EXPECT_EQ(m.editState()->panOffset(), QSizeF(0, 0));
         },
         {.fit = 1, .pan = 1}},
        {"the separator does nothing", pannedAt(1), [](CanvasHUDLogic& h) { h.chooseZoomItem(1); }, [](AppModel&) {}, {}},
        {"a click releases the held before view", [](AppModel& m) { m.editState()->setHoldBefore(true); },
         [](CanvasHUDLogic& h) { h.cycleBeforeAfter(); },
         [](AppModel& m) {
             EXPECT_EQ(m.editState()->beforeAfterMode(), Mode::toggle);
             EXPECT_FALSE(m.editState()->holdBefore());
         },
         {.mode = 1, .hold = 1}},
        {"the current mode's item changes nothing",
         [](AppModel& m) { m.editState()->setBeforeAfterMode(Mode::split); },
         [](CanvasHUDLogic& h) { h.chooseBeforeAfter(QStringLiteral("split")); }, [](AppModel&) {}, {}},
        {"an item leaves the held before view held",
         [](AppModel& m) { m.editState()->setHoldBefore(true); },
         [](CanvasHUDLogic& h) { h.chooseBeforeAfter(QStringLiteral("sideBySide")); },
         [](AppModel& m) {
             // The hold survives here, while cycleBeforeAfter in the earlier row ends it. The two
             // paths to a new mode differ on purpose in this table, so they cannot be swapped for
             // each other.
             EXPECT_EQ(m.editState()->beforeAfterMode(), Mode::sideBySide);
             EXPECT_TRUE(m.editState()->holdBefore());
         },
         {.mode = 1}},
        {"highlights only: one click turns both off",
         [](AppModel& m) { m.histogramState()->setClipping({false, true}); },
         [](CanvasHUDLogic& h) { h.toggleClipping(); },
         [](AppModel& m) { EXPECT_EQ(m.histogramState()->clipping(), (HistogramClipping{false, false})); },
         {.clipping = 1}},
        {"both off: one click turns both on", [](AppModel&) {}, [](CanvasHUDLogic& h) { h.toggleClipping(); },
         [](AppModel& m) { EXPECT_EQ(m.histogramState()->clipping(), (HistogramClipping{true, true})); },
         {.clipping = 2}},
        {"heal over crop in one write", [](AppModel& m) { m.editState()->setCanvasTool(Tool::crop); },
         [](CanvasHUDLogic& h) { h.toggleTool(QStringLiteral("heal")); },
         [](AppModel& m) { EXPECT_EQ(m.editState()->canvasTool(), Tool::heal); }, {.tool = 1}},
        {"heal again leaves no tool", [](AppModel& m) { m.editState()->setCanvasTool(Tool::heal); },
         [](CanvasHUDLogic& h) { h.toggleTool(QStringLiteral("heal")); },
         [](AppModel& m) { EXPECT_EQ(m.editState()->canvasTool(), Tool::none); }, {.tool = 1}},
        {"Describe flips the look bar with crop active",
         [](AppModel& m) { m.editState()->setCanvasTool(Tool::crop); },
         [](CanvasHUDLogic& h) { h.toggleLookBar(); },
         [](AppModel& m) { EXPECT_TRUE(m.editState()->aiMode()); }, {.ai = 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets its own rig, so no mode, tool or zoom carries over from the row before.
        CanvasRig rig(photos(1));
        AppModel& m = *rig.model;
        // Running this before the connections below keeps the notifications of the preparation out
        // of the counts.
        c.start(m);
        // Declared after the rig, so it is destroyed before the model it points to.
        CanvasHUDLogic hud;
        hud.setModel(&m);
        Counts counts;
        EditSessionState* e = m.editState();
        QObject::connect(e, &EditSessionState::zoomToFitChanged, [&] { ++counts.fit; });
        QObject::connect(e, &EditSessionState::zoomScaleChanged, [&] { ++counts.scale; });
        QObject::connect(e, &EditSessionState::panOffsetChanged, [&] { ++counts.pan; });
        QObject::connect(e, &EditSessionState::beforeAfterModeChanged, [&] { ++counts.mode; });
        QObject::connect(e, &EditSessionState::holdBeforeChanged, [&] { ++counts.hold; });
        QObject::connect(e, &EditSessionState::canvasToolChanged, [&] { ++counts.tool; });
        QObject::connect(e, &EditSessionState::aiModeChanged, [&] { ++counts.ai; });
        QObject::connect(m.histogramState(), &HistogramState::clippingChanged, [&] { ++counts.clipping; });
        c.act(hud);
        c.check(m);
        // The counts are written out by name because Counts has no printer of its own, and a bare
        // mismatch would not show which signal was off.
        EXPECT_EQ(counts, c.counts) << "fit " << counts.fit << " scale " << counts.scale << " pan " << counts.pan
                                    << " mode " << counts.mode << " hold " << counts.hold << " tool " << counts.tool
                                    << " clipping " << counts.clipping << " ai " << counts.ai;
    }
}

TEST(CanvasHUD, FourClicksCycleBackToOffAndOnlyTheCurrentItemIsChecked) {
    CanvasRig rig(photos(1));
    CanvasHUDLogic hud;
    hud.setModel(rig.model.get());
    // The spy is created after setModel, so only notifications caused by the clicks are counted.
    QSignalSpy changed(&hud, &CanvasHUDLogic::changed);
    std::vector<QString> seen;
    for (int click = 0; click < 4; ++click) {
        hud.cycleBeforeAfter();
        seen.push_back(hud.beforeAfterMode());
        // Counting the checked entries catches both none and several; the comparison inside the
        // loop then ties the checked one to the current mode.
        int checked = 0;
        for (const QVariant& item : hud.beforeAfterItems()) {
            const QVariantMap entry = item.toMap();
            if (entry.value(QStringLiteral("checked")).toBool()) {
                ++checked;
                EXPECT_EQ(entry.value(QStringLiteral("mode")).toString(), hud.beforeAfterMode());
            }
        }
        EXPECT_EQ(checked, 1);
    }
    // The cycle starts from off, so the first click gives toggle and the fourth returns to off.
    // One changed signal per click makes four in total.
    EXPECT_EQ(seen, (std::vector<QString>{"toggle", "split", "sideBySide", "off"}));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(hud.modeShortTitle(), QStringLiteral("B/A"));
}

// The inputs are original shown, tool, shadows, highlights and rendering. Pills come out in a
// fixed order: original, tool, then clipping, with both switches merged into one pill. Rendering
// adds no pill but sets the flag after the list. The last flag, which puts the pills at the
// bottom, is expected only with crop.
TEST(CanvasComparison, PillsInOrder) {
    struct Case {
        const char* label;
        CanvasPillsInputs in;
        CanvasPillsRow out;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"toggle with heal", {true, Tool::heal, false, false, false},
         {{{"Before · Original", true}, {"Spot Heal · [ / ] size · Esc when done", true}}, false}},
        {"crop: the original is not shown, the pills at the bottom", {false, Tool::crop, false, false, false},
         {{{"Crop · Return or Esc when done", true}}, false, true}},
        {"masks", {false, Tool::masks, false, false, false}, {{{"Local Masks · Esc when done", true}}, false}},
        {"both switches", {false, Tool::none, true, true, false}, {{{"Clipping: Shadows & Highlights", false}}, false}},
        {"shadows", {false, Tool::none, true, false, false}, {{{"Clipping: Shadows", false}}, false}},
        {"highlights", {false, Tool::none, false, true, false}, {{{"Clipping: Highlights", false}}, false}},
        {"tool, clipping, then the spinner", {false, Tool::heal, false, true, true},
         {{{"Spot Heal · [ / ] size · Esc when done", true}, {"Clipping: Highlights", false}}, true}},
        {"only rendering", {false, Tool::none, false, false, true}, {{}, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CanvasComparison::pillsRow(c.in), c.out);
    }
}

TEST(CanvasComparison, PaneGeometry) {
    // Across 1000 the parts add up as 17.5 + 470 + 12 + 1 + 12 + 470 + 17.5: two equal panes, a
    // hairline of 1 with a gap of 12 on each side, and equal margins. Of the height of 700, 24
    // lies above the pane and 68 below it.
    const SideBySideLayout l = CanvasComparison::layout({1000, 700});
    EXPECT_EQ(l.pane, (CanvasSize{470, 608}));
    EXPECT_DOUBLE_EQ(l.beforePane.x, 17.5);
    EXPECT_DOUBLE_EQ(l.beforePane.y, 24);
    EXPECT_DOUBLE_EQ(1000 - (l.afterPane.x + l.afterPane.width), 17.5);
    EXPECT_DOUBLE_EQ(l.hairlineX, 17.5 + 470 + 12);
    EXPECT_DOUBLE_EQ(l.afterPane.x, l.hairlineX + 1 + 12);

    // A 6000 x 4000 draft is limited by the pane's width: the height is 4000 * 470 / 6000 =
    // 313.33, and centring it leaves (608 - 313.33) / 2 = 147.33 above. The expected numbers are
    // rounded, hence the tolerance of 0.01.
    const CanvasRect fit = CanvasComparison::paneFit(6000, 4000, l.pane);
    EXPECT_NEAR(fit.x, 0, 1e-9);
    EXPECT_NEAR(fit.y, 147.33, 0.01);
    EXPECT_DOUBLE_EQ(fit.width, 470);
    EXPECT_NEAR(fit.height, 313.33, 0.01);

    struct Case {
        const char* label;
        CanvasSize canvas;
        int w, h;
        CanvasSize pane;
        CanvasRect fit;
    };
    // A canvas smaller than its paddings still gives a pane of 1 x 1, never zero or negative; the
    // draft in it is 2/3 high with 1/6 above. A draft with a zero side has no aspect ratio, so the
    // fit is the whole pane.
    const Case cases[] = {
        {"smaller than the paddings", {40, 30}, 6000, 4000, {1, 1}, {0, 1.0 / 6, 1, 4000.0 / 6000}},
        {"a draft of no pixels fills the pane", {1000, 700}, 0, 0, {470, 608}, {0, 0, 470, 608}},
        {"a draft of no height", {1000, 700}, 600, 0, {470, 608}, {0, 0, 470, 608}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CanvasSize pane = CanvasComparison::paneSize(c.canvas);
        EXPECT_EQ(pane, c.pane);
        // The fit uses the computed pane, not the expected one, so an error in the pane size can
        // show up in both checks.
        const CanvasRect r = CanvasComparison::paneFit(c.w, c.h, pane);
        EXPECT_NEAR(r.x, c.fit.x, 1e-9);
        EXPECT_NEAR(r.y, c.fit.y, 1e-9);
        EXPECT_NEAR(r.width, c.fit.width, 1e-9);
        EXPECT_NEAR(r.height, c.fit.height, 1e-9);
    }
}

// The before pane draws only a before draft of the photo shown; the pills follow the canvas.
TEST(CanvasComparison, BeforePaneWaitsForThisPhotosBeforeDraft) {
    // The second photo is there for the switch at the end of the test.
    LibraryFixtureOptions options = photos(2);
    options.fields = [](int, CatalogPhoto& photo) { photo.recipe.exposure = 0.25; };  // before differs from after
    CanvasRig rig(options);
    // The mode is set before the photo opens, so that opening it asks for the unedited recipe as
    // well as the edited one; the wait for two calls below relies on this.
    rig.model->editState()->setBeforeAfterMode(Mode::sideBySide);
    CanvasComparison comparison;
    comparison.setCanvasObject(rig.canvas.get());
    rig.open(0, 1000, 700);
    ASSERT_TRUE(rig.waitForCall(2));
    // Both renders are still waiting at this point, so the pane has its size but no image, and the
    // spinner stands in for it.
    EXPECT_FALSE(comparison.showsBeforeImage());
    EXPECT_TRUE(comparison.spinner());
    EXPECT_EQ(comparison.paneWidth(), 470);
    EXPECT_EQ(comparison.paneHeight(), 608);
    int before = -1;
    // The before render is found by its recipe, so the test does not depend on which of the two
    // renders was asked for first.
    for (std::size_t i = 0; i < rig.fake->callCount(); ++i) {
        if (rig.fake->call(i).recipe == uneditedLookRecipe() && before < 0) before = static_cast<int>(i);
    }
    // Stops here if no before render was found, since -1 cast to an unsigned index would be far
    // out of range.
    ASSERT_GE(before, 0);
    rig.fake->finish(std::size_t(before), 6000, 4000);
    // The finished draft reaches the canvas later, so the test waits for it; the size used gives
    // the same fit as in the geometry test.
    ASSERT_TRUE(rig.settle([&] { return comparison.showsBeforeImage(); }));
    EXPECT_NEAR(comparison.beforeFit().y(), 147.33, 0.01);
    EXPECT_NEAR(comparison.beforeFit().width(), 470, 1e-9);
    // Ends the after render too; the spinner is checked only once the canvas has nothing left to
    // render.
    rig.fake->releaseAll();
    ASSERT_TRUE(rig.settle([&] { return !rig.canvas->rendering(); }));
    EXPECT_FALSE(comparison.spinner());

    // Another photo: its before draft is not there yet, so the pane shows the spinner again.
    rig.canvas->setPhotoID(rig.photo(1).id);
    // Checked without waiting: the first photo's before draft must disappear at the switch itself,
    // not when the new draft arrives. With no draft the fit falls back to the full pane, as for a
    // draft of no pixels.
    EXPECT_FALSE(comparison.showsBeforeImage());
    EXPECT_EQ(comparison.beforeFit(), QRectF(0, 0, 470, 608));

    rig.model->editState()->setBeforeAfterMode(Mode::toggle);
    rig.model->editState()->setCanvasTool(Tool::heal);
    const QVariantList pills = comparison.pills();
    // The size is asserted before the first entry is read, and two pills are expected: the
    // original first, then the heal tool, as in the table's toggle row.
    ASSERT_EQ(pills.size(), 2);
    EXPECT_EQ(pills[0].toMap().value(QStringLiteral("text")).toString(), QStringLiteral("Before · Original"));
    // Renders asked for after the switch may still be waiting, so they are ended before the rig is
    // destroyed.
    rig.fake->releaseAll();
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The application object must exist before any test runs, because the symbol test builds
    // fonts, which need it.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
