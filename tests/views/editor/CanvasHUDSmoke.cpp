// The canvas HUD, its menus and the status pills in the edit view against the real model (the
// fake renderer holds the drafts), Ctrl+K, press and hold on the before/after button, and the
// side-by-side comparison, which shows only without a tool or a held before view; with the
// screenshots canvas-hud and canvas-side-by-side.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QStyleHints>
#include <QScopeGuard>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "appmodel/HistogramState.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "views/editor/PhotoCanvasItem.hpp"
#include "views/support/FakeEditorRenderer.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
// The edit view's Describe bar is loaded when the HUD's AI button turns it on.
Q_IMPORT_QML_PLUGIN(Quorvel_AIBarPlugin)

namespace quorvel::testing {

namespace {

const QUrl kEditView(QStringLiteral("qrc:/qt/qml/Quorvel/Editor/EditView.qml"));

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

QQuickItem* item(QQuickWindow& window, const char* name) { return findItem(window, QString::fromLatin1(name)); }

QString text(QQuickWindow& window, const char* name) {
    QQuickItem* found = item(window, name);
    return found ? found->property("text").toString() : QStringLiteral("<missing>");
}

bool shown(QQuickWindow& window, const char* name) {
    QQuickItem* found = item(window, name);
    return found && found->isVisible();
}

// Opens the menu of the HUD item (a secondary click for the before/after button, whose click
// cycles) and chooses one of its entries.
void choose(QQuickWindow& window, const char* button, const char* menu, const char* entry, bool secondary = false) {
    QQuickItem* opener = item(window, button);
    const QPoint centre = opener->mapToScene(QPointF(opener->width() / 2, opener->height() / 2)).toPoint();
    QTest::mouseClick(&window, secondary ? Qt::RightButton : Qt::LeftButton, Qt::NoModifier, centre);
    QObject* popup = findObject(*window.contentItem(), QString::fromLatin1(menu));
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    QQuickItem* chosen = item(window, entry);
    QVERIFY(chosen && chosen->isVisible());
    click(window, *chosen);
    QTRY_VERIFY(!popup->property("visible").toBool());
}

// The last render of the unedited recipe (the before draft's), or -1.
int lastBeforeCall(const FakeEditorRenderer& fake) {
    for (int i = static_cast<int>(fake.callCount()) - 1; i >= 0; --i) {
        if (fake.call(static_cast<std::size_t>(i)).recipe == uneditedLookRecipe()) return i;
    }
    return -1;
}

// Ends every waiting render with a 1200 x 800 draft.
void finishAll(FakeEditorRenderer& fake) {
    for (std::size_t i = 0; i < fake.callCount(); ++i) {
        if (!fake.ended(i)) fake.finish(i, 1200, 800);
    }
}

}  // namespace

class CanvasHUDSmoke : public QObject {
    Q_OBJECT

private slots:
    // Waiting renders end, so the task pool's threads can finish even after a failure.
    void cleanup() {
        if (fake_) fake_->releaseAll();
        PhotoCanvasItem::setRendererFactory({});
    }

