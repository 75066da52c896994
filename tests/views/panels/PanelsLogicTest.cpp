// The develop inspector's and the section frame's decisions over the real model on a fixture
// library: what the inspector shows for each active photo and selection, what its menu does
// (photos changed, undo steps), the section header's items and menu, the expansion flags in
// the user defaults and the panel order.
#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/controls/PanelsBroadcast.hpp"
#include "views/panels/EditPanelLogic.hpp"
#include "views/panels/PanelExpansion.hpp"
#include "views/panels/PanelSectionLogic.hpp"
#include "views/panels/SectionRig.hpp"
#include "views/style/SymbolMap.hpp"

namespace quorvel::testing {
namespace {

// Photo 0 has capture information, photo 1 none; photo 2 has a Smart Import result of a
// built-in preset with people, photo 3 one of an unknown preset id without people.
LibraryFixtureOptions inspectorLibrary() {
    // The callback receives the index of the photo it fills in, so what a test expects for a photo
    // depends on its position here; photo 1 falls through every branch and stays plain.
    return {.photos = 4, .fields = [](int index, CatalogPhoto& photo) {
                if (index == 0) {
                    photo.info.focalLength = 24;
                    photo.info.fNumber = 2;
                    // Stored as a fraction of a second; the info line is expected to turn it back
                    // into "1/250".
                    photo.info.exposureTime = 1.0 / 250;
                    photo.info.iso = 160;
                }
                if (index == 2) {
                    SmartImportResult result;
                    // An id with a display name: the card shows "Cinema". The id of photo 3 has
                    // none and is shown as it is.
                    result.presetID = "cinema";
                    // Holds markup on purpose, so that a summary altered on its way to the view
                    // would be noticed.
                    result.summary = "<b>Warm</b> evening light";
                    result.hasPeople = true;
                    photo.importAnalysis = result;
                }
                if (index == 3) {
                    SmartImportResult result;
                    result.presetID = "x.y";
                    result.summary = "Street";
                    photo.importAnalysis = result;
                }
            }};
}

// The section rig with an inspector logic bound to it, plus helpers to select photos and look up
// menu entries by their text. The rig is built before the logic, so the model exists when bind
// runs.
struct Inspector : SectionRig {
    EditPanelLogic logic;

