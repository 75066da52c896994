// The mask panel and the mask overlay over the real model, catalog and undo stack on a fixture
// library (photos with no adjustments, one mask and three masks): the panel's operations as
// one table, the selection repair, the sliders through the real edit slider, the overlay's
// key, handle pick and normalisation as tables, the tint task as one timeline with a fake
// renderer, the real renderer's tint of a diagonal gradient, and the gradient drag's undo
// bracket.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include <fstream>

#include "platform/vision/FakeVisionService.hpp"
#include "render/LookRenderer.hpp"
#include "support/TestImages.hpp"
#include "render/RenderService.hpp"
#include "views/controls/EditSliderLogic.hpp"
#include "views/editor/MaskControlsLogic.hpp"
#include "views/editor/MaskList.hpp"
#include "views/editor/MaskOverlayLogic.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/support/ViewHarness.hpp"

namespace quorvel::testing {
namespace {

using Tool = ActiveEditCanvasTool;
using Drag = MaskOverlayLogic::GradientDrag;

// Sets kind and exposure and leaves everything else, the id and the gradient points included, to
// UserMask's own defaults. Tests that need other points assign them afterwards.
UserMask mask(UserMaskKind kind, double exposure = 0) {
    UserMask m;
    m.kind = kind;
    m.exposure = exposure;
    return m;
}

// Photo 0: no adjustments. Photo 1: one gradient, nothing else. Photo 2: subject, sky and a
// gradient with contrast 10. Photo 3: no adjustments, its original missing.
struct Rig {
    ViewHarness harness{{.photos = 4, .originalMissing = [](int i) { return i == 3; }}};
    // Made from the harness and declared after it, so the members' reverse destruction order takes
    // the model down while the harness still stands.
    std::unique_ptr<AppModel> model = harness.makeModel();
    // The masks keep their ids for the life of the rig, and tests address them through this
    // vector. The sky's exposure of 0.5 is the one value here that differs from zero, which lets
    // tests see that a neighbour was left alone or that a mask counts as in use.
    std::vector<UserMask> three{mask(UserMaskKind::subject), mask(UserMaskKind::sky, 0.5),
                                mask(UserMaskKind::linearGradient)};
    UserMask one = mask(UserMaskKind::linearGradient);
    // Size of the undo stack once the fixture is in place; steps() subtracts it, so tests count
    // just their own edits.
    std::size_t baseSteps = 0;

