// The Masks, Heal, Depth and Crop sections in the inspector of the root view, edit workspace, on a
// fixture library with the real model: the crop tool toggle, a Straighten drag as one undo
// step, an aperture picked, the mask panel's intro, the heal panel; the screenshot panels-crop-depth.
#include <QGuiApplication>

#include <algorithm>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/panels/PanelSectionLogic.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace quorvel::testing {

class LocalSectionsSmoke : public QObject {
    Q_OBJECT

private slots:
    void cropDepthAndMasksInTheInspector() {
        // The model outlives the harness's window, whose items hold it.
        std::unique_ptr<AppModel> model;
        ViewHarness harness({.photos = 2});
        model = harness.makeModel();
        installPanels();
        model->launch();
        // The four sections first, so they are in sight.
        EditToolList order{EditTool::crop, EditTool::depth, EditTool::masks, EditTool::heal};
        for (EditTool tool : model->toolOrder()) {
            if (std::find(order.begin(), order.end(), tool) == order.end()) order.push_back(tool);
        }
        model->setToolOrder(order);
        model->setWorkspace(Workspace::edit);
        QQuickWindow* window =
            harness.show(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/RootView.qml")), QSize(1280, 900), model.get());
        QVERIFY(window);
        auto section = [&](const char* tool) { return findItem(*window, QStringLiteral("section-") + QLatin1String(tool)); };
        auto inside = [&](const char* tool, const char* name) {
            QQuickItem* s = section(tool);
            return s ? qobject_cast<QQuickItem*>(findObject(*s, QString::fromLatin1(name))) : nullptr;
        };
        QTRY_VERIFY(section("crop") && section("depth") && section("masks") && section("heal"));
        for (const char* tool : {"crop", "depth", "masks", "heal"}) {
            auto* logic = section(tool)->property("logic").value<PanelSectionLogic*>();
            QVERIFY(logic);
            if (!logic->expanded()) logic->headerClicked(false);
            QVERIFY2(logic->expanded(), tool);
        }
        const Uuid id = *model->activeID();
        auto recipe = [&] { return model->catalog().photo(id)->recipe; };
        const std::size_t base = model->undoStack().size();
        QTest::qWait(400);

        // The crop toggle switches the canvas tool on and off, its title following.
        QQuickItem* toggle = inside("crop", "cropToolToggle");
        QVERIFY(toggle);
        click(*window, *toggle);
        QCOMPARE(model->editState()->canvasTool(), ActiveEditCanvasTool::crop);
        QCOMPARE(toggle->property("text").toString(), QStringLiteral("Done"));
        click(*window, *toggle);
        QCOMPARE(model->editState()->canvasTool(), ActiveEditCanvasTool::none);
        QCOMPARE(toggle->property("text").toString(), QStringLiteral("Crop…"));

        // A Straighten drag: a crop box with a whole-degree angle, native, one undo step.
        QQuickItem* slider = inside("crop", "straightenSlider");
        QVERIFY(slider);
        QQuickItem* track = qobject_cast<QQuickItem*>(findObject(*slider, QStringLiteral("sliderTrackInput")));
        QVERIFY(track);
        const QPoint from = track->mapToScene(QPointF(track->width() / 2, track->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 8; ++step) QTest::mouseMove(window, from + QPoint(5 * step, 0), 10);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
        QTRY_VERIFY(recipe().crop.has_value());
        QVERIFY(recipe().crop->angle > 0);
        QCOMPARE(recipe().crop->angle, std::round(recipe().crop->angle));
        QCOMPARE(model->undoStack().size(), base + 1);
        QVERIFY(!model->editState()->interacting());

        // "f/2.8" picked: one step; the caption always shows.
        QQuickItem* aperture = inside("depth", "apertureControl");
        QVERIFY(aperture);
        QQuickItem* segment = qobject_cast<QQuickItem*>(findObject(*aperture, QStringLiteral("segment1")));
        QVERIFY(segment);
        click(*window, *segment);
        QTRY_COMPARE(recipe().aperture, std::optional<double>(2.8));
        QCOMPARE(model->undoStack().size(), base + 2);
        QVERIFY(inside("depth", "depthCaption")->isVisible());

        // The mask panel's intro on a photo without masks.
        QVERIFY(inside("masks", "maskIntro")->isVisible());
        // The heal panel in its section, no spots: no badge.
        QVERIFY(inside("heal", "healControls"));
        QVERIFY(!inside("heal", "sectionBadge")->isVisible());
        QTest::qWait(300);
        screenshot(*window, QStringLiteral("panels-crop-depth"));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    quorvel::testing::LocalSectionsSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "LocalSectionsSmoke.moc"
