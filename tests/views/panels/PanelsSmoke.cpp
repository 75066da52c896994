// The develop inspector in the root view, edit workspace, on a fixture library with the real
// model: the empty state, Alt-clicks on section headers, the header menu's moves and the
// expand-all broadcast reaching sections out of sight, the hairlines and the all-floating text.
#include <QAccessible>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/panels/AdjustmentSection.hpp"
#include "views/panels/PanelSectionLogic.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/support/ViewHarness.hpp"

// Each test builds a fresh Root, which launches a model on the fixture library, switches it to the
// edit workspace and only then shows the root view. The tests drive the view with real mouse
// events, or call the sections' logic and the model directly, and then check both the QML items,
// found by object name, and the model's state. Results that arrive through bindings, loading or
// animation are polled with QTRY macros, while plain QVERIFY and QCOMPARE demand that the change
// has already happened. Helpers that click first scroll the target into view, because the
// synthetic events go to window coordinates.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace quorvel::testing {
namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/RootView.qml"));

// The member order matters: the model is made from the harness, so the harness is constructed
// first and destroyed after the model.
struct Root {
    ViewHarness harness{{.photos = 3}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    QQuickWindow* window = nullptr;

    explicit Root(bool withPhoto = true) {
        installPanels();
        model->launch();
        // Clearing the active photo before the view is shown makes the empty state the first thing
        // it renders, not the result of a later change.
        if (!withPhoto) model->setActiveID(std::nullopt);
        model->setWorkspace(Workspace::edit);
        window = harness.show(kRootView, QSize(1280, 800), model.get());
    }
    QQuickItem* item(const QString& name) const { return findItem(*window, name); }
    // Null when the section isn't in the view, as when no photo is active or its tool is floating,
    // so a direct call through the result needs the section to be there first.
    PanelSectionLogic* logic(const char* tool) const {
        QQuickItem* section = item(QStringLiteral("section-") + QLatin1String(tool));
        return section ? section->property("logic").value<PanelSectionLogic*>() : nullptr;
    }
    // The search starts at the section because names such as modifiedDot and sectionReset occur in
    // more than one section; a search of the whole window could return another section's item.
    QQuickItem* inside(const char* tool, const char* name) const {
        QQuickItem* section = item(QStringLiteral("section-") + QLatin1String(tool));
        return section ? qobject_cast<QQuickItem*>(findObject(*section, QString::fromLatin1(name))) : nullptr;
    }
    // The section's content is at its full height: no expansion is under way.
    bool settled(const char* tool) const {
        QQuickItem* content = inside(tool, "sectionContent");
        // The exact comparison holds only once the height has reached the first child's implicit
        // height. Missing or still empty content counts as not settled, so this can be polled
        // while a section loads.
        return content && !content->childItems().isEmpty() &&
               content->height() == content->childItems().front()->implicitHeight();
    }
    // A missing section also reads as not expanded, so a negated check alone doesn't prove that
    // the section exists.
    bool expanded(const char* tool) const { return logic(tool) && logic(tool)->expanded(); }
    // Scrolls the inspector so `target` is in the middle of its view, as a user would before
    // clicking it (the Films grid alone is taller than the window).
    void reveal(QQuickItem& target) const {
        // Grabbing the window renders a frame, which brings pending layout up to date before any
        // geometry is read. The second grab does the same for the new scroll position, so callers
        // can map points right away.
        window->grabWindow();
        QQuickItem* scroller = item(QStringLiteral("sectionScroller"));
        if (!scroller) return;
        const double contentY = scroller->property("contentY").toDouble();
        // mapToItem gives the position relative to the visible area; adding the current scroll
        // offset turns it into a position in the content.
        const double top = target.mapToItem(scroller, QPointF(0, 0)).y() + contentY;
        const double most = std::max(0.0, scroller->property("contentHeight").toDouble() - scroller->height());
        // With a view 700 high, a target 40 high and a top of 1000, contentY becomes 1000 - 330 =
        // 670. The clamp keeps targets near either end from scrolling past the content, and
        // content shorter than the view stays at 0.
        scroller->setProperty("contentY", std::clamp(top - (scroller->height() - target.height()) / 2, 0.0, most));
        window->grabWindow();
    }
    void clickHeader(const char* tool, Qt::KeyboardModifiers modifiers) const {
        QQuickItem* header = item(QStringLiteral("sectionHeader-") + QLatin1String(tool));
        // A failure here returns from this helper only: the test is marked failed, but its body
        // carries on after the call.
        QVERIFY(header);
        // Then a frame, so the header's row is laid out as the user would see it.
        reveal(*header);
        // The left end of the header: the chevron and the title, away from the buttons.
        const QPoint at = header->mapToScene(QPointF(30, header->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, modifiers, at);
    }
};

}  // namespace

// QTest runs each private slot as a test of its own. None keeps a Root between slots, so a test
// can't rely on sections opened by an earlier one.
class PanelsSmoke : public QObject {
    Q_OBJECT

private slots:
    void showsSelectAPhotoWithoutAnActivePhoto() {
        Root root(false);
        QVERIFY(root.window);
        QQuickItem* empty = root.item(QStringLiteral("editPanelEmpty"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(!root.item(QStringLiteral("section-films")));
        screenshot(*root.window, QStringLiteral("edit-panel-empty"));
        root.model->setActiveID(root.harness.fixture().photos()[0].id);
        QTRY_VERIFY(root.item(QStringLiteral("section-films")));
        // The pointer found before the photo was activated is used again here, so the empty state
        // has to be hidden, not destroyed.
        QVERIFY(!empty->isVisible());
    }

    // M and H (and the HUD and menu, which toggle the same way) open the tool's section and
    // scroll the inspector to it, so its controls are in sight.
    void aToolPutOnTheCanvasOpensAndShowsItsSection() {
        Root root;
        QVERIFY(root.window);
        QTRY_VERIFY(root.item(QStringLiteral("section-versions")));
        QQuickItem* scroller = root.item(QStringLiteral("sectionScroller"));
        QVERIFY(scroller);
        // The control must lie wholly within the scroller's height; a partly cut off one fails. It
        // is looked up anew on each call, so polling can begin before the item exists.
        const auto inSight = [&](const char* name) {
            QQuickItem* found = root.item(QString::fromLatin1(name));
            if (!found || !found->isVisible()) return false;
            const QRectF r = found->mapRectToItem(scroller, QRectF(0, 0, found->width(), found->height()));
            return r.top() >= 0 && r.bottom() <= scroller->height();
        };
        struct Case {
            ActiveEditCanvasTool tool;
            const char* section;
            const char* control;
        };
        for (const Case& c : {Case{ActiveEditCanvasTool::masks, "masks", "addMaskButton"},
                              Case{ActiveEditCanvasTool::heal, "heal", "healMarkSwitch"}}) {
            // Starting collapsed proves that the toggle below is what opens the section.
            QVERIFY(!root.expanded(c.section));
            root.model->toggleCanvasTool(c.tool);
            QTRY_VERIFY2(root.expanded(c.section), c.section);
            QTRY_VERIFY2(inSight(c.control), c.control);
            QTRY_VERIFY2(root.settled(c.section), c.section);
            // The same check is repeated after settling because growing content can still move the
            // control: being in sight during the expansion doesn't show that it ends up there.
            QTRY_VERIFY2(inSight(c.control), c.control);
            if (c.tool == ActiveEditCanvasTool::masks) screenshot(*root.window, QStringLiteral("inspector-masks-tool"));
        }
    }

    void altClicksExpandAndCollapseEveryDockedSection() {
        Root root;
        QVERIFY(root.window);
        QTRY_VERIFY(root.item(QStringLiteral("section-versions")));
        QVERIFY(root.expanded("films") && root.expanded("light") && !root.expanded("color"));
        // Both open sections must finish growing first, or the screenshot would catch them
        // halfway.
        for (const char* tool : {"films", "light"}) QTRY_VERIFY2(root.settled(tool), tool);
        screenshot(*root.window, QStringLiteral("edit-panel"));

        root.clickHeader("color", Qt::NoModifier);
        QVERIFY(root.expanded("color") && !root.expanded("hsl"));

        // Alt on a collapsed header: every docked section opens, Versions far out of sight too.
        root.clickHeader("hsl", Qt::AltModifier);
        for (const char* tool : {"films", "color", "hsl", "crop", "versions"}) QVERIFY2(root.expanded(tool), tool);
        // expanded() reads only the logic's flag; the item's height shows that the view followed
        // it, even for a section outside the visible area.
        QTRY_VERIFY(root.item(QStringLiteral("section-versions"))->property("implicitHeight").toDouble() > 40);

        // Alt on an expanded header collapses all, the clicked one included.
        root.clickHeader("hsl", Qt::AltModifier);
        for (const char* tool : {"films", "light", "hsl", "versions"}) QVERIFY2(!root.expanded(tool), tool);
    }

    void menuMovesStopAtTheEndsAndExpandAllReachesSectionsOutOfSight() {
        Root root;
        QTRY_VERIFY(root.item(QStringLiteral("section-versions")));
        const EditToolList declared(allEditTools().begin(), allEditTools().end());
        // Films is first and Versions last in the declared order, so both moves must leave the
        // order as it was. The entries are chosen by their text through the logic, without opening
        // the menu.
        root.logic("films")->choose(QStringLiteral("Move Up"));
        root.logic("versions")->choose(QStringLiteral("Move Down"));
        QCOMPARE(root.model->toolOrder(), declared);

        root.logic("films")->choose(QStringLiteral("Expand All Sections"));
        QVERIFY(root.expanded("versions") && root.expanded("depth"));
        root.logic("depth")->choose(QStringLiteral("Collapse All Sections"));
        QVERIFY(!root.expanded("versions") && !root.expanded("films"));

        // A move keeps the sections' items: only the order changes.
        QQuickItem* depth = root.item(QStringLiteral("section-depth"));
        root.logic("depth")->choose(QStringLiteral("Move Down"));
        QCOMPARE(root.model->toolOrder()[12], EditTool::depth);
        // Comparing pointers shows that the very same item survived the move; a rebuilt section
        // would have the same name but another address.
        QCOMPARE(root.item(QStringLiteral("section-depth")), depth);
    }

    void aModifiedCollapsedSectionShowsTheDotAndResetEitherWay() {
        Root root;
        QTRY_VERIFY(root.item(QStringLiteral("section-color")));
        LookRecipe recipe = uneditedLookRecipe();
        // adjustments is an optional, so it needs a value before temperature can be set through
        // it.
        recipe.adjustments = LookAdjustments{};
        recipe.adjustments->temperature = 30;
        root.model->setRecipe(recipe);
        QQuickItem* dot = root.inside("color", "modifiedDot");
        QQuickItem* reset = root.inside("color", "sectionReset");
        QVERIFY(dot && reset);
        QTRY_VERIFY(dot->isVisible());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(dot);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Modified"));
        QVERIFY(reset->isVisible());
        QVERIFY(!root.inside("light", "modifiedDot")->isVisible());

        // Opening the section hides the dot, while the reset button stays because the recipe is
        // still modified.
        root.clickHeader("color", Qt::NoModifier);
        QTRY_VERIFY(!dot->isVisible());
        QVERIFY(reset->isVisible());
        root.reveal(*reset);
        click(*root.window, *reset);
        QTRY_VERIFY(!reset->isVisible());
        // Reset has to clear the optional altogether; a LookAdjustments holding only default
        // values would fail this comparison.
        QCOMPARE(root.model->recipeBinding().get().adjustments, std::nullopt);
    }

    void draggingExposureIsOneStepAndCreatesNoItem() {
        Root root;
        QTRY_VERIFY(root.inside("light", "slider-Exposure"));
        root.logic("color")->headerClicked(false);
        root.logic("hsl")->headerClicked(false);
        // Waiting for the HSL controls lets the sections opened above create their items before
        // the count is taken; late creation would otherwise be blamed on the drag.
        QTRY_VERIFY(root.inside("hsl", "band-Orange"));
        QTRY_VERIFY(root.inside("hsl", "slider-Orange hue"));
        QQuickItem* track = qobject_cast<QQuickItem*>(
            findObject(*root.inside("light", "slider-Exposure"), QStringLiteral("sliderTrackInput")));
        QVERIFY(track);
        root.reveal(*track);
        // Turns a fraction of the track's width into a window point at mid height: on a track 200
        // wide, 0.7 lies 140 from its left edge.
        const auto at = [&](double f) { return track->mapToScene(QPointF(f * track->width(), track->height() / 2)).toPoint(); };
        const int created = AdjustmentSection::delegatesCreated();
        const std::size_t steps = root.model->undoStack().size();

        QTest::mousePress(root.window, Qt::LeftButton, Qt::NoModifier, at(0.5));
        // Ten moves go from 0.52 to 0.70 of the track, so the release happens where the last move
        // ended. All of them together may add just one entry to the undo stack.
        for (int tick = 1; tick <= 10; ++tick) QTest::mouseMove(root.window, at(0.5 + tick * 0.02));
        QTest::mouseRelease(root.window, Qt::LeftButton, Qt::NoModifier, at(0.7));
        QCOMPARE(AdjustmentSection::delegatesCreated(), created);
        QCOMPARE(root.model->undoStack().size(), steps + 1);
        QVERIFY(root.model->recipeBinding().get().exposure > 0.5);
        QVERIFY(root.logic("light")->showsReset());
        for (const char* tool : {"films", "color", "hsl"}) QTRY_VERIFY2(root.settled(tool), tool);
        screenshot(*root.window, QStringLiteral("panels-light-color-hsl"));
    }

    void hairlinesSitBetweenSectionsAndAllFloatingLeavesTheMessage() {
        Root root;
        QTRY_VERIFY(root.item(QStringLiteral("entry-presets")));
        // The hairline is taken to be the entry's first child item, so reordering the entry's
        // children in QML would break this. A missing or childless entry yields false, since
        // value(0) is null on an empty list.
        const auto hairline = [&](const char* tool) {
            QQuickItem* entry = root.item(QStringLiteral("entry-") + QLatin1String(tool));
            return entry && entry->childItems().value(0) && entry->childItems().value(0)->isVisible();
        };
        QVERIFY(!hairline("films"));
        QVERIFY(hairline("presets"));
        root.model->setUndocked({EditTool::films});
        QTRY_VERIFY(!root.item(QStringLiteral("entry-films")));
        // With Films floating, Presets becomes the first docked entry and loses the line it had
        // above.
        QVERIFY(!hairline("presets"));
        QVERIFY(!root.item(QStringLiteral("allUndocked"))->isVisible());

        root.model->setUndocked(EditToolSet(allEditTools().begin(), allEditTools().end()));
        QTRY_VERIFY(root.item(QStringLiteral("allUndocked"))->isVisible());
        QVERIFY(!root.item(QStringLiteral("entry-versions")));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The temporary home is set before the application object exists, so paths looked up from then
    // on can resolve inside it.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // The style must be chosen before any QML that imports Controls is loaded, which first happens
    // when a test shows the view.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::PanelsSmoke test;
    // qExec returns the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "PanelsSmoke.moc"