    // The order matters: launch first, then the recipes, which go straight into the catalog, and
    // the undo baseline last. Photo 2 is written through setResolvedAdjustments because it needs a
    // contrast next to its masks, while MaskList::storing is enough for photo 1.
    Rig() {
        model->launch();
        model->catalog().setRecipes({{id(1), MaskList::storing(uneditedLookRecipe(), {one})}});
        LookRecipe r = uneditedLookRecipe();
        LookAdjustments a;
        a.contrast = 10;
        a.masks = three;
        setResolvedAdjustments(r, a);
        model->catalog().setRecipes({{id(2), r}});
        baseSteps = model->undoStack().size();
    }
    const Uuid& id(int index) { return harness.fixture().photos()[static_cast<std::size_t>(index)].id; }
    QString idText(int index) { return QString::fromStdString(id(index).text()); }
    // Dereferences the catalog's lookup, so the index must belong to a photo of the fixture. The
    // recipe comes back by value: changing the result changes nothing in the catalog until it is
    // stored again.
    LookRecipe recipe(int index) { return model->catalog().photo(id(index))->recipe; }
    std::vector<UserMask> masks(int index) { return MaskList::masks(recipe(index)); }
    // Unsigned subtraction: valid as long as a test does not undo past the fixture's own baseline.
    std::size_t steps() const { return model->undoStack().size() - baseSteps; }
    // Dereferences editState(), so it may be used only while the model has one.
    EditSessionState& state() { return *model->editState(); }
    QString text(const Uuid& u) { return QString::fromStdString(u.text()); }
};

// ---- The panel -------------------------------------------------------------------------

struct PanelCase {
    const char* label;
    int photo;                       // the active and shown photo; -1: none active
    // When empty, the test sets no selection itself and whatever the panel does on appear()
    // stands.
    std::optional<int> selected;     // index of the selected mask at the start
    Tool tool;
    bool overlay;
    // Receives the rig because mask ids differ from one rig to the next; an operation has to look
    // its ids up when it runs and cannot hold them in the table.
    std::function<void(Rig&, MaskControlsLogic&)> operation;
    // Expected: mask kinds stored, adjustments present, the selected mask's index in the
    // stored list (-1 none), tool, overlay, undo steps.
    std::vector<UserMaskKind> kinds;
    // False means that the recipe has no adjustments at all, which is stricter than having
    // adjustments with an empty mask list.
    bool adjustments;
    // Besides an index and -1 there is -2: some id is selected, but no stored mask carries it. The
    // row without an active photo needs this, since addMask picks an id there although nothing is
    // written.
    int selection;
    Tool toolAfter;
    bool overlayAfter;
    std::size_t steps;
};

// Each row gets its own rig, is brought to its starting state, runs one operation through a shown
// panel and is then compared in full: stored masks, selection, tool, overlay, undo steps and what
// the panel reports.
TEST(MaskControls, PanelOperations) {
    using K = UserMaskKind;
    const std::vector<PanelCase> cases{
        {"add to a photo without adjustments", 0, std::nullopt, Tool::none, false,
         [](Rig&, MaskControlsLogic& p) { p.addMask(QStringLiteral("linearGradient")); },
         {K::linearGradient}, true, 0, Tool::masks, true, 1},
        {"add while another is selected goes to the end", 2, 0, Tool::crop, true,
         [](Rig&, MaskControlsLogic& p) { p.addMask(QStringLiteral("people")); },
         {K::subject, K::sky, K::linearGradient, K::people}, true, 3, Tool::masks, true, 1},
        {"an unknown kind adds nothing", 0, std::nullopt, Tool::none, true,
         [](Rig&, MaskControlsLogic& p) { p.addMask(QStringLiteral("clouds")); }, {}, false, -1, Tool::none, true, 0},
        {"delete the only mask", 1, 0, Tool::masks, true,
         [](Rig& r, MaskControlsLogic& p) { p.deleteMask(r.text(r.one.id)); }, {}, false, -1, Tool::masks, true, 1},
        {"delete the selected third selects the new last", 2, 2, Tool::masks, true,
         [](Rig& r, MaskControlsLogic& p) { p.deleteMask(r.text(r.three[2].id)); },
         {K::subject, K::sky}, true, 1, Tool::masks, true, 1},
        {"delete the selected second selects the last", 2, 1, Tool::masks, true,
         [](Rig& r, MaskControlsLogic& p) { p.deleteMask(r.text(r.three[1].id)); },
         {K::subject, K::linearGradient}, true, 1, Tool::masks, true, 1},
        {"delete one not selected keeps the selection", 2, 0, Tool::masks, true,
         [](Rig& r, MaskControlsLogic& p) { p.deleteMask(r.text(r.three[2].id)); },
         {K::subject, K::sky}, true, 0, Tool::masks, true, 1},
        {"a row click selects and takes the canvas", 2, 0, Tool::heal, true,
         [](Rig& r, MaskControlsLogic& p) { p.selectMask(r.text(r.three[1].id)); },
         {K::subject, K::sky, K::linearGradient}, true, 1, Tool::masks, true, 0},
        {"overlay on in the crop tool takes the canvas", 2, 0, Tool::crop, false,
         [](Rig&, MaskControlsLogic& p) { p.setOverlay(true); },
         {K::subject, K::sky, K::linearGradient}, true, 0, Tool::masks, true, 0},
        {"overlay on then off leaves the masks tool", 2, 0, Tool::crop, false,
         [](Rig&, MaskControlsLogic& p) {
             // Switching on moves the tool from crop to masks, and switching off again does not
             // move it back. The next row starts with the overlay on and shows that switching off
             // by itself never touches the tool.
             p.setOverlay(true);
             p.setOverlay(false);
         },
         {K::subject, K::sky, K::linearGradient}, true, 0, Tool::masks, false, 0},
        {"overlay off in the crop tool leaves the tool", 2, 0, Tool::crop, true,
         [](Rig&, MaskControlsLogic& p) { p.setOverlay(false); },
         {K::subject, K::sky, K::linearGradient}, true, 0, Tool::crop, false, 0},
        {"reverse and reset are one step each", 2, 2, Tool::none, true,
         [](Rig& r, MaskControlsLogic& p) {
             // Reverse swaps the default points, so the reset that follows has a real change to
             // make; two operations therefore give two steps.
             p.reverseGradient(r.text(r.three[2].id));
             p.resetGradient(r.text(r.three[2].id));
         },
         {K::subject, K::sky, K::linearGradient}, true, 2, Tool::masks, true, 2},
        {"a mask the recipe no longer holds changes nothing", 2, 0, Tool::none, true,
         [](Rig& r, MaskControlsLogic& p) {
             // A random id matches no mask. The row expects no undo step and the same three masks,
             // yet the tool goes from none to masks: the canvas is taken even when there is
             // nothing to edit.
             p.deleteMask(r.text(Uuid::random()));
             p.reverseGradient(r.text(Uuid::random()));
         },
         {K::subject, K::sky, K::linearGradient}, true, 0, Tool::masks, true, 0},
        {"add without an active photo still selects and takes the canvas", -1, std::nullopt, Tool::none, false,
         [](Rig&, MaskControlsLogic& p) { p.addMask(QStringLiteral("sky")); }, {}, false, -2, Tool::masks, true, 0},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig;
        // Without an active photo the panel still shows photo 0, so the row can tell the shown
        // photo from the active one: a write needs the latter.
        const int shown = c.photo < 0 ? 0 : c.photo;
        if (c.photo >= 0) rig.model->select(rig.id(c.photo));
        else rig.model->setActiveID(std::nullopt);
        // Tool, overlay and selection are set before the panel exists, so that appear() meets them
        // as a state it finds and not as changes it has to follow.
        rig.state().setCanvasTool(c.tool);
        rig.state().setShowMaskOverlay(c.overlay);
        const std::vector<UserMask> before = rig.masks(shown);
        // The table's index becomes an id here, taken from the list as stored before the
        // operation; at() throws if a row names a mask the photo lacks.
        if (c.selected) rig.state().setSelectedMaskID(before.at(static_cast<std::size_t>(*c.selected)).id);
        MaskControlsLogic panel;
        panel.setModel(rig.model.get());
        panel.setPhotoID(rig.idText(shown));
        // From here on the panel repairs the selection, so a photo with masks would get its first
        // one selected if the row had set none.
        panel.appear();
        c.operation(rig, panel);

        const std::vector<UserMask> after = rig.masks(shown);
        std::vector<UserMaskKind> kinds;
        for (const auto& m : after) kinds.push_back(m.kind);
        EXPECT_EQ(kinds, c.kinds);
        // Photo 1 holds nothing but its gradient, so deleting that mask has to remove the
        // adjustments as a whole. On photo 2 the contrast of 10 and the remaining masks keep them.
        EXPECT_EQ(rig.recipe(shown).adjustments.has_value(), c.adjustments);
        if (c.adjustments) {
            // The mask list is itself optional inside the adjustments and has to be present
            // exactly when masks are expected.
            EXPECT_EQ(rig.recipe(shown).adjustments->masks.has_value(), !c.kinds.empty());
        }
        if (c.selection == -2) {
            // The selected id belongs to a mask that was not stored, so there is no list entry to
            // compare it with; that an id is set is all that can be checked.
            EXPECT_TRUE(rig.state().selectedMaskID().has_value());
        } else if (c.selection < 0) {
            EXPECT_FALSE(rig.state().selectedMaskID().has_value());
        } else {
            // Indexes the list as it is after the operation. Deleting the second of three masks
            // with expected selection 1 therefore means the former third, the gradient, which has
            // moved up.
            EXPECT_EQ(rig.state().selectedMaskID(), after.at(static_cast<std::size_t>(c.selection)).id);
        }
        EXPECT_EQ(rig.state().canvasTool(), c.toolAfter);
        EXPECT_EQ(rig.state().showMaskOverlay(), c.overlayAfter);
        EXPECT_EQ(rig.steps(), c.steps);
        // What the panel shows follows: the intro and no toggle without masks.
        EXPECT_EQ(panel.hasMasks(), !c.kinds.empty());
        EXPECT_EQ(panel.rowCount(), static_cast<int>(c.kinds.size()));
    }
}

// Follows one gradient from its creation through two reversals and a reset, on a panel that never
// appeared: adding and editing do not depend on appear().
TEST(MaskControls, NewMaskValuesAndGradientPoints) {
    Rig rig;
    rig.model->select(rig.id(0));
    MaskControlsLogic panel;
    panel.setModel(rig.model.get());
    panel.setPhotoID(rig.idText(0));
    panel.addMask(UserMaskKind::linearGradient);
    const UserMask added = rig.masks(0).at(0);
    EXPECT_EQ(added.start, (UserMask::Point{0.5, 0.15}));
    EXPECT_EQ(added.end, (UserMask::Point{0.5, 0.75}));
    // A new mask has no adjustment set yet, so neither the static check nor the row's role reports
    // it as in use.
    EXPECT_FALSE(MaskControlsLogic::inUse(added));
    EXPECT_FALSE(panel.data(panel.index(0), MaskControlsLogic::InUseRole).toBool());
    // addMask made this selection itself; the repair that appear() would do has not run.
    EXPECT_TRUE(panel.data(panel.index(0), MaskControlsLogic::SelectedRole).toBool());

    // Reverse twice gives back the first points; Reset Gradient the new-mask points.
    LookRecipe r = rig.recipe(0);
    auto list = MaskList::masks(r);
    // Both points move away from the defaults and differ from each other in x and y. With the
    // default points, which share x = 0.5, a reversal that forgot x would go unnoticed, and a
    // reset would have nothing to restore.
    list[0].start = {0.1, 0.2};
    list[0].end = {0.9, 0.7};
    // Stored through the model before the panel acts, because the panel works on the recipe as it
    // is held there and not on this local list.
    rig.model->setRecipe(MaskList::storing(r, list));
    panel.reverseGradient(rig.text(added.id));
    EXPECT_EQ(rig.masks(0)[0].start, (UserMask::Point{0.9, 0.7}));
    EXPECT_EQ(rig.masks(0)[0].end, (UserMask::Point{0.1, 0.2}));
    panel.reverseGradient(rig.text(added.id));
    EXPECT_EQ(rig.masks(0)[0].start, (UserMask::Point{0.1, 0.2}));
    EXPECT_EQ(rig.masks(0)[0].end, (UserMask::Point{0.9, 0.7}));
    panel.resetGradient(rig.text(added.id));
    EXPECT_EQ(rig.masks(0)[0].start, UserMask::defaultStart);
    EXPECT_EQ(rig.masks(0)[0].end, UserMask::defaultEnd);
    // The edits changed the mask in place. A new id would drop the selection, which refers to
    // masks by id.
    EXPECT_EQ(rig.masks(0)[0].id, added.id);
}

TEST(MaskControls, RowsNotesAndIcons) {
    // The index counts from zero and the title from one: index 1 reads "2" and index 9 reads "10".
    EXPECT_EQ(MaskControlsLogic::rowTitle(1, UserMaskKind::sky), QStringLiteral("2 \u00B7 Sky"));
    EXPECT_EQ(MaskControlsLogic::rowTitle(9, UserMaskKind::linearGradient), QStringLiteral("10 \u00B7 Linear Gradient"));
    struct Row {
        UserMaskKind kind;
        const char* icon;
        const char* note;
    };
    for (const Row& r : {Row{UserMaskKind::subject, "viewfinder.circle", ""},
                         Row{UserMaskKind::sky, "cloud.sun",
                             "Sky is an estimate. Check the overlay; add a gradient to refine placement."},
                         Row{UserMaskKind::background, "square.2.layers.3d.bottom.filled", ""},
                         Row{UserMaskKind::people, "person.2", ""},
                         Row{UserMaskKind::linearGradient, "rectangle.lefthalf.inset.filled",
                             "Drag handles on the photo from full effect to no effect."}}) {
        SCOPED_TRACE(std::string(rawValue(r.kind)));
        EXPECT_EQ(MaskControlsLogic::icon(r.kind), QString::fromLatin1(r.icon));
        EXPECT_EQ(MaskControlsLogic::note(r.kind), QString::fromLatin1(r.note));
    }
    Rig rig;
    rig.model->select(rig.id(2));
    MaskControlsLogic panel;
    panel.setModel(rig.model.get());
    panel.setPhotoID(rig.idText(2));
    panel.appear();
    EXPECT_EQ(panel.data(panel.index(1), MaskControlsLogic::TitleRole).toString(), QStringLiteral("2 \u00B7 Sky"));
    // The sky mask's exposure of 0.5 is what makes it count as in use.
    EXPECT_TRUE(panel.data(panel.index(1), MaskControlsLogic::InUseRole).toBool());
    // appear() selected the first mask, the subject, which has no gradient to reverse or reset.
    // Selecting the third changes the answer at once, with no call on the panel in between.
    EXPECT_FALSE(panel.showsGradientButtons());
    rig.state().setSelectedMaskID(rig.three[2].id);
    EXPECT_TRUE(panel.showsGradientButtons());
    EXPECT_EQ(panel.values().size(), 4);
    EXPECT_EQ(panel.kinds().size(), 5);
    // The overlay starts switched on in a new rig, hence the open eye before anything has set it.
    EXPECT_EQ(panel.overlayIcon(), QStringLiteral("eye"));
    rig.state().setShowMaskOverlay(false);
    EXPECT_EQ(panel.overlayIcon(), QStringLiteral("eye.slash"));
}

// One panel walks over several photos as the view would do it: the model's selection changes
// first, then the panel is told the photo. The repair happens inside appear() and setPhotoID(), so
// the checks follow without waiting.
TEST(MaskControls, SelectionFollowsThePhotoAndItsIds) {
    Rig rig;
    rig.model->select(rig.id(2));
    MaskControlsLogic panel;
    panel.setModel(rig.model.get());
    panel.setPhotoID(rig.idText(2));
    // Not shown yet: nothing is repaired.
    EXPECT_FALSE(rig.state().selectedMaskID());
    panel.appear();
    EXPECT_EQ(rig.state().selectedMaskID(), rig.three[0].id);

    // A photo lacking the selected id selects its first mask; one without masks clears.
    rig.model->select(rig.id(1));
    panel.setPhotoID(rig.idText(1));
    // Still selected from photo 2 was its subject mask, an id that photo 1 does not hold, so the
    // photo's own mask takes over.
    EXPECT_EQ(rig.state().selectedMaskID(), rig.one.id);
    rig.model->select(rig.id(0));
    panel.setPhotoID(rig.idText(0));
    EXPECT_FALSE(rig.state().selectedMaskID());

    // The same ids pasted onto another photo keep the selection.
    rig.model->select(rig.id(2));
    panel.setPhotoID(rig.idText(2));
    rig.state().setSelectedMaskID(rig.three[1].id);
    // Copying the recipe copies the mask ids with it, as a paste does. It is stored before photo 0
    // is shown, so the repair finds the selected id there and has no reason to fall back on the
    // first mask.
    rig.model->catalog().setRecipes({{rig.id(0), rig.recipe(2)}});
    rig.model->select(rig.id(0));
    panel.setPhotoID(rig.idText(0));
    EXPECT_EQ(rig.state().selectedMaskID(), rig.three[1].id);

    // A selected id missing from the recipe shows no sliders.
    rig.state().setSelectedMaskID(Uuid::random());
    // Setting the id directly does not run the repair; the panel must then treat the unknown id as
    // no selection and not look for a mask to show.
    EXPECT_FALSE(panel.hasSelection());
}

// The slider as the panel binds it: its value from the panel, its writes to the panel.
struct MaskSlider {
    EditSliderLogic logic;
    MaskSlider(Rig& rig, MaskControlsLogic& panel, MaskField field, const Uuid& id) {
        // The field's numeric value is the index into maskFields(), so the table's order has to
        // match the enum's.
        const MaskFieldInfo& f = maskFields()[static_cast<std::size_t>(field)];
        logic.setLower(f.lower);
        logic.setUpper(f.upper);
        // Passes the length along with the pointer, so the format text need not end in a null
        // character.
        logic.setFormatName(QString::fromLatin1(f.format.data(), static_cast<qsizetype>(f.format.size())));
        // Makes the slider bracket a gesture for undo, which is what turns the many writes of a
        // drag into one step.
        logic.setTracksUndo(true);
        logic.setModel(rig.model.get());
        logic.updateValue(panel.value(id, field));
        // After each write the value is read back from the panel, so the slider goes on from what
        // was stored and not from what was asked for: a typed 0.123 comes back as 0.12. The logic
        // is also the context object, so the connection ends with it.
        QObject::connect(&logic, &EditSliderLogic::write, &logic, [&panel, field, id, this](double v) {
            panel.write(id, field, v);
            logic.updateValue(panel.value(id, field));
        });
    }
};

TEST(MaskControls, SlidersStoreQuantisedClampedValuesAsOneStepPerGesture) {
    Rig rig;
    rig.model->select(rig.id(2));
    MaskControlsLogic panel;
    panel.setModel(rig.model.get());
    panel.setPhotoID(rig.idText(2));
    panel.appear();
    const Uuid id = rig.three[0].id;
    MaskSlider exposure(rig, panel, MaskField::exposure, id);

    exposure.logic.beginTyping();
    exposure.logic.setDraftText(QStringLiteral("0.123"));
    exposure.logic.commitTypedValue();
    // Stored in hundredths, so 0.123 is rounded to 0.12.
    EXPECT_DOUBLE_EQ(rig.masks(2)[0].exposure, 0.12);
    EXPECT_EQ(rig.steps(), 1u);
    // Writing a mask value also puts the canvas in the masks tool.
    EXPECT_EQ(rig.state().canvasTool(), Tool::masks);

    // A drag far past the right end stores 3, as one step.
    for (double x : {10.0, 200.0, 900.0, 4000.0}) exposure.logic.dragChanged(0, x, 100, false);
    exposure.logic.dragEnded();
    EXPECT_DOUBLE_EQ(rig.masks(2)[0].exposure, 3);
    EXPECT_EQ(rig.steps(), 2u);
    // The drag's edit bracket is closed again; left open, it would swallow later edits.
    EXPECT_FALSE(rig.state().interacting());

    // A double-click reset stores 0; the other masks are untouched.
    exposure.logic.setValue(0, true);
    EXPECT_DOUBLE_EQ(rig.masks(2)[0].exposure, 0);
    EXPECT_DOUBLE_EQ(rig.masks(2)[1].exposure, 0.5);
    EXPECT_EQ(rig.steps(), 3u);

    // Without an active photo the value reads 0 and nothing is written.
    rig.model->setActiveID(std::nullopt);
    // The sky's stored exposure is 0.5, so a reading of 0 shows that the panel asks for the active
    // photo first and not just for the mask.
    EXPECT_EQ(panel.value(rig.three[1].id, MaskField::exposure), 0);
    panel.write(rig.three[1].id, MaskField::exposure, 1);
    EXPECT_EQ(rig.steps(), 3u);
}

// ---- The overlay ----------------------------------------------------------------------

TEST(MaskOverlay, KeyScalesBothSidesByOneFactor) {
    struct Row {
        const char* label;
        QSizeF size;
        int width;
        int height;
    };
    // One mask serves all rows; the size alone is under test there.
    const UserMask m = mask(UserMaskKind::sky);
    // The longer side is brought down to at most 1200 and the other side follows with the same
    // factor. 3000 x 2000 is scaled by 0.4 to 1200 x 800, and 1000 x 1500 by 0.8 to 800 x 1200.
    // Smaller sizes are just rounded: 533.5 becomes 534. No side falls below 1, so 12000 x 3,
    // scaled by 0.1, gives 1200 x 1 and not 1200 x 0; sizes that are not finite give 1 x 1.
    for (const Row& r : {Row{"3000 x 2000", {3000, 2000}, 1200, 800}, Row{"2400 x 1600", {2400, 1600}, 1200, 800},
                         Row{"portrait 1000 x 1500", {1000, 1500}, 800, 1200}, Row{"small", {800.4, 533.5}, 800, 534},
                         Row{"under a pixel", {0.3, 0.2}, 1, 1}, Row{"not finite", {NAN, INFINITY}, 1, 1},
                         Row{"very thin", {12000, 3}, 1200, 1}}) {
        SCOPED_TRACE(r.label);
        const auto key = MaskOverlayLogic::overlayKey(Uuid::random(), &m, uneditedLookRecipe(), r.size, true);
        EXPECT_EQ(key.width, r.width);
        EXPECT_EQ(key.height, r.height);
    }
    // The mask's adjustments are not part of the key; its points, the crop and the aspect are.
    const Uuid photo = Uuid::random();
    // A copy with the same id, so a difference between the keys can come only from the fields
    // changed below.
    UserMask changed = m;
    changed.exposure = 2;
    const auto base = MaskOverlayLogic::overlayKey(photo, &m, uneditedLookRecipe(), {900, 600}, true);
    // Equal keys are what keeps a slider drag from starting a render for every value; the tint
    // task's timeline relies on it.
    EXPECT_EQ(MaskOverlayLogic::overlayKey(photo, &changed, uneditedLookRecipe(), {900, 600}, true), base);
    // The exposure of 2 stays in place. It has just been shown not to count, so the moved point
    // alone makes this key differ.
    changed.start.x = 0.3;
    EXPECT_NE(MaskOverlayLogic::overlayKey(photo, &changed, uneditedLookRecipe(), {900, 600}, true), base);
    LookRecipe cropped = uneditedLookRecipe();
    cropped.crop = CropBox{0.1, 0.1, 0.5, 0.5};
    EXPECT_NE(MaskOverlayLogic::overlayKey(photo, &m, cropped, {900, 600}, true), base);
    EXPECT_NE(MaskOverlayLogic::overlayKey(photo, &m, uneditedLookRecipe(), {900, 600}, false), base);
    // Without a mask the key carries no mask id, and the null pointer is an accepted input.
    EXPECT_FALSE(MaskOverlayLogic::overlayKey(photo, nullptr, uneditedLookRecipe(), {900, 600}, false).maskID);
}

TEST(MaskOverlay, HandlePick) {
    // Start at (100, 100), end 10 points to the right, on a 400 x 400 rectangle.
    UserMask m = mask(UserMaskKind::linearGradient);
    // On 400 x 400 a coordinate of 0.25 is 100 points and 0.275 is 110, so the handles of the
    // first two rows lie 10 points apart and both are within reach of one press.
    m.start = {0.25, 0.25};
    m.end = {0.275, 0.25};
    struct Row {
        const char* label;
        UserMask::Point end;
        QPointF at;
        Drag expected;
    };
    // The nearer handle wins: a press at x = 109 is 9 points from the start and 1 from the end. An
    // end at 0.31 lies at 124, so a press at 112 is 12 from both, and the tie goes to the start. A
    // handle exactly 20 points away is out of reach already, and a press that reaches neither
    // draws a new gradient.
    for (const Row& r : {
             Row{"on the start, end 10 points away", {0.275, 0.25}, {100, 100}, Drag::start},
             Row{"nearer the end", {0.275, 0.25}, {109, 100}, Drag::end},
             Row{"12 points from both", {0.31, 0.25}, {112, 100}, Drag::start},
             Row{"25 points from both", {0.375, 0.25}, {125, 100}, Drag::drawNew},
             Row{"near the end only", {0.75, 0.75}, {300, 290}, Drag::end},
             Row{"just 20 points away", {0.75, 0.75}, {120, 100}, Drag::drawNew},
         }) {
        SCOPED_TRACE(r.label);
        m.end = r.end;
        EXPECT_EQ(MaskOverlayLogic::pickHandle(r.at, m, {400, 400}), r.expected);
    }
}

TEST(MaskOverlay, NormalizedPoint) {
    struct Row {
        const char* label;
        QPointF at;
        QSizeF size;
        UserMask::Point expected;
    };
    // Each coordinate is divided by its side and clamped to 0 to 1, with the side taken as at
    // least 1 so that an empty rectangle cannot divide by zero: 3 over a width of 0 counts as 3 /
    // 1 and is clamped to 1. Values that are not finite become 0.5, infinity too, so that test has
    // to come before the clamp.
    for (const Row& r : {
             Row{"inside", {50, 30}, {200, 100}, {0.25, 0.3}},
             Row{"past the edges", {-20, 130}, {200, 100}, {0, 1}},
             Row{"narrower than a point", {0.5, 0.25}, {0.5, 0.5}, {0.5, 0.25}},
             Row{"not finite", {NAN, INFINITY}, {200, 100}, {0.5, 0.5}},
             Row{"empty rectangle", {3, 0.2}, {0, 0}, {1, 0.2}},
         }) {
        SCOPED_TRACE(r.label);
        const UserMask::Point p = MaskOverlayLogic::normalizedPoint(r.at, r.size);
        EXPECT_DOUBLE_EQ(p.x, r.expected.x);
        EXPECT_DOUBLE_EQ(p.y, r.expected.y);
    }
}

// The tint renders held by the test: every maskOverlay call waits on its pool thread until the
// test ends it; the original of a photo in `missing` cannot be found.
class FakeMaskRenderer final : public EditorRenderer {
public:
    // Read on the pool thread without the lock, so a test has to set it before the overlay can
    // start a render.
    std::optional<Uuid> missing;