    void theHUDAndThePillsDriveTheModel() {
        auto fake = std::make_shared<FakeEditorRenderer>();
        fake_ = fake;
        PhotoCanvasItem::setRendererFactory([fake](AppModel&) { return fake; });
        ViewHarness harness({.photos = 2, .fields = [](int, CatalogPhoto& photo) { photo.recipe.exposure = 0.3; }});
        auto model = harness.makeModel();
        model->launch();
        model->setWorkspace(Workspace::edit);
        // The canvas goes before the model, also when a check fails.
        const auto closeCanvas = qScopeGuard([&] {
            fake->releaseAll();
            model->setActiveID(std::nullopt);
            QTest::qWait(300);
        });
        QQuickWindow* window = harness.show(kEditView, QSize(1000, 900), model.get());
        QVERIFY(window);
        QVERIFY(fake->waitForCalls(1));
        fake->finish(0, 1200, 800);
        auto* canvasItem = qobject_cast<PhotoCanvasItem*>(item(*window, "photoCanvas"));
        QVERIFY(canvasItem && canvasItem->canvas());
        QVERIFY(waitFor([&] { return canvasItem->canvas()->hasDraft(); }));
        EditSessionState& edit = *model->editState();

        // Zoom: the label follows the menu.
        QCOMPARE(text(*window, "hudZoomLabel"), QStringLiteral("Fit"));
        choose(*window, "hudZoom", "hudZoomMenu", "zoomItem4");
        QCOMPARE(edit.zoomScale(), 2.0);
        QVERIFY(!edit.zoomToFit());
        QCOMPARE(text(*window, "hudZoomLabel"), QStringLiteral("200%"));
        QCOMPARE(text(*window, "zoomItem3"), QStringLiteral("100% (Ctrl+1)"));
        choose(*window, "hudZoom", "hudZoomMenu", "zoomItem0");
        QVERIFY(edit.zoomToFit());

        // Clipping and the tools, with their pills.
        click(*window, *item(*window, "hudClipping"));
        QVERIFY(model->histogramState()->clipping().shadows && model->histogramState()->clipping().highlights);
        QTRY_COMPARE(text(*window, "canvasStatusPill0"), QStringLiteral("Clipping: Shadows & Highlights"));
        click(*window, *item(*window, "hudCrop"));
        QCOMPARE(edit.canvasTool(), ActiveEditCanvasTool::crop);
        click(*window, *item(*window, "hudHeal"));
        QCOMPARE(edit.canvasTool(), ActiveEditCanvasTool::heal);
        QTRY_COMPARE(text(*window, "canvasStatusPill0"), QStringLiteral("Spot Heal · [ / ] size · Esc when done"));
        QCOMPARE(text(*window, "canvasStatusPill1"), QStringLiteral("Clipping: Shadows & Highlights"));
        QCOMPARE(item(*window, "hudHealCapsule")->property("color").value<QColor>().alphaF() > 0, true);
        click(*window, *item(*window, "hudMasks"));
        QCOMPARE(edit.canvasTool(), ActiveEditCanvasTool::masks);
        click(*window, *item(*window, "hudMasks"));
        QCOMPARE(edit.canvasTool(), ActiveEditCanvasTool::none);
        click(*window, *item(*window, "hudClipping"));
        QVERIFY(!model->histogramState()->clipping().shadows);

        // Describe and Ctrl+K, also with the crop tool active.
        click(*window, *item(*window, "hudDescribe"));
        QVERIFY(edit.aiMode());
        key(*window, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(!edit.aiMode());
        edit.setCanvasTool(ActiveEditCanvasTool::crop);
        key(*window, Qt::Key_K, Qt::ControlModifier);
        QVERIFY(edit.aiMode());
        edit.setCanvasTool(ActiveEditCanvasTool::none);
        edit.setAiMode(false);

        // Before/after: a click cycles and releases a held view; press and hold opens the menu.
        edit.setHoldBefore(true);
        click(*window, *item(*window, "hudBeforeAfter"));
        QCOMPARE(edit.beforeAfterMode(), BeforeAfterMode::toggle);
        QVERIFY(!edit.holdBefore());
        QCOMPARE(text(*window, "hudModeTitle"), QStringLiteral("Before"));
        QTRY_COMPARE(text(*window, "canvasStatusPill0"), QStringLiteral("Before · Original"));
        QQuickItem* modeButton = item(*window, "hudBeforeAfter");
        const QPoint grip = modeButton->mapToScene(QPointF(modeButton->width() / 2, modeButton->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 300);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, grip);
        QObject* modeMenu = findObject(*window->contentItem(), QStringLiteral("hudModeMenu"));
        QTRY_VERIFY(modeMenu->property("opened").toBool());
        QCOMPARE(edit.beforeAfterMode(), BeforeAfterMode::toggle);  // the hold cycles nothing
        QVERIFY(item(*window, "modeItem1Check")->isVisible());
        QVERIFY(!item(*window, "modeItem3Check")->isVisible());
        QMetaObject::invokeMethod(modeMenu, "close");
        QTRY_VERIFY(!modeMenu->property("visible").toBool());
        // A menu item leaves a held before view held.
        edit.setHoldBefore(true);
        choose(*window, "hudBeforeAfter", "hudModeMenu", "modeItem3", true);
        QCOMPARE(edit.beforeAfterMode(), BeforeAfterMode::sideBySide);
        QVERIFY(edit.holdBefore());
        QCOMPARE(text(*window, "hudModeTitle"), QStringLiteral("2-Up"));

        // Side by side only without a hold or a tool.
        QVERIFY(!shown(*window, "canvasSideBySide"));
        edit.setHoldBefore(false);
        QTRY_VERIFY(shown(*window, "canvasSideBySide"));
        QVERIFY(!shown(*window, "canvasStage"));
        QVERIFY(shown(*window, "sideBySideBeforeSpinner"));
        QVERIFY(waitFor([&] { return lastBeforeCall(*fake) >= 0; }));
        // The pane may ask again while its size settles (a busy machine lets that show), and
        // only the newest answer counts: every waiting before render ends until one shows.
        QVERIFY(waitFor([&] {
            for (std::size_t i = 0; i < fake->callCount(); ++i)
                if (!fake->ended(i) && fake->call(i).recipe == uneditedLookRecipe()) fake->finish(i, 1200, 800);
            return shown(*window, "sideBySideBefore");
        }));
        QVERIFY(!shown(*window, "sideBySideBeforeSpinner"));
        QVERIFY(waitFor([&] {
            finishAll(*fake);
            return !canvasItem->canvas()->rendering();
        }));
        QTRY_VERIFY(!shown(*window, "canvasRenderSpinner"));
        // The after pane carries the clipping overlay while a switch is on and the overlay exists.
        QVERIFY(!shown(*window, "sideBySideClipping"));
        model->toggleClippingWarnings();
        model->histogramState()->setClippingOverlay(std::make_shared<const Image>());
        QTRY_VERIFY(shown(*window, "sideBySideClipping"));
        model->toggleClippingWarnings();
        QTRY_VERIFY(!shown(*window, "sideBySideClipping"));
        screenshot(*window, QStringLiteral("canvas-side-by-side"));
        edit.setCanvasTool(ActiveEditCanvasTool::heal);
        QTRY_VERIFY(!shown(*window, "canvasSideBySide"));
        QVERIFY(shown(*window, "canvasStage"));
        edit.setCanvasTool(ActiveEditCanvasTool::none);
        edit.setHoldBefore(true);
        QTRY_VERIFY(!shown(*window, "canvasSideBySide"));
        edit.setHoldBefore(false);
        QTRY_VERIFY(shown(*window, "canvasSideBySide"));

        model->cycleBeforeAfter();
        edit.setCanvasTool(ActiveEditCanvasTool::masks);
        model->toggleClippingWarnings();
        fake->releaseAll();
        QTest::qWait(100);
        screenshot(*window, QStringLiteral("canvas-hud"));
    }

private:
    std::shared_ptr<FakeEditorRenderer> fake_;
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::CanvasHUDSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "CanvasHUDSmoke.moc"
