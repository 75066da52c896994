// The single-key monitor on the main window with the real model on a fixture library: keys
// reach the model once, a focused text field keeps its digits, and a released model passes.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "appmodel/EditSessionState.hpp"
#include "views/shell/AppCommands.hpp"
#include "views/shell/KeyboardShortcuts.hpp"
#include "views/shell/ShownApp.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

int ratingOf(AppModel& model, const Uuid& id) { return model.catalog().photo(id)->rating; }

}  // namespace

class KeyMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void keysReachTheModelOnceAndTextFieldsKeepTheirs() {
        ViewHarness harness{{.photos = 3}};
        ShownApp shown(harness.environment());
        QVERIFY(shown.show(ShownApp::Focus::active));
        QQuickWindow* window = shown.window;
        AppModel& model = shown.model();
        KeyMonitor monitor(model);
        qApp->installEventFilter(&monitor);

        QTRY_COMPARE(model.visibleCount(), 3);
        const std::vector<Uuid> ids = model.visibleIDs().ids;
        model.select(ids[0]);

        // One press moves one photo, however many items the event passes through.
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(*model.activeID(), ids[1]);
        QTest::keyClick(window, '3');
        QCOMPARE(ratingOf(model, ids[1]), 3);
        QTest::keyClick(window, '5', Qt::ControlModifier);
        QCOMPARE(ratingOf(model, ids[1]), 3);

        QQuickItem* search = findItem(*window, QStringLiteral("searchField"));
        QVERIFY(search);
        search->forceActiveFocus();
        QTest::keyClick(window, '4');
        QCOMPARE(ratingOf(model, ids[1]), 3);
        QCOMPARE(search->property("text").toString(), QStringLiteral("4"));
        qApp->removeEventFilter(&monitor);
    }

    void aReleasedModelLetsEveryKeyPass() {
        ViewHarness harness;
        auto model = harness.makeModel();
        KeyMonitor monitor(*model);
        QWindow window;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QVERIFY(monitor.eventFilter(&window, &space));
        model.reset();
        QVERIFY(!monitor.eventFilter(&window, &space));
    }

    // The menu's Zoom Out on the model: a level down, then a fitted image.
    void zoomOutStepsThenFits() {
        ViewHarness harness;
        auto model = harness.makeModel();
        EditSessionState& edit = *model->editState();
        edit.setZoomToFit(false);
        edit.setZoomScale(1.5);
        AppCommands::zoomOut(*model);
        QCOMPARE(edit.zoomScale(), 1.0);
        QVERIFY(!edit.zoomToFit());
        AppCommands::zoomOut(*model);
        QVERIFY(edit.zoomToFit());
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::KeyMonitorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeyMonitorTest.moc"