    CapturedPhoto capturedPhoto(const CatalogPhoto& photo, std::stop_token) const override {
        // Thrown before any tint is asked for, so such a photo leaves count() at zero. An empty
        // optional equals no id, which makes finding the original the default.
        if (missing == photo.id) throw std::runtime_error("The original can't be found.");
        CapturedPhoto captured;
        captured.id = photo.id;
        return captured;
    }
    DraftPreview draftPreview(const CapturedPhoto&, const LookRecipe&, double, bool, std::stop_token) const override {
        return {};
    }
    DraftPreview fullImagePreview(const CapturedPhoto&, const LookRecipe&, std::stop_token) const override { return {}; }
    // The canvas's thumbnail sync is not under test here: it sees a failed render.
    std::vector<std::uint8_t> thumbnailJPEG(const CapturedPhoto&, const LookRecipe&, double,
                                            std::stop_token) const override {
        throw std::runtime_error("This renderer makes no thumbnails.");
    }
    std::optional<Bitmap> maskOverlay(const CapturedPhoto&, const UserMask& mask, const LookRecipe&, double width,
                                      double height, std::stop_token stop) const override {
        std::unique_lock lock(mutex_);
        // Recorded and announced before the wait, so count() tells the test that a render has
        // started, not that it has ended.
        calls_.push_back({mask, width, height, stop});
        // Remembered because other calls may be added while this one waits.
        const std::size_t index = calls_.size() - 1;
        changed_.notify_all();
        // The wait gives up the mutex, which lets the test call end() and other renders register.
        // A stop request does not notify this condition by itself; poke() has to follow it.
        changed_.wait(lock, [&] { return calls_[index].ended || stop.stop_requested(); });
        Call& c = calls_[index];
        // Being ended counts for more than being stopped: a call the test has ended delivers its
        // result even if a stop was requested as well, and one that was merely stopped reports
        // cancellation.
        if (!c.ended) throw TaskCancelled();
        if (c.error) throw std::runtime_error("render failed");
        return c.result;
    }
    struct Call {
        UserMask mask;
        double width = 0;
        double height = 0;
        // Kept so the test can see that the overlay cancelled this very run, even before the
        // waiting thread has noticed.
        std::stop_token stop;
        bool ended = false;
        bool error = false;
        // Left empty with error false, this means a render that succeeded but found no region.
        std::optional<Bitmap> result;
    };
    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    // Returns a copy made under the lock, so the test can read it while pool threads go on adding
    // and finishing calls.
    Call call(std::size_t i) const {
        std::lock_guard lock(mutex_);
        return calls_.at(i);
    }
    // Outcome and ended flag are set under one lock, so the waiting thread cannot wake to a call
    // that is ended but has no result yet.
    void end(std::size_t i, std::optional<Bitmap> result, bool error = false) {
        std::lock_guard lock(mutex_);
        calls_.at(i).ended = true;
        calls_.at(i).error = error;
        calls_.at(i).result = std::move(result);
        changed_.notify_all();
    }
    // Wakes calls whose stop was requested.
    void poke() { changed_.notify_all(); }
    ~FakeMaskRenderer() override {
        std::lock_guard lock(mutex_);
        for (auto& c : calls_) c.ended = true;
        changed_.notify_all();
    }

private:
    // Mutable, as are the condition and the list, because the renderer interface is const and
    // still has to record its calls.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable std::deque<Call> calls_;
};

// Four bytes for each of 4 x 4 pixels, 64 in all. The logic under test looks at whether there is a
// tint, so its size need not match the request.
Bitmap tinyTint() { return Bitmap{std::vector<std::uint8_t>(4 * 4 * 4, 60), 4, 4}; }

// Keeps the event loop running while it polls, so results that pool threads post to the main
// thread can arrive. The 20 seconds are a limit for failure; it returns as soon as the condition
// holds.
bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

struct OverlayRig : Rig {
    std::shared_ptr<FakeMaskRenderer> fake = std::make_shared<FakeMaskRenderer>();
    // Held by pointer so that a test can destroy it in the middle of a drag or a render.
    std::unique_ptr<MaskOverlayLogic> overlay = std::make_unique<MaskOverlayLogic>();