    Inspector() : SectionRig({.library = inspectorLibrary()}) { bind({&logic}); }
    // The photos selected in this order, the first one active.
    void select(std::initializer_list<int> indices) {
        bool first = true;
        for (int index : indices) {
            // The first call replaces the selection and the later ones extend it.
            model->select(id(index), false, !first);
            first = false;
        }
        // Extending the selection may move the active photo, so it is set once more at the end.
        // The list must not be empty, as its first element is read here.
        model->setActiveID(id(*indices.begin()));
    }
    // Goes through the catalog and not through an edit, so preparing a photo adds no undo step.
    void setRecipe(int index, const LookRecipe& recipe) {
        model->catalog().setRecipes({{id(index), recipe}});
    }
    // Returns an empty map when no entry has this text, so enabled() then answers false. A
    // misspelt text therefore looks like a disabled entry.
    QVariantMap entry(const QString& text) const {
        for (const QVariant& value : logic.menuEntries()) {
            const QVariantMap map = value.toMap();
            if (map.value(QStringLiteral("text")).toString() == text) return map;
        }
        return {};
    }
    bool enabled(const char* text) const { return entry(QString::fromUtf8(text)).value(QStringLiteral("enabled")).toBool(); }
};

// Changes look and strength as well as exposure, so a recipe made here differs from the unedited
// one in more than the light group.
LookRecipe edited(double exposure) {
    LookRecipe recipe = uneditedLookRecipe();
    recipe.exposure = exposure;
    recipe.look = PhotoLook::honey;
    recipe.strength = 0.8;
    return recipe;
}

// Each row sets selection, active photo, Auto Sync and clipboard, then reads all of the
// inspector's answers. Auto Sync and Sync Settings need two targets or more, while Paste follows
// the clipboard alone: it is enabled even in the row whose active id is unknown.
TEST(EditPanelLogic, ShowsWhatTheActivePhotoAndTheTargetsCallFor) {
    struct Case {
        const char* label;
        std::optional<int> active;  // -1: an id the catalog does not know
        std::vector<int> selected;
        bool autoSync;
        bool clipboard;
        bool hasPhoto;
        const char* infoLine;
        bool showsAutoSync;
        const char* autoSyncLabel;
        bool pasteEnabled;
        bool syncEnabled;
        const char* cardTitle;  // "" for no card
        bool people;
    };
    // Photo 0 gives "24mm  f/2  1/250  ISO 160" from its four capture fields; a photo without them
    // falls back on its file name. The count in the Auto Sync label is the number of selected
    // photos, and its wording changes once Auto Sync is on.
    const std::vector<Case> cases = {
        {"no active photo", std::nullopt, {}, false, false, false, "", false, "", false, false, "", false},
        {"unknown active id", -1, {}, false, true, false, "", false, "", true, false, "", false},
        {"capture information, one target", 0, {0}, false, false, true, "24mm  f/2  1/250  ISO 160", false, "", false,
         false, "", false},
        {"no capture information shows the file name", 1, {1}, false, true, true, "IMG_1001.jpg", false, "", true,
         false, "", false},
        {"two targets, Auto Sync off", 0, {0, 1}, false, false, true, "24mm  f/2  1/250  ISO 160", true,
         "Auto Sync to 2 selected", false, true, "", false},
        {"three targets, Auto Sync on", 1, {1, 0, 3}, true, false, true, "IMG_1001.jpg", true,
         "Auto Sync on · 3 selected", false, true, "", false},
        {"built-in preset with people", 2, {2}, false, false, true, "IMG_1002.jpg", false, "", false, false,
         "Smart Import · Cinema", true},
        {"unknown preset id without people", 3, {3}, false, false, true, "IMG_1003.jpg", false, "", false, false,
         "Smart Import · x.y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Inspector inspector;
        if (!c.selected.empty()) {
            std::vector<int> order = c.selected;
            // The first photo replaces the selection, the others are added to it.
            bool first = true;
            for (int index : order) {
                inspector.model->select(inspector.id(index), false, !first);
                first = false;
            }
        }
        // Comes after the selection, because selecting a photo also sets the active one. A missing
        // value means no id at all, a negative one an id that is not in the catalog.
        if (!c.active)
            inspector.model->setActiveID(std::nullopt);
        else if (*c.active < 0)
            inspector.model->setActiveID(Uuid::random());
        else
            inspector.model->setActiveID(inspector.id(*c.active));
        inspector.model->setAutoSync(c.autoSync);
        // The content does not matter here, only that the clipboard is filled.
        if (c.clipboard) inspector.model->setClipboard(RecipeClipboard{edited(1), {SyncGroup::light}});

        const EditPanelLogic& logic = inspector.logic;
        EXPECT_EQ(logic.hasPhoto(), c.hasPhoto);
        EXPECT_EQ(logic.infoLine(), QString::fromUtf8(c.infoLine));
        EXPECT_EQ(logic.showsAutoSync(), c.showsAutoSync);
        // The label has no expected text while the control is hidden, so it is compared only when
        // shown.
        if (c.showsAutoSync) {
            EXPECT_EQ(logic.autoSyncLabel(), QString::fromUtf8(c.autoSyncLabel));
        }
        EXPECT_EQ(inspector.enabled("Paste Settings"), c.pasteEnabled);
        EXPECT_EQ(inspector.enabled("Sync Settings…"), c.syncEnabled);
        // These entries are enabled in every row, even without a photo; choosing one then has to
        // do nothing, which a later test checks.
        for (const char* always : {"Copy Settings…", "Auto Film", "Create Virtual Copy", "Reset All Edits"})
            EXPECT_TRUE(inspector.enabled(always)) << always;
        // An empty expected title stands for no card, so one column checks both answers.
        EXPECT_EQ(logic.hasImportCard(), *c.cardTitle != '\0');
        EXPECT_EQ(logic.importCardTitle(), QString::fromUtf8(c.cardTitle));
        EXPECT_EQ(logic.importHasPeople(), c.people);
    }
}

TEST(EditPanelLogic, MenuListsItsEntriesInOrderWithDividersAndOneDestructive) {
    Inspector inspector;
    QStringList texts;
    QStringList destructive;
    for (const QVariant& value : inspector.logic.menuEntries()) {
        const QVariantMap map = value.toMap();
        // A divider is an entry with empty text, so it turns up in the list as "".
        texts << map.value(QStringLiteral("text")).toString();
        // Collects every destructive entry, so a second one would fail the comparison below.
        if (map.value(QStringLiteral("destructive")).toBool()) destructive << texts.back();
    }
    EXPECT_EQ(texts, (QStringList{"Copy Settings…", "Paste Settings", "Sync Settings…", "", "Auto Film",
                                  "Create Virtual Copy", "", "Reset All Edits"}));
    EXPECT_EQ(destructive, QStringList{"Reset All Edits"});
    // The summary is handed over as it is; the view sets it as plain text.
    inspector.model->setActiveID(inspector.id(2));
    EXPECT_EQ(inspector.logic.importSummary(), QStringLiteral("<b>Warm</b> evening light"));
}

// With three photos selected and photo 1 active, the two commands differ in reach: the reset takes
// only the active photo, the paste takes all three.
TEST(EditPanelLogic, ResetActsOnTheShownPhotoAndPasteOnEveryTargetOneStepEach) {
    Inspector inspector;
    // Exposures 0.5, 1.5 and 2.5, so that each photo can be told from the others afterwards.
    for (int index : {0, 1, 2}) inspector.setRecipe(index, edited(0.5 + index));
    inspector.select({1, 0, 2});
    const std::size_t steps = inspector.model->undoStack().size();

    // Called before choosing, as the view does on opening the menu: the logic has to know which
    // photo the menu was opened for.
    inspector.logic.menuOpened();
    inspector.logic.choose(QStringLiteral("Reset All Edits"));
    EXPECT_EQ(inspector.model->undoStack().size(), steps + 1);
    EXPECT_EQ(inspector.recipe(1), uneditedLookRecipe());
    // Selected but not active, so photos 0 and 2 keep their edits.
    EXPECT_EQ(inspector.recipe(0), edited(0.5));
    EXPECT_EQ(inspector.recipe(2), edited(2.5));

    // Paste with an empty clipboard: disabled, and does nothing if reached.
    inspector.logic.menuOpened();
    inspector.logic.choose(QStringLiteral("Paste Settings"));
    // Choosing the disabled entry directly leaves the count where the reset put it.
    EXPECT_EQ(inspector.model->undoStack().size(), steps + 1);

    inspector.model->setClipboard(RecipeClipboard{edited(-1), {SyncGroup::light}});
    inspector.logic.menuOpened();
    inspector.logic.choose(QStringLiteral("Paste Settings"));
    // One step for the paste, although it writes to three photos.
    EXPECT_EQ(inspector.model->undoStack().size(), steps + 2);
    // Photo 1 is included: the reset before does not take it out of the targets.
    for (int index : {0, 1, 2}) EXPECT_EQ(inspector.recipe(index).exposure, -1.0) << index;
    EXPECT_EQ(inspector.recipe(0).look, PhotoLook::honey);  // only the light group travels

    inspector.logic.menuOpened();
    inspector.logic.choose(QStringLiteral("Copy Settings…"));
    // Copy and Sync change no recipe themselves; each raises a flag on the model.
    EXPECT_TRUE(inspector.model->showCopySettings());
    inspector.logic.choose(QStringLiteral("Sync Settings…"));
    EXPECT_TRUE(inspector.model->showSync());
}

// The menu belongs to the photo that was active when it opened. If that photo is no longer the
// active one, or has left the catalog, a choice must do nothing instead of acting on whichever
// photo is active now.
TEST(EditPanelLogic, AMenuWhosePhotoIsGoneOrReplacedChangesNothing) {
    Inspector inspector;
    for (int index : {0, 1}) inspector.setRecipe(index, edited(1));
    inspector.select({0});
    const std::size_t steps = inspector.model->undoStack().size();

    inspector.logic.menuOpened();
    inspector.model->setActiveID(inspector.id(1));  // another photo took its place
    inspector.logic.choose(QStringLiteral("Reset All Edits"));
    // Photo 1 was edited beforehand, so a reset that hit the wrong photo would show.
    EXPECT_EQ(inspector.recipe(1), edited(1));

    inspector.model->setActiveID(inspector.id(0));
    inspector.logic.menuOpened();
    // Removed while the menu is open, so the id the menu was opened for no longer leads to a
    // photo.
    inspector.model->catalog().removePhotos({inspector.id(0)}, false);
    inspector.logic.choose(QStringLiteral("Reset All Edits"));
    inspector.logic.choose(QStringLiteral("Copy Settings…"));
    EXPECT_FALSE(inspector.model->showCopySettings());
    // None of the three choices so far left a step.
    EXPECT_EQ(inspector.model->undoStack().size(), steps);

    // A menu opened without a photo does nothing either.
    inspector.model->setActiveID(std::nullopt);
    inspector.logic.menuOpened();
    // A photo becomes active only after the menu opened. The menu was opened for none, so this
    // photo must not become its target.
    inspector.model->setActiveID(inspector.id(1));
    inspector.logic.choose(QStringLiteral("Reset All Edits"));
    EXPECT_EQ(inspector.recipe(1), edited(1));
}

TEST(EditPanelLogic, DockedToolsFollowTheOrderAndTheFloatingSet) {
    Inspector inspector;
    DockedToolsModel& docked = inspector.logic.dockedTools();
    // Nothing floats at first, so the docked list holds all tools in their declared order.
    EXPECT_EQ(docked.tools(), EditToolList(allEditTools().begin(), allEditTools().end()));
    int resets = 0;
    QObject::connect(&docked, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Two of the 14 tools float, which leaves 12 docked; with films gone, presets comes first.
    inspector.model->setUndocked({EditTool::crop, EditTool::films});
    EXPECT_EQ(docked.rowCount(), 12);
    EXPECT_EQ(docked.tools().front(), EditTool::presets);
    // Moves depth down by one among the docked tools. It passes versions and ends last.
    inspector.model->moveTool(EditTool::depth, 1);
    const EditToolList order = docked.tools();
    EXPECT_EQ(order[order.size() - 2], EditTool::versions);
    EXPECT_EQ(order.back(), EditTool::depth);

    EditToolSet all(allEditTools().begin(), allEditTools().end());
    // With every tool floating the docked list is empty, and clearing the set brings all 14 back.
    inspector.model->setUndocked(all);
    EXPECT_TRUE(inspector.logic.allUndocked());
    inspector.model->setUndocked({});
    EXPECT_EQ(docked.rowCount(), 14);
    // The model announces all of these changes without a reset, so a view can keep the sections
    // that stay.
    EXPECT_EQ(resets, 0);
}

// Masks and heal are collapsed in fresh defaults, so an open section here is the work of the
// canvas tool.
TEST(EditPanelLogic, ACanvasToolOpensItsDockedSectionAndAsksToRevealIt) {
    Inspector inspector;
    InMemoryUserDefaults defaults;
    PanelExpansion expansion{&defaults};
    // Set before the first toggle, since the logic can open sections only through this object.
    inspector.logic.setExpansionObject(&expansion);
    QStringList revealed;
    QObject::connect(&inspector.logic, &EditPanelLogic::revealTool, [&](const QString& tool) { revealed << tool; });

    inspector.model->toggleCanvasTool(ActiveEditCanvasTool::masks);
    EXPECT_TRUE(expansion.expanded(EditTool::masks));
    inspector.model->toggleCanvasTool(ActiveEditCanvasTool::heal);
    EXPECT_TRUE(expansion.expanded(EditTool::heal));
    // Crop has its own overlay and is not one of these tools; switching off reveals nothing.
    inspector.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    inspector.model->toggleCanvasTool(ActiveEditCanvasTool::crop);
    // The exact list also shows that neither crop toggle asked for a reveal.
    EXPECT_EQ(revealed, (QStringList{QStringLiteral("masks"), QStringLiteral("heal")}));

    // A floating section is in its own window: nothing to open or scroll here.
    expansion.setExpanded(EditTool::masks, false);
    inspector.model->setUndocked({EditTool::masks});
    // Switches masks on, since no tool is active at this point.
    inspector.model->toggleCanvasTool(ActiveEditCanvasTool::masks);
    EXPECT_FALSE(expansion.expanded(EditTool::masks));
    EXPECT_EQ(revealed.size(), 2);
}

// The target is the section's top less a gap of 6, kept between 0 and content minus view: 900
// gives 894; 2800 would give 2794 but stops at 3000 - 600 = 2400; 3 gives -3 and so 0. Content
// shorter than the view makes the upper limit negative, and the result is then 0.
TEST(EditPanelLogic, ScrollTargetBringsTheSectionToTheTopWithinTheContent) {
    struct Case {
        const char* label;
        double top, content, view, expected;
    };
    const Case cases[] = {
        {"middle of a long list", 900, 3000, 600, 894},
        {"near the end: the content's end stops it", 2800, 3000, 600, 2400},
        {"at the start", 3, 3000, 600, 0},
        {"content shorter than the view", 200, 500, 600, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_DOUBLE_EQ(EditPanelLogic::scrollTarget(c.top, c.content, c.view), c.expected);
    }
}

// ---- Section frame -----------------------------------------------------------------------

struct Section {
    // Each Section has defaults of its own, so a flag that changes in two sections at once has
    // come through the broadcast and not through shared storage.
    InMemoryUserDefaults defaults;
    // Declared after the defaults it points to and before the logic that uses it; this order sets
    // both construction and destruction.
    PanelExpansion expansion{&defaults};
    PanelSectionLogic logic;
    explicit Section(EditTool tool) {
        logic.setTool(tool);
        logic.setExpansion(&expansion);
    }
};

// In these rows the chevron depends on docking alone, and the reset shows when the section is
// modified and has one. The dot appears for a modified section that is docked and collapsed. A
// floating section shows its content even though its stored flag says collapsed.
TEST(PanelSectionLogic, HeaderItemsAndMenuFollowFloatingExpansionModifiedBadgeAndReset) {
    const QStringList docked{"Pop Out", "Move Up", "Move Down", "", "Expand All Sections", "Collapse All Sections",
                             "", "Reset Panel Order"};
    struct Case {
        const char* label;
        bool floating;
        bool expanded;
        bool modified;
        // An invalid QVariant means no badge was given, and an empty string is treated the same
        // way.
        QVariant badge;
        bool reset;
        bool chevron, dot, showsReset, showsBadge, content;
    };
    const std::vector<Case> cases = {
        {"docked, collapsed, modified, reset", false, false, true, QVariant(), true, true, true, true, false, false},
        {"docked, expanded, modified, reset", false, true, true, QVariant(), true, true, false, true, false, true},
        {"modified without a reset", false, false, true, QVariant(), false, true, true, false, false, false},
        {"not modified, with a reset", false, true, false, QVariant(), true, true, false, false, false, true},
        {"empty badge", false, true, false, QVariant(QString()), false, true, false, false, false, true},
        {"badge 2", false, true, false, QVariant(QStringLiteral("2")), false, true, false, false, true, true},
        {"floating, stored collapsed", true, false, true, QVariant(), true, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Section section(EditTool::curve);
        section.expansion.setExpanded(EditTool::curve, c.expanded);
        section.logic.setFloating(c.floating);
        section.logic.setModified(c.modified);
        section.logic.setBadge(c.badge);
        section.logic.setHasReset(c.reset);
        const PanelSectionLogic& logic = section.logic;
        EXPECT_EQ(logic.title(), QStringLiteral("Curve"));
        EXPECT_EQ(logic.icon(), QStringLiteral("point.topleft.down.to.point.bottomright.curvepath"));
        EXPECT_EQ(logic.showsChevron(), c.chevron);
        // A floating header has no chevron, so the icon is compared only when there is one.
        if (c.chevron) {
            EXPECT_EQ(logic.chevronIcon(), c.expanded ? "chevron.down" : "chevron.right");
        }
        EXPECT_EQ(logic.showsDot(), c.dot);
        EXPECT_EQ(logic.showsReset(), c.showsReset);
        EXPECT_EQ(logic.resetHelp(), QStringLiteral("Reset Curve"));
        EXPECT_EQ(logic.showsBadge(), c.showsBadge);
        EXPECT_EQ(logic.contentShown(), c.content);
        // Floating replaces the whole docked menu with one entry, so moving and expanding are not
        // offered there.
        EXPECT_EQ(logic.menuEntries(), c.floating ? QStringList{"Dock in Panel"} : docked);
        EXPECT_EQ(logic.popOutIcon(), c.floating ? "rectangle.portrait.and.arrow.forward" : "macwindow.badge.plus");
        EXPECT_EQ(logic.popOutHelp(), c.floating ? "Dock back in inspector" : "Pop out into floating window");
    }
}

// Light starts expanded and color collapsed, as in fresh defaults, which lets one test follow both
// directions of a click and of the broadcast.
TEST(PanelSectionLogic, ClicksTheBroadcastAndTheWindowRequests) {
    Section light(EditTool::light);
    Section color(EditTool::color);
    Section floatingCurve(EditTool::curve);
    // The floating curve is there to hear the broadcast and ignore it; the tests for its key show
    // that it writes nothing.
    floatingCurve.logic.setFloating(true);

    // A plain click toggles its own section only.
    color.logic.headerClicked(false);
    EXPECT_TRUE(color.logic.expanded());
    EXPECT_TRUE(light.logic.expanded());
    // Alt on an expanded header collapses every docked section, itself too.
    color.logic.headerClicked(true);
    EXPECT_FALSE(color.logic.expanded());
    EXPECT_FALSE(light.logic.expanded());
    // Checks for the key and not its value, since collapsed is also what a missing flag reads as
    // for curve.
    EXPECT_FALSE(floatingCurve.defaults.has("panel.v2.curve"));
    // Alt on a collapsed one expands them all.
    light.logic.headerClicked(true);
    EXPECT_TRUE(color.logic.expanded());
    EXPECT_TRUE(light.logic.expanded());
    // Inside a floating window a click does nothing, and the stored flag stays.
    floatingCurve.logic.headerClicked(false);
    floatingCurve.logic.headerClicked(true);
    EXPECT_FALSE(floatingCurve.defaults.has("panel.v2.curve"));
    EXPECT_TRUE(light.logic.expanded());

    QStringList popped;
    QStringList docked;
    // Both sections report into the same two lists, so a request of the wrong kind or from the
    // wrong section shows up in the comparison.
    for (Section* s : {&light, &floatingCurve}) {
        QObject::connect(&s->logic, &PanelSectionLogic::popOutRequested, [&](const QString& t) { popped << t; });
        QObject::connect(&s->logic, &PanelSectionLogic::dockRequested, [&](const QString& t) { docked << t; });
    }
    // The same button asks for a window when the section is docked and for docking when it floats.
    light.logic.windowButtonClicked();
    light.logic.choose(QStringLiteral("Pop Out"));
    light.logic.choose(QStringLiteral("Dock in Panel"));  // not in a docked section's menu
    floatingCurve.logic.windowButtonClicked();
    floatingCurve.logic.choose(QStringLiteral("Dock in Panel"));
    floatingCurve.logic.choose(QStringLiteral("Expand All Sections"));  // not in a floating menu
    // Two requests from each section: one from the button and one from its own menu entry. The
    // entries belonging to the other state added none.
    EXPECT_EQ(popped, (QStringList{"light", "light"}));
    EXPECT_EQ(docked, (QStringList{"curve", "curve"}));
    EXPECT_TRUE(light.logic.expanded());

    light.logic.choose(QStringLiteral("Collapse All Sections"));
    EXPECT_FALSE(light.logic.expanded());
    // Chosen in light's menu, yet color collapses too, so the entry uses the same broadcast as the
    // Alt click.
    EXPECT_FALSE(color.logic.expanded());
}

TEST(PanelSectionLogic, MovesAndResetsThePanelOrder) {
    Inspector inspector;
    AppModel& model = *inspector.model;
    // Reads the stored order afresh on each call, so a check sees what the last move wrote.
    const auto storedOrder = [&] { return inspector.harness.defaults().getStringList(kEditToolOrderKey); };
    // A new logic for each action. It is held by pointer because a QObject can be neither copied
    // nor moved.
    const auto section = [&](EditTool tool) {
        auto logic = std::make_unique<PanelSectionLogic>();
        logic->setTool(tool);
        logic->setModel(&model);
        return logic;
    };
    const EditToolList declared(allEditTools().begin(), allEditTools().end());
    // Films is first and versions last in the declared order, so neither move has anywhere to go
    // and the order stays as it was.
    section(EditTool::films)->choose(QStringLiteral("Move Up"));
    section(EditTool::versions)->choose(QStringLiteral("Move Down"));
    EXPECT_EQ(model.toolOrder(), declared);

    model.setUndocked({EditTool::crop});
    // Moves count docked sections only. Depth changes places with versions in one move although
    // the floating crop stands between them, and crop keeps its place in the stored order.
    section(EditTool::depth)->choose(QStringLiteral("Move Down"));
    const std::vector<std::string> moved{"films", "presets", "light", "color", "hsl", "curve", "grade",
                                         "masks", "heal", "effects", "detail", "versions", "crop", "depth"};
    EXPECT_EQ(storedOrder(), moved);

    // Any section's menu can reset the order; it does not have to be the one that was moved.
    section(EditTool::light)->choose(QStringLiteral("Reset Panel Order"));
    EXPECT_EQ(model.toolOrder(), declared);
    std::vector<std::string> declaredNames;
    for (EditTool tool : declared) declaredNames.emplace_back(rawValue(tool));
    // The reset writes the declared order out in full instead of removing the key.
    EXPECT_EQ(storedOrder(), declaredNames);
    // The order and the floating set are separate: crop still floats after the reset.
    EXPECT_EQ(model.undocked(), EditToolSet{EditTool::crop});
}

// ---- Expansion flags ---------------------------------------------------------------------

TEST(PanelExpansion, FreshDefaultsOpenOnlyFilmsAndLightAndOnlyTheUserWrites) {
    InMemoryUserDefaults defaults;
    PanelExpansion expansion(&defaults);
    for (EditTool tool : allEditTools()) {
        SCOPED_TRACE(rawValue(tool));
        EXPECT_EQ(expansion.expanded(tool), tool == EditTool::films || tool == EditTool::light);
        // Asking for a flag must not store it. As long as the key is missing, the built-in default
        // applies.
        EXPECT_FALSE(defaults.has(PanelExpansion::key(tool)));
    }
    expansion.setExpanded(EditTool::color, true);
    EXPECT_EQ(defaults.getBool("panel.v2.color"), true);
    // A new inspector reads it back.
    EXPECT_TRUE(PanelExpansion(&defaults).expanded(EditTool::color));
    // Films is open by default, so closing it has to store a false; removing the key would open it
    // again for the next reader.
    expansion.setExpanded(EditTool::films, false);
    EXPECT_FALSE(PanelExpansion(&defaults).expanded(EditTool::films));

    // Text is no Boolean: read as the default and left alone.
    defaults.setString("panel.v2.color", "yes");
    // Light shows the rule better than color: "NO" taken as a Boolean would close it, while the
    // default keeps it open.
    defaults.setString("panel.v2.light", "NO");
    EXPECT_FALSE(expansion.expanded(EditTool::color));
    EXPECT_TRUE(expansion.expanded(EditTool::light));
    // Reading the wrong type does not overwrite it.
    EXPECT_EQ(defaults.getString("panel.v2.color"), std::string("yes"));
    // A launch argument is read as any launch argument is.
    InMemoryUserDefaults launched(ArgumentDomain({"-panel.v2.hsl", "YES"}));
    // HSL is collapsed by default, so the true can only come from the argument; there the text
    // "YES" does count as a Boolean.
    EXPECT_TRUE(PanelExpansion(&launched).expanded(EditTool::hsl));
}

TEST(PanelSymbols, EveryHeaderSymbolHasAGlyphInTheFont) {
    // QRawFont picks another font when the family is missing, so the family name is checked before
    // any glyph is looked up.
    const QRawFont font = QRawFont::fromFont(QFont(QString::fromLatin1(SymbolMap::fontFamily), 24));
    ASSERT_EQ(font.familyName(), QString::fromLatin1(SymbolMap::fontFamily)) << "the icon font is not installed";
    // The symbols used by the header and the inspector apart from the tools; each tool's own icon
    // is added below.
    std::vector<std::string> names{"chevron.down", "chevron.right", "macwindow.badge.plus",
                                   "rectangle.portrait.and.arrow.forward", "ellipsis.circle", "sparkles"};
    for (EditTool tool : allEditTools()) names.emplace_back(icon(tool));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const auto glyph = SymbolMap::glyph(name);
        // Stops before the glyph is read if the map has no entry for the name.
        ASSERT_TRUE(glyph.has_value());
        // Having a map entry is not enough: the font itself must contain the character, or the
        // header would show a blank or a box.
        EXPECT_TRUE(font.supportsCharacter(QChar(glyph->codepoint)));
    }
}

}  // namespace
}  // namespace quorvel::testing

// Returns the runner's result, so a failed test reaches the caller as the exit code.
int main(int argc, char** argv) { return quorvel::testing::runSectionTests(argc, argv); }
