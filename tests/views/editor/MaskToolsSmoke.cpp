// The mask panel and the mask overlay in QML on a fixture library with the real renderer: a
// gradient added from the menu, its start handle dragged, a new one drawn, the exposure
// slider moved and the mask deleted, with the screenshots mask-panel and mask-overlay.
#include <QGuiApplication>
#include <QQmlContext>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "render/LookRenderer.hpp"
#include "render/RenderService.hpp"
#include "views/editor/MaskList.hpp"
#include "views/editor/MaskOverlayLogic.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)

namespace quorvel::testing {

namespace {

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

void drag(QQuickWindow& window, QPoint from, QPoint to) {
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(&window, from + (to - from) * step / 8, 10);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

class MaskToolsSmoke : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { MaskOverlayLogic::setRendererFactory({}); }

    void addDragDrawAdjustAndDelete() {
        // The model outlives the harness's window, whose items hold it.
        std::unique_ptr<AppModel> model;
        ViewHarness harness({.photos = 1});
        model = harness.makeModel();
        // The tint from the real renderer, as the program builds it (without face detection).
        auto service = std::make_shared<RenderService>(
            LookRenderer::makeProduction(nullptr), nullptr,
            std::shared_ptr<const UserDefaults>(std::shared_ptr<void>(), &harness.defaults()));
        MaskOverlayLogic::setRendererFactory(
            [service](AppModel&) { return std::make_shared<ServiceEditorRenderer>(service); });
        model->launch();
        const Uuid id = harness.fixture().photos()[0].id;
        model->select(id);
        harness.engine(model.get()).rootContext()->setContextProperty(QStringLiteral("testPhotoID"),
                                                                     QString::fromStdString(id.text()));
        QQuickWindow* window = harness.show(
            QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/editor/MaskToolsHost.qml")),
            QSize(920, 460), model.get());
        QVERIFY(window);
        auto masks = [&] { return MaskList::masks(model->catalog().photo(id)->recipe); };
        const std::size_t base = model->undoStack().size();
        QVERIFY(findItem(*window, QStringLiteral("maskIntro"))->isVisible());
        QVERIFY(!findItem(*window, QStringLiteral("maskOverlayToggle"))->isVisible());

        // Add a gradient from the menu.
        click(*window, *findItem(*window, QStringLiteral("addMaskButton")));
        QQuickItem* entry = nullptr;
        QVERIFY(waitFor([&] {
            entry = findItem(*window, QStringLiteral("addMask-linearGradient"));
            return entry && entry->isVisible() && entry->height() > 0;
        }));
        // The entry's action, then the menu closed (offscreen, a click on a popup's entry is not
        // delivered reliably).
        QVERIFY(QMetaObject::invokeMethod(entry, "triggered"));
        QObject* menu = findObject(*window->contentItem(), QStringLiteral("addMaskMenu"));
        QVERIFY(menu);
        QMetaObject::invokeMethod(menu, "close");
        QVERIFY(waitFor([&] { return !menu->property("visible").toBool(); }));
        QVERIFY(waitFor([&] { return masks().size() == 1; }));
        QCOMPARE(masks()[0].kind, UserMaskKind::linearGradient);
        QCOMPARE(model->editState()->canvasTool(), ActiveEditCanvasTool::masks);
        QVERIFY(findItem(*window, QStringLiteral("maskOverlayToggle"))->isVisible());
        QVERIFY(findItem(*window, QStringLiteral("maskGradientHandles"))->isVisible());

        // The real renderer's tint arrives.
        QQuickItem* tint = findItem(*window, QStringLiteral("maskTint"));
        QVERIFY(waitFor([&] { return tint->isVisible(); }));
        screenshot(*window, QStringLiteral("mask-overlay"));

        // Drag the start handle (0.5, 0.15 of the 600 x 400 stand-in at 300, 40): one step.
        drag(*window, QPoint(600, 100), QPoint(480, 160));
        QVERIFY(waitFor([&] { return !model->editState()->interacting(); }));
        QCOMPARE(model->undoStack().size(), base + 2);
        QVERIFY(std::abs(masks()[0].start.x - 0.3) < 0.01);
        QVERIFY(std::abs(masks()[0].start.y - 0.3) < 0.01);
        QCOMPARE(masks()[0].end, UserMask::defaultEnd);

        // Draw a new gradient away from both handles.
        drag(*window, QPoint(360, 400), QPoint(840, 80));
        QCOMPARE(model->undoStack().size(), base + 3);
        QVERIFY(std::abs(masks()[0].start.x - 0.1) < 0.01);
        QVERIFY(std::abs(masks()[0].start.y - 0.9) < 0.01);
        QVERIFY(std::abs(masks()[0].end.x - 0.9) < 0.01);
        QVERIFY(std::abs(masks()[0].end.y - 0.1) < 0.01);

        // Move the exposure slider along its track: one step, a value stored.
        QQuickItem* slider = findItem(*window, QStringLiteral("maskSlider-exposure"));
        QVERIFY(slider);
        QQuickItem* track = nullptr;
        for (QQuickItem* child : slider->findChildren<QQuickItem*>()) {
            if (child->objectName() == QStringLiteral("sliderTrackInput")) track = child;
        }
        QVERIFY(track);
        const QPoint from = track->mapToScene(QPointF(track->width() / 2, track->height() / 2)).toPoint();
        drag(*window, from, from + QPoint(60, 0));
        QVERIFY(waitFor([&] { return masks()[0].exposure > 0; }));
        QCOMPARE(model->undoStack().size(), base + 4);
        screenshot(*window, QStringLiteral("mask-panel"));

        // Delete it: no list, the intro again, no toggle, no handles.
        click(*window, *findItem(*window, QStringLiteral("deleteMask")));
        QVERIFY(waitFor([&] { return masks().empty(); }));
        QVERIFY(!model->catalog().photo(id)->recipe.adjustments);
        QVERIFY(!model->editState()->selectedMaskID());
        QVERIFY(waitFor([&] { return findItem(*window, QStringLiteral("maskIntro"))->isVisible(); }));
        QVERIFY(!findItem(*window, QStringLiteral("maskOverlayToggle"))->isVisible());
        QVERIFY(!findItem(*window, QStringLiteral("maskGradientHandles"))->isVisible());
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    quorvel::testing::MaskToolsSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "MaskToolsSmoke.moc"