    // Prepares everything but does not call appear(): tests first choose tool and selection, so
    // the first key they see is the one they meant.
    explicit OverlayRig(int photo, QSizeF imageSize = {3000, 2000}) {
        model->select(id(photo));
        overlay->setRenderer(fake);
        overlay->setModel(model.get());
        overlay->setPhotoID(idText(photo));
        // The offset (50, 40) shows whether a coordinate includes the rectangle's origin. This is
        // the size on screen, while the size of the tint follows from the image size set next.
        overlay->setImageRect(QRectF(50, 40, 600, 400));
        overlay->setImageSize(imageSize);
    }
    ~OverlayRig() {
        // The overlay goes first and cancels its render; poke() then wakes the waiting thread to
        // see that, and the short wait lets it finish and lets its posts be delivered. All this
        // has to happen before the members and the base class's model are destroyed.
        overlay.reset();
        fake->poke();
        QTest::qWait(50);
    }
};

// The fake's calls are numbered across the whole test: 0 sky, 1 subject (cancelled), 2 gradient, 3
// subject (fails), 4 subject after the overlay is switched on again.
TEST(MaskOverlay, TintTaskTimeline) {
    OverlayRig rig(2);
    rig.state().setCanvasTool(Tool::masks);
    rig.state().setSelectedMaskID(rig.three[1].id);
    rig.overlay->appear();

    // The first key renders at 1200 x 800 with the pill's spinner.
    ASSERT_TRUE(waitFor([&] { return rig.fake->count() == 1; }));
    EXPECT_EQ(rig.fake->call(0).width, 1200);
    EXPECT_EQ(rig.fake->call(0).height, 800);
    EXPECT_TRUE(rig.overlay->isLoading());
    EXPECT_TRUE(rig.overlay->showsPill());
    rig.fake->end(0, tinyTint());
    ASSERT_TRUE(waitFor([&] { return rig.overlay->hasTint(); }));
    EXPECT_FALSE(rig.overlay->isLoading());
    EXPECT_FALSE(rig.overlay->showsPill());

    // A mask slider change keeps the key: no render, the tint stays.
    MaskControlsLogic panel;
    panel.setModel(rig.model.get());
    panel.setPhotoID(rig.idText(2));
    panel.write(rig.three[1].id, MaskField::exposure, 1.5);
    // Nothing can be waited for when nothing should happen, so the loop runs briefly to give an
    // unwanted render the chance to show up.
    QTest::qWait(30);
    EXPECT_EQ(rig.fake->count(), 1u);
    EXPECT_TRUE(rig.overlay->hasTint());

    // Another mask: the tint goes at once and a render starts; a third key cancels it.
    rig.state().setSelectedMaskID(rig.three[0].id);
    // Checked with no wait in between: the old mask's tint has to go within the selection change
    // itself, or it would be drawn for the wrong mask until the render ends.
    EXPECT_FALSE(rig.overlay->hasTint());
    ASSERT_TRUE(waitFor([&] { return rig.fake->count() == 2; }));
    rig.state().setSelectedMaskID(rig.three[2].id);
    // The request comes with the key change, before the third render exists. The pool thread still
    // sleeps in the fake and learns of it through poke().
    EXPECT_TRUE(rig.fake->call(1).stop.stop_requested());
    rig.fake->poke();
    ASSERT_TRUE(waitFor([&] { return rig.fake->count() == 3; }));
    // Gives the cancelled run time to report its end, which is the event the next two checks are
    // about.
    QTest::qWait(30);
    // The cancelled run's end leaves the live run's spinner and shows nothing.
    EXPECT_TRUE(rig.overlay->isLoading());
    EXPECT_FALSE(rig.overlay->statusMessage());

    // No region: no tint, the message.
    rig.fake->end(2, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !rig.overlay->isLoading(); }));
    EXPECT_FALSE(rig.overlay->hasTint());
    EXPECT_EQ(rig.overlay->statusText(), QStringLiteral("No region detected. Try a Linear Gradient."));

