// The Curve, Effects and Detail sections in QML on the real model: one drag in the red channel
// of the curve editor, the denoise control switched to Auto; the screenshot
// panels-effects-detail.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/LookAdjustments.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the sections in a real window with synthetic mouse events and checks the outcome in the
// stored recipe, the undo stack and the QML items. Harness, model and window are built in that
// order, since each needs the one before. The denoise click then works on the recipe that the
// curve drag left behind.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace quorvel::testing {

class DevelopSectionsSmoke : public QObject {
    Q_OBJECT

private slots:
    void aCurveDragAndDenoiseAuto() {
        ViewHarness harness({.photos = 1});
        // Set before the model and the window exist, so whatever reads these flags at start finds
        // them true.
        for (const char* key : {"panel.v2.curve", "panel.v2.effects", "panel.v2.detail"}) {
            harness.defaults().setBool(key, true);
        }
        installPanels();
        auto model = harness.makeModel();
        model->launch();
        model->select(harness.fixture().photos()[0].id);
        QQuickWindow* window = harness.show(
            QUrl::fromLocalFile(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/views/panels/DevelopSectionsHost.qml")),
            QSize(300, 1000), model.get());
        QVERIFY(window);
        // Reads the catalog afresh on each call, so a check that polls sees a write that arrives
        // late.
        const auto recipe = [&] { return model->catalog().photo(model->activeID())->recipe; };
        const std::size_t steps = model->undoStack().size();
        // The sections' contents have grown to their full height.
        for (const char* tool : {"curve", "effects", "detail"}) {
            QQuickItem* section = findItem(*window, QStringLiteral("section-") + QLatin1String(tool));
            QVERIFY(section);
            auto* content = qobject_cast<QQuickItem*>(findObject(*section, QStringLiteral("sectionContent")));
            QVERIFY(content && !content->childItems().isEmpty());
            // Polled because the height may still be changing. Clicks aimed while a section grows
            // could land beside their target.
            QTRY_COMPARE(content->height(), content->childItems().front()->implicitHeight());
        }

        // One drag in the red channel: one undo step, Curve marked modified.
        QQuickItem* red = findItem(*window, QStringLiteral("curveChannel1"));
        QVERIFY(red);
        click(*window, *red);
        QQuickItem* canvas = findItem(*window, QStringLiteral("curveCanvas"));
        QVERIFY(canvas && canvas->width() > 50);
        // QTest takes mouse positions in window coordinates, so the canvas centre is mapped to the
        // scene first.
        const QPoint from = canvas->mapToScene(QPointF(canvas->width() / 2, canvas->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        // Eight moves of 5 pixels each, from 5 to 40 upwards. The release is at the same 40, so it
        // adds no further travel.
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(window, from - QPoint(0, 5 * step), 10);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 40));
        QTRY_VERIFY(recipe().resolvedAdjustments().curves.red != ToneCurves::identityCurve());
        QCOMPARE(recipe().resolvedAdjustments().curves.master, ToneCurves::identityCurve());
        // The eight moves must merge into one step. The count is relative to the one taken before
        // the drag.
        QCOMPARE(model->undoStack().size(), steps + 1);
        QQuickItem* curveSection = findItem(*window, QStringLiteral("section-curve"));
        QVERIFY(curveSection->property("modified").toBool());

        // The denoise control to Auto: Detail modified, Noise dimmed and disabled.
        QQuickItem* noise = findItem(*window, QStringLiteral("slider-Noise"));
        QVERIFY(noise && noise->isEnabled());
        QQuickItem* picker = findItem(*window, QStringLiteral("denoisePicker"));
        QVERIFY(picker);
        click(*window, *qobject_cast<QQuickItem*>(findObject(*picker, QStringLiteral("segment1"))));
        // Choosing Auto on a photo without denoise settings stores the amount 50 with it. The
        // recipe is compared without polling, so the write must be done when the click returns.
        QCOMPARE(recipe().resolvedAdjustments().denoise, (DenoiseSettings{DenoiseMode::auto_, 50}));
        QTRY_VERIFY(!noise->isEnabled());
        QCOMPARE(noise->opacity(), 0.45);
        QVERIFY(findItem(*window, QStringLiteral("section-detail"))->property("modified").toBool());
        QCOMPARE(picker->property("currentIndex").toInt(), 1);
        screenshot(*window, QStringLiteral("panels-effects-detail"));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The temporary home comes before the application object, so paths looked up from then on lie
    // in it. The style has to be set before QML that uses Qt Quick Controls is loaded.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::DevelopSectionsSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "DevelopSectionsSmoke.moc"
