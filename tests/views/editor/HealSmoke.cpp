// The heal overlay on the edit view with the real renderer (a click on a generated spot), and
// the heal panel and denoise control in QML: "Mark on photo", the size slider, the three
// segments; the screenshots heal-overlay, heal-spots (a stored spot outlined), heal-panel and
// denoise-control.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>

#include <cmath>
#include <fstream>
#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "support/TestImages.hpp"
#include "views/editor/CanvasTestRig.hpp"
#include "views/editor/HealOverlayLogic.hpp"
#include "views/editor/PhotoCanvasItem.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the heal tool and the denoise control through real QML windows, sending mouse events and
// then reading back the model, the overlay logic and item properties. The first test renders a
// generated JPEG, clicks its dark disc and follows the result from the catalog's recipe to the
// outline drawn over the photo. The second loads a small host scene with two stored spots and
// needs no finished render. Rendering and healing finish later than the calls that start them, so
// those steps poll with waitFor before anything is checked.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)

namespace quorvel::testing {
namespace {

const QUrl kEditView(QStringLiteral("qrc:/qt/qml/Quorvel/Editor/EditView.qml"));

// Keeps the event loop running while it polls, so queued results can arrive, and returns as soon
// as the condition holds. The 60 seconds are only the limit for a failure.
bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60000); }

// A 3:2 photo: an even grey ground with a dark disc in the middle.
void writeSpottedPhoto(const std::string& path) {
    Rgb8 picture;
    picture.width = 600;
    picture.height = 400;
    picture.pixels.assign(600 * 400 * 3, 150);
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            // Radius 6 about (300, 200) darkens x from 294 to 306 on the middle row, 13 pixels
            // across.
            if (std::hypot(x - 300, y - 200) > 6) continue;
            // Three bytes per pixel, row by row: the centre pixel (300, 200) starts at (200 * 600
            // + 300) * 3 = 360900.
            const auto at = static_cast<std::size_t>((y * 600 + x) * 3);
            picture.pixels[at] = picture.pixels[at + 1] = picture.pixels[at + 2] = 20;
        }
    }
    const Bytes jpeg = makeJpeg(picture, 95);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
}

}  // namespace

// Each slot builds its own harness and model, so neither test depends on what the other left
// behind.
class HealSmoke : public QObject {
    Q_OBJECT

private slots:
    void aClickOnTheSpotHealsIt() {
        ViewHarness harness({.photos = 1, .fields = [](int, CatalogPhoto& photo) {
                                 photo.pixelWidth = 600;
                                 photo.pixelHeight = 400;
                             }});
        // The picture has to be on disk before the model launches and the canvas starts to render
        // it. Its 600 x 400 pixels match the size given to the catalog entry above.
        writeSpottedPhoto(harness.fixture().photos()[0].path);
        AppModelEnvironment environment = harness.environment();
        // The lambda holds the harness by reference, which works because the harness is declared
        // before the model and so is destroyed after it.
        environment.makeRender = [&harness](bool) { return std::make_unique<TestRenderCaches>(harness.defaults()); };
        auto model = std::make_unique<AppModel>(environment);
        model->launch();
        model->setWorkspace(Workspace::edit);
        model->select(harness.fixture().photos()[0].id);
        QQuickWindow* window = harness.show(kEditView, QSize(900, 640), model.get());
        QVERIFY(window);
        auto* canvasItem = qobject_cast<PhotoCanvasItem*>(findItem(*window, QStringLiteral("photoCanvas")));
        QVERIFY(canvasItem && canvasItem->canvas());
        QVERIFY(waitFor([&] { return canvasItem->canvas()->hasDraft() && !canvasItem->canvas()->rendering(); }));

        model->toggleCanvasTool(ActiveEditCanvasTool::heal);
        // The overlay's items may not exist right after the toggle, so the input item is polled
        // for before it is used.
        QVERIFY(waitFor([&] { return findItem(*window, QStringLiteral("healInput")) != nullptr; }));
        QQuickItem* input = findItem(*window, QStringLiteral("healInput"));
        auto* logic = findItem(*window, QStringLiteral("healOverlay"))->property("logic").value<HealOverlayLogic*>();
        QVERIFY(logic);
        const QPoint centre = input->mapToScene(QPointF(input->width() / 2, input->height() / 2)).toPoint();

        // The ring under the pointer, and a held stroke's marks, in the screenshot.
        for (int step = 0; step < 4; ++step) QTest::mouseMove(window, centre + QPoint(-120 + 10 * step, -60), 20);
        // Only a reaction to the pointer is awaited here, no render, hence the shorter limit.
        QVERIFY(QTest::qWaitFor([&] { return logic->ringVisible(); }, 3000));
        screenshot(*window, QStringLiteral("heal-overlay"));

        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre);
        // Both conditions count: the catalog must hold the new spot, and the heal must no longer
        // be running.
        QVERIFY(waitFor([&] {
            return !model->editState()->healWorking() && !model->catalog().photo(model->activeID())->recipe.healSpots.empty();
        }));
        QCOMPARE(logic->errorText(), QString());
        QVERIFY(logic->strokePoints().empty());