    // A failing render: the unavailable message; the next key clears it first.
    rig.state().setSelectedMaskID(rig.three[0].id);
    // The message of the earlier key goes at once and does not wait for the new result.
    EXPECT_FALSE(rig.overlay->statusMessage());
    ASSERT_TRUE(waitFor([&] { return rig.fake->count() == 4; }));
    rig.fake->end(3, std::nullopt, true);
    ASSERT_TRUE(waitFor([&] { return !rig.overlay->isLoading(); }));
    EXPECT_EQ(rig.overlay->statusText(), QStringLiteral("Mask preview unavailable."));

    // The overlay switched off: no render, no pill; gone away: nothing left running.
    rig.state().setShowMaskOverlay(false);
    QTest::qWait(30);
    EXPECT_EQ(rig.fake->count(), 4u);
    EXPECT_FALSE(rig.overlay->showsPill());
    EXPECT_FALSE(rig.overlay->statusMessage());
    // The key is that of the render that failed, yet switching back on starts a fresh one.
    rig.state().setShowMaskOverlay(true);
    ASSERT_TRUE(waitFor([&] { return rig.fake->count() == 5; }));
    rig.overlay->disappear();
    // disappear() cancels and clears the spinner before it returns; the fake has not been woken
    // yet.
    EXPECT_TRUE(rig.fake->call(4).stop.stop_requested());
    EXPECT_FALSE(rig.overlay->isLoading());
}

