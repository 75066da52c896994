// The single-key monitor on the main window with the real model on a fixture library: keys
// reach the model once, a focused text field keeps its digits, and a released model passes.
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <fstream>
#include <memory>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "appmodel/EditSessionState.hpp"
#include "views/shell/AppCommands.hpp"
#include "views/shell/KeyboardShortcuts.hpp"
#include "views/shell/ShownApp.hpp"
#include "views/support/ViewHarness.hpp"

// Sends key events through a KeyMonitor installed as a filter on the application, where one press
// can pass by several times on its way from window to item. The monitor consults the gates, which
// tell whether a text field has the focus or a popup is open, and then either acts on the model or
// lets the event go on. Tests that type need an active window, since focus has no effect without
// one. Others call the gates, the filter or the zoom command directly, with no filter installed.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

// Dereferences the lookup unchecked, so the id must be in the catalog.
int ratingOf(AppModel& model, const Uuid& id) { return model.catalog().photo(id)->rating; }

// Writes a QML page into `dir` and returns its URL.
QUrl writePage(const QTemporaryDir& dir, const char* text) {
    const QString page = dir.filePath(QStringLiteral("Page.qml"));
    // The unnamed stream closes at the end of the statement, so the whole page is on disk before
    // its URL is returned.
    std::ofstream(page.toStdString()) << text;
    return QUrl::fromLocalFile(page);
}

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
        // On the application rather than the window, so the filter sees events for all its objects
        // before they do.
        qApp->installEventFilter(&monitor);

        // The library fills in after the window is shown; reading the ids earlier could give an
        // incomplete list.
        QTRY_COMPARE(model.visibleCount(), 3);
        const std::vector<Uuid> ids = model.visibleIDs().ids;
        model.select(ids[0]);

        // One press moves one photo, however many items the event passes through.
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(*model.activeID(), ids[1]);
        QTest::keyClick(window, '3');
        QCOMPARE(ratingOf(model, ids[1]), 3);
        // With Ctrl held the digit is not a rating, so the 3 set before must stay.
        QTest::keyClick(window, '5', Qt::ControlModifier);
        QCOMPARE(ratingOf(model, ids[1]), 3);

        QQuickItem* search = findItem(*window, QStringLiteral("searchField"));
        QVERIFY(search);
        search->forceActiveFocus();
        QTest::keyClick(window, '4');
        // Both halves matter: the rating is unchanged, and the digit really arrived in the field
        // instead of being swallowed.
        QCOMPARE(ratingOf(model, ids[1]), 3);
        QCOMPARE(search->property("text").toString(), QStringLiteral("4"));
        // If a check above fails and returns early, Qt drops the filter when the monitor is
        // destroyed.
        qApp->removeEventFilter(&monitor);
    }

    // Escape that a one-line field leaves alone ends the editing, the text kept; a multi-line
    // field and a field in a popup keep it.
    void escapeGivesTheKeysBackFromAOneLineField() {
        // Declared before the harness, so the page's folder is deleted after the window that uses
        // it.
        QTemporaryDir dir;
        ViewHarness harness;
        auto model = harness.makeModel();
        QQuickWindow* window = harness.show(writePage(dir, R"(import QtQuick
import QtQuick.Controls.Basic
Item {
    TextField { objectName: "line"; y: 0; width: 200 }
    TextArea { objectName: "lines"; y: 60; width: 200; height: 40 }
    Popup { objectName: "popup"; y: 120; width: 220; height: 60; focus: true; closePolicy: Popup.NoAutoClose
        TextField { objectName: "popupLine"; width: 200 } }
})"), {300, 300}, model.get());
        QVERIFY(window);
        KeyMonitor monitor(*model);
        qApp->installEventFilter(&monitor);
        window->requestActivate();
        // An item can hold active focus only in an active window, so the focus checks below depend
        // on this.
        QVERIFY(QTest::qWaitForWindowActive(window));

        QQuickItem* line = findItem(*window, QStringLiteral("line"));
        line->forceActiveFocus();
        QTest::keyClick(window, Qt::Key_A);
        QTest::keyClick(window, Qt::Key_B);
        key(*window, Qt::Key_Escape);
        QVERIFY(!line->hasActiveFocus());
        QCOMPARE(line->property("text").toString(), QStringLiteral("ab"));
        // With the focus gone from the field, the gate for single keys is open again.
        QVERIFY(!KeyboardShortcuts::currentGates().textFocus);

        QQuickItem* lines = findItem(*window, QStringLiteral("lines"));
        lines->forceActiveFocus();
        key(*window, Qt::Key_Escape);
        QVERIFY(lines->hasActiveFocus());

        // A Popup is an object but not an item, so it needs findObject. Its closePolicy ignores
        // Escape; otherwise the popup would close and take the focus away by itself, hiding what
        // the monitor does.
        QObject* popup = findObject(*window->contentItem(), QStringLiteral("popup"));
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        QTRY_VERIFY(popup->property("opened").toBool());
        auto* popupLine = qobject_cast<QQuickItem*>(findObject(*popup, QStringLiteral("popupLine")));
        QVERIFY(popupLine);
        popupLine->forceActiveFocus();
        key(*window, Qt::Key_Escape);
        QVERIFY(popupLine->hasActiveFocus());
        qApp->removeEventFilter(&monitor);
    }

    // An open drop-down list, or a popup that holds the focus, keeps the single keys out.
    void openPopupsCloseTheGate() {
        QTemporaryDir dir;
        ViewHarness harness;
        auto model = harness.makeModel();
        QQuickWindow* window = harness.show(writePage(dir, R"(import QtQuick
import QtQuick.Controls.Basic
Item {
    ComboBox { objectName: "combo"; model: ["One", "Two", "Three"]; width: 160 }
    Popup { objectName: "popup"; y: 120; width: 220; height: 60; focus: true
        Item { objectName: "inside"; focus: true; width: 10; height: 10 } }
})"), {300, 300}, model.get());
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QQuickItem* combo = findItem(*window, QStringLiteral("combo"));
        QVERIFY(combo);
        // The drop-down list of a ComboBox is a Popup held in this property, not a child item of
        // the box.
        auto* list = combo->property("popup").value<QObject*>();
        QVERIFY(list);

        combo->forceActiveFocus();
        // Focus on the closed box is not enough to shut the gate; the list has to be open.
        QVERIFY(!KeyboardShortcuts::currentGates().openPopup);
        QMetaObject::invokeMethod(list, "open");
        QTRY_VERIFY(list->property("opened").toBool());
        QVERIFY(KeyboardShortcuts::currentGates().openPopup);
        QMetaObject::invokeMethod(list, "close");
        // Waits for visible and not opened, because opened turns false as soon as closing starts
        // while the list may still be on screen.
        QTRY_VERIFY(!list->property("visible").toBool());
        QVERIFY(!KeyboardShortcuts::currentGates().openPopup);

        QObject* popup = findObject(*window->contentItem(), QStringLiteral("popup"));
        QVERIFY(popup);
        QMetaObject::invokeMethod(popup, "open");
        // This popup takes the focus when it opens, the second way of shutting the gate.
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(KeyboardShortcuts::currentGates().openPopup);
    }

    void aReleasedModelLetsEveryKeyPass() {
        ViewHarness harness;
        auto model = harness.makeModel();
        KeyMonitor monitor(*model);
        QWindow window;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        // Calls the filter directly, so the window need not be shown. True means the monitor
        // consumed the key.
        QVERIFY(monitor.eventFilter(&window, &space));
        // The monitor was given a reference and now outlives the model, so it has to notice the
        // release before it touches the model again.
        model.reset();
        QVERIFY(!monitor.eventFilter(&window, &space));
    }

    // The menu's Zoom Out on the model: a level down, then a fitted image.
    void zoomOutStepsThenFits() {
        ViewHarness harness;
        auto model = harness.makeModel();
        EditSessionState& edit = *model->editState();
        // Fit is switched off first, so that the scale of 1.5 is what the first step starts from.
        edit.setZoomToFit(false);
        edit.setZoomScale(1.5);
        AppCommands::zoomOut(*model);
        QCOMPARE(edit.zoomScale(), 1.0);
        QVERIFY(!edit.zoomToFit());
        // From 1.0 the next step down is not a smaller scale but the fitted image.
        AppCommands::zoomOut(*model);
        QVERIFY(edit.zoomToFit());
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // Chosen before any page loads its controls, since the style can't be changed afterwards.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::KeyMonitorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "KeyMonitorTest.moc"