        // The stored spot is outlined where the click landed, and stays so while the tool is on.
        QTRY_COMPARE(logic->spotMarkCount(), 1);
        // The click went to a point rounded to whole window pixels, so that point is mapped back
        // instead of taking the item's exact centre. The 1.5 tolerance leaves room for small
        // rounding differences.
        const QPointF clicked = input->mapFromScene(QPointF(centre));
        QVERIFY2(QLineF(logic->spotMarks()[0].centre, clicked).length() <= 1.5,
                 qPrintable(QStringLiteral("mark at %1,%2").arg(logic->spotMarks()[0].centre.x()).arg(logic->spotMarks()[0].centre.y())));
        QTest::mouseMove(window, centre + QPoint(150, 80), 20);
        QTest::qWait(150);
        screenshot(*window, QStringLiteral("heal-spots"));

        // The tool switched off: the overlay goes away.
        model->toggleCanvasTool(ActiveEditCanvasTool::heal);
        QVERIFY(waitFor([&] { return findItem(*window, QStringLiteral("healInput")) == nullptr; }));
        model->setActiveID(std::nullopt);
        QTest::qWait(300);
    }

    void thePanelAndTheDenoiseControl() {
        ViewHarness harness({.photos = 1});
        auto model = harness.makeModel();
        model->launch();
        model->select(harness.fixture().photos()[0].id);
        {
            // Edits a copy of the active photo's recipe and writes it back, so a photo must be
            // selected first. Two spots let the label be checked in the plural and, after one
            // undo, in the singular.
            LookRecipe recipe = model->catalog().photo(model->activeID())->recipe;
            recipe.healSpots = {HealSpot{0.3, 0.3, 0.02, 0.1, 0}, HealSpot{0.6, 0.3, 0.02, 0.1, 0}};
            model->setRecipe(recipe);
        }
        // The host scene is read from the source tree at run time, not from the compiled
        // resources.
        QQuickWindow* window = harness.show(
            QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/editor/HealHost.qml")), QSize(300, 340),
            model.get());
        QVERIFY(window);
        EditSessionState& state = *model->editState();

        QCOMPARE(findItem(*window, QStringLiteral("healSpotCount"))->property("text").toString(), QStringLiteral("2 spots"));
        QCOMPARE(findItem(*window, QStringLiteral("healHint"))->property("text").toString(),
                 QStringLiteral("Click or brush over a spot. Use [ and ] to resize. Healed on this computer."));

        // "Mark on photo" switches the heal tool on and off.
        QQuickItem* mark = findItem(*window, QStringLiteral("healMarkSwitch"));
        click(*window, *mark);
        QCOMPARE(state.canvasTool(), ActiveEditCanvasTool::heal);
        screenshot(*window, QStringLiteral("heal-panel"));
        click(*window, *mark);
        QCOMPARE(state.canvasTool(), ActiveEditCanvasTool::none);

        // The size slider writes the radius within 1 ... 12; "]" beyond shows 12.
        QObject* sizeLogic = findItem(*window, QStringLiteral("healSize"))->property("logic").value<QObject*>();
        // The call goes by name through the meta-object, so the argument types must match the
        // method's signature; a mismatch makes invokeMethod return false.
        QVERIFY(QMetaObject::invokeMethod(sizeLogic, "setValue", Q_ARG(double, 8), Q_ARG(bool, true)));
        QCOMPARE(state.healRadius(), 8.0);
        state.setHealRadius(20);
        QCOMPARE(sizeLogic->property("value").toDouble(), 12.0);

        // "Undo Last" removes one spot.
        click(*window, *findItem(*window, QStringLiteral("healUndoLast")));
        QCOMPARE(findItem(*window, QStringLiteral("healSpotCount"))->property("text").toString(), QStringLiteral("1 spot"));

        // The three segments.
        QQuickItem* root = window->contentItem()->childItems().front();
        QQuickItem* slider = findItem(*window, QStringLiteral("denoiseStrength"));
        QVERIFY(!slider->isVisible());
        click(*window, *findItem(*window, QStringLiteral("segment1")));
        QVariantMap value = root->property("denoise").toMap();
        QCOMPARE(value.value(QStringLiteral("mode")).toString(), QStringLiteral("auto"));
        QCOMPARE(value.value(QStringLiteral("strength")).toDouble(), 50.0);
        QVERIFY(!slider->isVisible());
        click(*window, *findItem(*window, QStringLiteral("segment2")));
        // toMap returned a copy, so the property has to be read again after the click.
        value = root->property("denoise").toMap();
        QCOMPARE(value.value(QStringLiteral("mode")).toString(), QStringLiteral("manual"));
        QVERIFY(slider->isVisible());
        QCOMPARE(slider->property("value").toDouble(), 50.0);
        screenshot(*window, QStringLiteral("denoise-control"));
        click(*window, *findItem(*window, QStringLiteral("segment0")));
        // Off is the absence of a value, not a map with a mode of its own; undefined and null both
        // pass.
        QVERIFY(!root->property("denoise").isValid() || root->property("denoise").isNull());
        QVERIFY(!slider->isVisible());
        // Three clicks, three writes: a segment that wrote twice, or a write on load, would raise
        // the count.
        QCOMPARE(root->property("denoiseWrites").toInt(), 3);
        QCOMPARE(findItem(*window, QStringLiteral("denoisePicker"))->property("currentIndex").toInt(), 0);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // The style has to be chosen before any QML that imports Qt Quick Controls is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::HealSmoke test;
    // qExec returns the number of failed tests, so the exit code is zero only when all pass.
    return QTest::qExec(&test, argc, argv);
}

#include "HealSmoke.moc"