TEST(MaskOverlay, MissingOriginalAndMissingMask) {
    OverlayRig rig(0);
    // Set before appear() and before there is a mask, so the first attempt to render already meets
    // the missing original.
    rig.fake->missing = rig.id(0);
    MaskControlsLogic panel;
    panel.setModel(rig.model.get());
    panel.setPhotoID(rig.idText(0));
    rig.overlay->appear();
    // Adding the mask selects it and switches the masks tool on, which is enough to give the
    // overlay something to render.
    panel.addMask(UserMaskKind::subject);
    ASSERT_TRUE(waitFor([&] { return rig.overlay->statusMessage().has_value(); }));
    EXPECT_EQ(rig.overlay->statusText(), QStringLiteral("Mask preview unavailable."));
    EXPECT_FALSE(rig.overlay->hasTint());
    // The failure happened while the photo was being captured, so no tint was ever requested.
    EXPECT_EQ(rig.fake->count(), 0u);

    // A selected id the recipe does not hold: nothing shows.
    rig.state().setSelectedMaskID(Uuid::random());
    // Without a matching mask the overlay shows nothing, and the failure message from before
    // brings up no pill either.
    EXPECT_FALSE(rig.overlay->show());
    EXPECT_FALSE(rig.overlay->showsPill());
    EXPECT_FALSE(rig.overlay->showsGradientHandles());
}

TEST(MaskOverlay, HandlesShowOnlyForAGradientInTheMasksTool) {
    OverlayRig rig(2);
    rig.overlay->appear();
    rig.state().setSelectedMaskID(rig.three[2].id);
    // With the overlay off the tint is hidden, but the handles stay: they depend on the tool and
    // the mask's kind, not on this switch.
    rig.state().setShowMaskOverlay(false);
    rig.state().setCanvasTool(Tool::masks);
    EXPECT_TRUE(rig.overlay->showsGradientHandles());
    EXPECT_FALSE(rig.overlay->show());
    // The start point in overlay space: imageRect (50, 40, 600, 400) and start (0.5, 0.15).
    EXPECT_EQ(rig.overlay->startPoint(), QPointF(350, 100));
    rig.state().setCanvasTool(Tool::none);
    EXPECT_FALSE(rig.overlay->showsGradientHandles());
    rig.state().setSelectedMaskID(rig.three[0].id);
    rig.state().setShowMaskOverlay(true);
    // The tool is still none: the tint needs a selected mask and the switch, not the masks tool.
    EXPECT_TRUE(rig.overlay->show());
    EXPECT_FALSE(rig.overlay->showsGradientHandles());
}

TEST(MaskOverlay, AHandleDragIsOneUndoStepAndAlwaysEnds) {
    OverlayRig rig(2);
    rig.state().setCanvasTool(Tool::masks);
    rig.state().setSelectedMaskID(rig.three[2].id);
    rig.overlay->appear();
    // Surface 600 x 400: start (0.5, 0.15) at (300, 60).
    rig.overlay->gradientDragChanged(300, 60, 310, 80);
    EXPECT_TRUE(rig.state().interacting());
    rig.overlay->gradientDragChanged(300, 60, 330, 100);
    // 900 / 600 is 1.5 and is clamped to 1, and 120 / 400 is 0.3, which gives the point expected
    // below.
    rig.overlay->gradientDragChanged(300, 60, 900, 120);
    rig.overlay->gradientDragEnded();
    EXPECT_FALSE(rig.state().interacting());
    EXPECT_EQ(rig.steps(), 1u);
    EXPECT_EQ(rig.masks(2)[2].start, (UserMask::Point{1, 0.3}));
    EXPECT_EQ(rig.masks(2)[2].end, UserMask::defaultEnd);
    EXPECT_EQ(rig.masks(2)[1], rig.three[1]);

    // Away from both handles: a new gradient from the press point.
    rig.overlay->gradientDragChanged(60, 200, 120, 380);
    rig.overlay->gradientDragEnded();
    EXPECT_EQ(rig.masks(2)[2].start, (UserMask::Point{0.1, 0.5}));
    EXPECT_EQ(rig.masks(2)[2].end, (UserMask::Point{0.2, 0.95}));
    EXPECT_EQ(rig.steps(), 2u);
    rig.model->undo();
    // One undo takes back the second drag as a whole and returns to the first drag's result, not
    // to the default points.
    EXPECT_EQ(rig.masks(2)[2].start, (UserMask::Point{1, 0.3}));

    // Destroyed mid-drag: the edit is closed.
    rig.overlay->gradientDragChanged(300, 60, 320, 60);
    EXPECT_TRUE(rig.state().interacting());
    // No gradientDragEnded() comes in this case, so the overlay's destruction has to close the
    // edit; an open one would leave the model interacting for good.
    rig.overlay.reset();
    EXPECT_FALSE(rig.state().interacting());

    // No active photo: nothing written, the edit still opened and closed.
    auto overlay = std::make_unique<MaskOverlayLogic>();
    overlay->setRenderer(rig.fake);
    overlay->setModel(rig.model.get());
    overlay->setPhotoID(rig.idText(2));
    overlay->setImageRect(QRectF(0, 0, 600, 400));
    // Taken after the drag above was closed, so the comparison at the end sees just what this last
    // drag adds.
    const std::size_t before = rig.model->undoStack().size();
    const LookRecipe kept = rig.recipe(2);
    rig.model->setActiveID(std::nullopt);
    overlay->gradientDragChanged(300, 60, 330, 90);
    overlay->gradientDragEnded();
    EXPECT_FALSE(rig.state().interacting());
    EXPECT_EQ(rig.recipe(2), kept);
    // An edit that opens and closes without a change leaves no step to undo.
    EXPECT_EQ(rig.model->undoStack().size(), before);
}

