// The crop overlay in the edit view (fake renderer for the draft): a corner, an edge and the
// move grip dragged with the mouse, with and without a lock, each drag one undo step; Return
// pressed mid-drag leaves the tool with the edit closed and no cursor left pushed; and the
// screenshot crop-overlay.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "views/editor/CropOverlayLogic.hpp"
#include "views/editor/PhotoCanvasController.hpp"
#include "views/editor/PhotoCanvasItem.hpp"
#include "views/shell/KeyboardShortcuts.hpp"
#include "views/style/CursorStack.hpp"
#include "views/support/FakeEditorRenderer.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)

namespace quorvel::testing {

namespace {

const QUrl kEditView(QStringLiteral("qrc:/qt/qml/Quorvel/Editor/EditView.qml"));
using Handle = CropOverlayLogic::Handle;

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

// Presses at `from` on the window, moves in `steps` to `from + by` and, unless told not to,
// releases there.
void drag(QQuickWindow& window, QPoint from, QPoint by, bool release = true, int steps = 6) {
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= steps; ++step) QTest::mouseMove(&window, from + by * step / steps, 5);
    if (release) QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, from + by);
}

}  // namespace

class CropOverlaySmoke : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { PhotoCanvasItem::setRendererFactory({}); }

    void dragsAndReturnMidDrag() {
        auto fake = std::make_shared<FakeEditorRenderer>();
        PhotoCanvasItem::setRendererFactory([fake](AppModel&) { return fake; });
        ViewHarness harness({.photos = 1, .fields = [](int, CatalogPhoto& photo) {
                                 photo.pixelWidth = 3000;
                                 photo.pixelHeight = 2000;
                             }});
        auto model = harness.makeModel();
        model->launch();
        model->setWorkspace(Workspace::edit);
        QQuickWindow* window = harness.show(kEditView, QSize(900, 640), model.get());
        QVERIFY(window);
        auto* canvasItem = qobject_cast<PhotoCanvasItem*>(findItem(*window, QStringLiteral("photoCanvas")));
        QVERIFY(canvasItem && canvasItem->canvas());
        QVERIFY(fake->waitForCalls(1));
        fake->finish(0, 1500, 1000);
        QVERIFY(waitFor([&] { return canvasItem->canvas()->hasDraft(); }));
        model->toggleCanvasTool(ActiveEditCanvasTool::crop);
        QVERIFY(waitFor([&] { return findItem(*window, QStringLiteral("cropOverlay")) != nullptr; }));
        QQuickItem* overlay = findItem(*window, QStringLiteral("cropOverlay"));
        auto* logic = qobject_cast<CropOverlayLogic*>(overlay->property("logic").value<QObject*>());
        QVERIFY(logic);
        const QRectF image = logic->imageRect();
        QVERIFY(image.width() > 100 && image.height() > 100);
        QCOMPARE(logic->imageSize(), QSizeF(1500, 1000));

        const auto crop = [&] {
            return model->catalog().photo(model->activeID())->recipe.crop.value_or(CropBox::identity());
        };
        const auto gripCentre = [&](Handle handle) {
            QQuickItem* grip = findItem(*window, QStringLiteral("cropGrip%1").arg(int(handle)));
            return grip ? grip->mapToScene(QPointF(grip->width() / 2, grip->height() / 2)).toPoint() : QPoint();
        };
        std::size_t steps = model->undoStack().size();

        // The status pill covers no grip.
        for (int handle = 0; handle < 9; ++handle) {
            QQuickItem* grip = findItem(*window, QStringLiteral("cropGrip%1").arg(handle));
            QQuickItem* pill = findItem(*window, QStringLiteral("canvasStatusPill0"));
            QVERIFY(grip && pill && pill->isVisible());
            QVERIFY2(!sceneRect(*grip).intersects(sceneRect(*pill)), qPrintable(QStringLiteral("grip %1").arg(handle)));
        }

        // The top-left corner grabbed 10 points inside the frame, off its 3-point mark, 60 right
        // and 40 down; the readout shows meanwhile.
        drag(*window, gripCentre(Handle::topLeft) + QPoint(10, 10), {60, 40}, false);
        QVERIFY(logic->readoutShown());
        QVERIFY(findItem(*window, QStringLiteral("cropReadout"))->isVisible());
        screenshot(*window, QStringLiteral("crop-overlay"));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, gripCentre(Handle::topLeft) + QPoint(10, 10));
        QCOMPARE(model->undoStack().size(), ++steps);
        QVERIFY(!model->editState()->interacting());
        QVERIFY(qAbs(crop().x - 60 / image.width()) < 1e-9);
        QVERIFY(qAbs(crop().y - 40 / image.height()) < 1e-9);
        QVERIFY(qAbs(crop().x + crop().width - 1) < 1e-9);

        // The right edge 100 in; then the move grip, whose size never changes.
        const CropBox beforeEdge = crop();
        drag(*window, gripCentre(Handle::right), {-100, 0});
        QCOMPARE(model->undoStack().size(), ++steps);
        QVERIFY(qAbs(crop().width - (beforeEdge.width - 100 / image.width())) < 1e-9);
        const CropBox beforeMove = crop();
        drag(*window, gripCentre(Handle::move), {-400, 30});
        QCOMPARE(model->undoStack().size(), ++steps);
        QCOMPARE(crop().x, 0.0);
        QCOMPARE(crop().width, beforeMove.width);
        QCOMPARE(crop().height, beforeMove.height);

        // 16:9: the lock refits (one step), a corner drag keeps the ratio in pixels.
        model->setCropLock(CropLock::r16x9);
        QCOMPARE(model->undoStack().size(), ++steps);
        drag(*window, gripCentre(Handle::bottomRight) + QPoint(0, 0), {-40, -10});
        QCOMPARE(model->undoStack().size(), ++steps);
        QVERIFY(qAbs(crop().width * 1500 / (crop().height * 1000) - 16.0 / 9) < 1e-9);

        // Return mid-drag leaves the tool: the overlay goes, the edit closes as one step and
        // the grip's cursor is popped.
        drag(*window, gripCentre(Handle::move), {20, 20}, false);
        QVERIFY(model->editState()->interacting());
        QVERIFY(CursorStack::depth() > 0);
        QVERIFY(KeyboardShortcuts::handleKeyDown({Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier}, {}, *model));
        QCOMPARE(model->editState()->canvasTool(), ActiveEditCanvasTool::none);
        QVERIFY(waitFor([&] { return findItem(*window, QStringLiteral("cropOverlay")) == nullptr; }));
        QVERIFY(!model->editState()->interacting());
        QCOMPARE(model->undoStack().size(), ++steps);
        QCOMPARE(CursorStack::depth(), 0);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, gripCentre(Handle::move));

        // Renders asked for until the photo goes (the canvas redraws once the tool leaves)
        // are ended too, so no pool thread is left holding one at exit.
        model->setActiveID(std::nullopt);
        QTest::qWait(300);
        fake->releaseAll();
        QTest::qWait(100);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::CropOverlaySmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "CropOverlaySmoke.moc"