// Renders of the Add Mask menu's check: a segmentation that finds nothing gives no tint.
class AvailabilityRenderer final : public EditorRenderer {
public:
    std::vector<UserMaskKind> findsNothing;
    // Atomic because the test flips it while the pool thread may be reading it. findsNothing is a
    // plain vector and is filled before the panel appears.
    std::atomic<bool> fails{false};
    CapturedPhoto capturedPhoto(const CatalogPhoto& photo, std::stop_token) const override {
        // Counted before the possible throw, so that failed attempts can be waited for as well.
        ++captures;
        if (fails) throw std::runtime_error("The original can't be found.");
        CapturedPhoto captured;
        captured.id = photo.id;
        return captured;
    }
    DraftPreview draftPreview(const CapturedPhoto&, const LookRecipe&, double, bool, std::stop_token) const override {
        return {};
    }
    DraftPreview fullImagePreview(const CapturedPhoto&, const LookRecipe&, std::stop_token) const override { return {}; }
    std::vector<std::uint8_t> thumbnailJPEG(const CapturedPhoto&, const LookRecipe&, double,
                                            std::stop_token) const override {
        return {};
    }
    std::optional<Bitmap> maskOverlay(const CapturedPhoto&, const UserMask& mask, const LookRecipe&, double width,
                                      double height, std::stop_token) const override {
        ++calls;
        if (std::find(findsNothing.begin(), findsNothing.end(), mask.kind) != findsNothing.end()) return std::nullopt;
        // The pixels are all zero and the kind still counts as found: having a bitmap is the
        // answer, not what is in it.
        return Bitmap{std::vector<std::uint8_t>(std::size_t(width * height * 4), 0), int(width), int(height)};
    }
    mutable std::atomic<int> calls{0};
    mutable std::atomic<int> captures{0};
};

QVariantMap menuEntry(const MaskControlsLogic& panel, UserMaskKind kind) {
    for (const QVariant& v : panel.kinds())
        if (v.toMap().value(QStringLiteral("kind")).toString() == QString::fromUtf8(rawValue(kind).data()))
            return v.toMap();
    // An empty map reads as not enabled with an empty title, so a kind missing from the menu fails
    // the title check.
    return {};
}

// The Add Mask menu offers a kind only where it finds something: a photo without a subject
// shows Subject and Background disabled with the reason; a failed check disables nothing.
TEST(MaskControls, AddMenuShowsKindsThatFindNothingDisabledWithAReason) {
    Rig rig;
    // Declared before the panel, so the panel is destroyed while the pool still exists.
    TaskPool pool(1);
    auto renderer = std::make_shared<AvailabilityRenderer>();
    // Background is left out on purpose here: the menu must disable it because the subject was not
    // found, and the expected title gives the subject as the reason.
    renderer->findsNothing = {UserMaskKind::subject, UserMaskKind::sky};
    MaskControlsLogic panel;
    panel.setRenderer(renderer, &pool);
    panel.setModel(rig.model.get());
    panel.setPhotoID(rig.idText(0));
    EXPECT_EQ(renderer->calls.load(), 0) << "nothing is checked before the panel is shown";
    panel.appear();
    // Waits for the subject alone. The rows are read directly afterwards, so the results for the
    // other kinds have to be there with it.
    ASSERT_TRUE(waitFor([&] { return !panel.isAvailable(UserMaskKind::subject); }));
    const struct {
        UserMaskKind kind;
        bool enabled;
        const char* title;
    } rows[] = {{UserMaskKind::subject, false, "Subject \u00B7 no subject found"},
                {UserMaskKind::sky, false, "Sky \u00B7 no sky found"},
                {UserMaskKind::background, false, "Background \u00B7 no subject found"},
                {UserMaskKind::people, true, "People"},
                {UserMaskKind::linearGradient, true, "Linear Gradient"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(rawValue(r.kind));
        const QVariantMap entry = menuEntry(panel, r.kind);
        EXPECT_EQ(entry.value(QStringLiteral("enabled")).toBool(), r.enabled);
        EXPECT_EQ(entry.value(QStringLiteral("title")).toString(), QString::fromUtf8(r.title));
    }
    // Checked once per photo and geometry, not on every model change.
    const int calls = renderer->calls.load();
    // The recipe gains a mask but keeps its crop, so the earlier result still applies and the
    // renderer must not be asked again.
    rig.model->catalog().setRecipes({{rig.id(0), MaskList::storing(uneditedLookRecipe(), {mask(UserMaskKind::sky)})}});
    QCoreApplication::processEvents();
    EXPECT_EQ(renderer->calls.load(), calls);
    // Another photo whose check fails offers every kind.
    renderer->fails = true;
    panel.setPhotoID(rig.idText(1));
    // Read before the new check can have reported: the first photo's missing subject and sky must
    // not carry over.
    for (UserMaskKind kind : allUserMaskKinds()) EXPECT_TRUE(panel.isAvailable(kind)) << rawValue(kind);
    // One capture for each photo's check, so the second is the one that throws. The events are
    // processed afterwards so that a posted failure has its chance to change the menu.
    ASSERT_TRUE(waitFor([&] { return renderer->captures.load() == 2; }));
    QCoreApplication::processEvents();
    for (UserMaskKind kind : allUserMaskKinds()) EXPECT_TRUE(panel.isAvailable(kind)) << rawValue(kind);
}

// The real renderer's tint of a diagonal gradient on a 3:2 photo at 3000 x 2000: along the
// line through the gradient's midpoint that is perpendicular to it in the photo's own
// pixels, the tint has one alpha.
TEST(MaskOverlay, ARenderThatEndsAfterTheOverlayGoesPostsNothing) {
    // The model on a manual executor, so that whatever the pool posts back stays countable.
    ViewHarness harness{{.photos = 1}};
    // Declared before the model, which keeps pointers to the executor and its clock.
    ManualExecutor executor;
    AppModelEnvironment environment = harness.environment();
    environment.executor = &executor;
    environment.clock = &executor.clock();
    AppModel model(std::move(environment));
    model.launch();
    // The launch check finishes in the background and needs the executor to deliver its work.
    // Running it to its end here keeps its posts out of the count taken later.
    while (model.catalog().missingCheckRunning()) {
        executor.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const Uuid id = harness.fixture().photos()[0].id;
    model.catalog().setRecipes({{id, MaskList::storing(uneditedLookRecipe(), {mask(UserMaskKind::sky)})}});
    model.select(id);
    model.editState()->setCanvasTool(Tool::masks);
    model.editState()->setSelectedMaskID(MaskList::masks(model.catalog().photo(id)->recipe)[0].id);
    executor.drain();

    auto fake = std::make_shared<FakeMaskRenderer>();
    // The test owns this pool so that it can destroy it, which is how it knows that the render's
    // task is over.
    auto pool = std::make_unique<TaskPool>(1);
    auto overlay = std::make_unique<MaskOverlayLogic>();
    overlay->setRenderer(fake, pool.get());
    overlay->setModel(&model);
    overlay->setPhotoID(QString::fromStdString(id.text()));
    overlay->setImageRect(QRectF(0, 0, 600, 400));
    overlay->setImageSize(QSizeF(3000, 2000));
    overlay->appear();
    ASSERT_TRUE(waitFor([&] { return fake->count() == 1; }));
    // Clears whatever the start of the render queued, before the overlay goes.
    executor.drain();

    overlay.reset();
    executor.drain();
    // Taken after the overlay is gone and the queue is drained, but before the render is allowed
    // to end, so any growth from here on comes from the late end of the render.
    const std::size_t timers = executor.pendingCount();  // the model's own, not yet due
    // The stop was requested by the overlay's destruction, so this wakes the render and lets it
    // leave as cancelled.
    fake->poke();
    pool.reset();  // waits for the render's task to end
    EXPECT_EQ(executor.pendingCount(), timers);
}

TEST(MaskOverlay, RealRendererTintLiesWhereTheGradientActs) {
    OverlayRig rig(0);
    // The shared pointer to the defaults has an empty owner: it points at the harness's object
    // without keeping it alive, so the service must not be used after the rig. A gradient needs no
    // vision service, hence the null.
    auto service = std::make_shared<RenderService>(LookRenderer::makeProduction(nullptr), nullptr,
                                                   std::shared_ptr<const UserDefaults>(std::shared_ptr<void>(),
                                                                                       &rig.harness.defaults()));
    // Takes the place of the fake that OverlayRig installed, before appear() can start a render on
    // it.
    rig.overlay->setRenderer(std::make_shared<ServiceEditorRenderer>(service));
    LookRecipe r = rig.recipe(0);
    UserMask g = mask(UserMaskKind::linearGradient);
    g.start = {0.2, 0.2};
    g.end = {0.8, 0.8};
    rig.model->setRecipe(MaskList::storing(r, {g}));
    rig.state().setSelectedMaskID(g.id);
    rig.overlay->appear();
    // Also ends on a message, so a failed render shows its text in the next line and does not use
    // up the whole time limit.
    ASSERT_TRUE(waitFor([&] { return rig.overlay->hasTint() || rig.overlay->statusMessage(); }));
    ASSERT_TRUE(rig.overlay->hasTint()) << rig.overlay->statusText().toStdString();
    const SharedDraft tint = rig.overlay->tint();
    // The request is for 1200 x 800, but the real renderer's tint comes back with a long side of
    // 1024; 1024 * 2 / 3 is 682.7, rounded to 683.
    EXPECT_EQ(tint->pixelWidth, 1024);
    EXPECT_EQ(tint->pixelHeight, 683);

    // In photo units (3 x 2): midpoint (1.5, 1), gradient direction (1.8, 1.2), so the
    // perpendicular runs along (-1.2, 1.8).
    auto alphaAt = [&](double px, double py) {
        const int x = std::clamp(static_cast<int>(px / 3 * tint->pixelWidth), 0, tint->pixelWidth - 1);
        const int y = std::clamp(static_cast<int>(py / 2 * tint->pixelHeight), 0, tint->pixelHeight - 1);
        return double(tint->rgba[(std::size_t(y) * std::size_t(tint->pixelWidth) + std::size_t(x)) * 4 + 3]);
    };
    const double middle = alphaAt(1.5, 1.0);
    // Guards the comparison that follows: an empty tint would have equal alpha everywhere and pass
    // it.
    EXPECT_GT(middle, 20);
    const double len = std::hypot(1.2, 1.8);
    // Dividing by len makes t a distance in photo units. At t = 0.5 the point is about (1.22,
    // 1.42), well inside the photo. A gradient computed in normalised coordinates would have its
    // line of equal effect along (-1.8, 1.2) and fail here.
    for (double t : {-0.5, -0.3, -0.15, 0.15, 0.3, 0.5}) {
        SCOPED_TRACE(t);
        // Two percent of the alpha range, about 5 levels, allows for rounding and for reading
        // whole pixels.
        EXPECT_NEAR(alphaAt(1.5 - 1.2 / len * t, 1.0 + 1.8 / len * t), middle, 0.02 * 255);
    }
    // And it does fade along the gradient.
    EXPECT_GT(alphaAt(0.7, 0.45), alphaAt(2.3, 1.55) + 40);
}

// With the real renderer and a vision service that finds no one, a people mask on a generated photo finds no
// region: no tint, the message that points to a gradient.
TEST(MaskOverlay, RealRendererPeopleWithoutAFaceFindNoRegion) {
    OverlayRig rig(0, {600, 400});
    const Bytes jpeg = makeJpeg(JpegOptions(600, 400, 90));
    // Replaces the fixture's file before the overlay appears and reads it. The stream is a
    // temporary, so it is flushed and closed at the end of this statement.
    std::ofstream(rig.harness.fixture().photos()[0].path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    // The vision service finds no person in the picture.
    auto service = std::make_shared<RenderService>(
        LookRenderer::makeProduction(std::make_shared<FakeVisionService>()), nullptr,
        std::shared_ptr<const UserDefaults>(std::shared_ptr<void>(), &rig.harness.defaults()));
    rig.overlay->setRenderer(std::make_shared<ServiceEditorRenderer>(service));
    UserMask people = mask(UserMaskKind::people);
    rig.model->setRecipe(MaskList::storing(rig.recipe(0), {people}));
    rig.state().setSelectedMaskID(people.id);
    rig.overlay->appear();
    // Waits longer than waitFor() would, up to two minutes, because the production renderer does
    // the work here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.overlay->statusMessage().has_value(); }, 120000));
    // This text, and not the one for an unavailable preview, shows that the render ran through and
    // found nothing.
    EXPECT_EQ(rig.overlay->statusText(), QStringLiteral("No region detected. Try a Linear Gradient."));
    EXPECT_FALSE(rig.overlay->hasTint());
    EXPECT_FALSE(rig.overlay->isLoading());
}

}  // namespace
}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Comes before the application object, so that nothing Qt or the tests look up starts from the
    // real home directory.
    quorvel::testing::useTemporaryHome();
    // The waits in these tests run Qt's event loop, which needs the application object for as long
    // as tests run.
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
