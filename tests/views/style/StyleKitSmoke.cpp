// The kit's items on screen: a screenshot of the kit page, and outside text shown literally
// in a kit label and a menu entry (a name holding markup fetches nothing).
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <fstream>

#include "views/style/OpenCounter.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the kit's QML items in real windows. Most slots write a small page into a temporary
// folder, show it through ViewHarness, look items up by objectName, send input or set properties,
// and read properties back. Results that settle later on the event loop are awaited with QTRY_
// macros or a fixed wait. Each slot builds its own harness, and a page's folder is declared before
// it so that the folder outlives the window. The plugin import links the statically built style
// module in; without it "import Quorvel.Style" could not be resolved.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)

namespace quorvel::testing {

namespace {

// Writes a QML page into `dir` and returns its URL.
QUrl writePage(const QTemporaryDir& dir, const char* text) {
    const QString page = dir.filePath(QStringLiteral("Page.qml"));
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the URL is handed out. The file name is fixed: a second page in the same folder would
    // replace the first.
    std::ofstream(page.toStdString()) << text;
    return QUrl::fromLocalFile(page);
}

// Every Text item below `root` showing exactly `text`.
void collectTexts(QQuickItem* root, const QString& text, QList<QQuickItem*>& found) {
    // QQuickText is a private Qt class, so it is matched by its class name. The comparison is with
    // the raw text property, which holds markup unparsed. The walk follows visual children, which
    // include the contents of open popups when it starts at the window's content item.
    if (root->inherits("QQuickText") && root->property("text").toString() == text) found << root;
    for (QQuickItem* child : root->childItems()) collectTexts(child, text, found);
}

}  // namespace

// QtTest runs the private slots one after another. The class has Q_OBJECT in a .cpp file, so the
// generated StyleKitSmoke.moc has to be included at the end; without it the meta-object would be
// undefined at link time.
class StyleKitSmoke : public QObject {
    Q_OBJECT

private slots:
    void kitPageScreenshot() {
        ViewHarness harness;
        QQuickWindow* window = harness.show(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Style/StyleKitPage.qml")), {800, 600});
        QVERIFY(window);
        const QImage image = screenshot(*window, QStringLiteral("style-kit"));
        QCOMPARE(image.size(), QSize(800, 600));
        auto* label = findItem(*window, QStringLiteral("kitLabel"));
        QVERIFY(label);
        // Six chips in 300 pixels wrap onto a second row of 22-pixel chips, 6 below the first.
        auto* chips = findItem(*window, QStringLiteral("chips"));
        QVERIFY(chips);
        // The width is checked first because the wrapping depends on it: with another width the
        // height below would say nothing about the spacing.
        QCOMPARE(chips->width(), 300.0);
        QCOMPARE(chips->implicitHeight(), 22.0 + 6 + 22);
    }

    void destroyingAHoveredItemLeavesNoOverrideCursor() {
        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("Page.qml"));
        std::ofstream(page.toStdString()) << R"(import QtQuick
import Quorvel.Style
Item {
    Rectangle {
        objectName: "row"; width: 200; height: 40; color: "transparent"
        QuorvelHover { objectName: "hover"; cornerRadius: 6 }
    }
})";
        ViewHarness harness;
        QQuickWindow* window = harness.show(QUrl::fromLocalFile(page), {300, 120});
        QVERIFY(window);
        QQuickItem* row = findItem(*window, QStringLiteral("row"));
        QVERIFY(row);
        // The pointer starts outside the 200 by 40 row, at (250, 100), and then moves to (50, 20)
        // inside it, so the window sees a real entry whatever position it held before.
        QTest::mouseMove(window, QPoint(250, 100));
        QTest::mouseMove(window, QPoint(50, 20));
        QTRY_VERIFY(findItem(*window, QStringLiteral("hover"))->property("isHovered").toBool());
        QVERIFY(QGuiApplication::overrideCursor());
        // Deleting the row destroys its QuorvelHover child too, while the pointer is still over
        // it. The override cursor is application-wide, so an entry left behind would keep that
        // cursor over the whole application.
        delete row;
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void markupInOutsideTextIsShownLiterally() {
        // A local server takes the place of the image's host: no port is given, so the system
        // picks a free one, and serverPort() puts it into the markup. A connection would show that
        // the image was requested.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        const QString markup =
            QStringLiteral("<b>x</b><img src=\"http://127.0.0.1:%1/pixel.png\">").arg(listener.serverPort());

        QTemporaryDir dir;
        const QString page = dir.filePath(QStringLiteral("Page.qml"));
        std::ofstream(page.toStdString()) << R"(import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
Item {
    property string outside
    KitLabel { objectName: "label"; text: outside }
    SymbolLabel { title: outside; symbol: "tag"; y: 30 }
    QuorvelMenu { objectName: "menu"; Action { text: outside } }
})";
        ViewHarness harness;
        QQmlEngine& engine = harness.engine(nullptr);
        Q_UNUSED(engine);
        QQuickWindow* window = harness.show(QUrl::fromLocalFile(page), {400, 300});
        QVERIFY(window);
        QQuickItem* root = window->contentItem()->childItems().value(0);
        QVERIFY(root);
        // Set after loading, so the three bindings to "outside" receive it as a property change,
        // and the markup needs no quoting inside the QML source.
        root->setProperty("outside", markup);
        QObject* menu = findObject(*root, QStringLiteral("menu"));
        QVERIFY(menu);
        QMetaObject::invokeMethod(menu, "open");
        QTest::qWait(300);
        screenshot(*window, QStringLiteral("style-kit-markup"));

        QList<QQuickItem*> texts;
        collectTexts(window->contentItem(), markup, texts);
        QVERIFY2(texts.size() >= 3, "the label, the symbol label and the menu entry show the text");
        for (QQuickItem* text : texts) {
            QCOMPARE(text->property("textFormat").toInt(), 0);  // Text.PlainText
            // Literal characters are far wider than the one bold "x" rich text would show.
            QVERIFY(text->property("implicitWidth").toDouble() > 100);
        }
        // Nothing signals that a fetch did not happen, so the test waits. A connection made during
        // the earlier waits is still pending, since nothing here accepts it; a late one is caught
        // by waitForNewConnection(), which gives up after 100 ms and returns false.
        QTest::qWait(200);
        QVERIFY2(!listener.hasPendingConnections() && !listener.waitForNewConnection(100), "an image was fetched");
    }

    // The single-key gate reads how many sheets, alerts and menus are open in a window.
    void sheetsAlertsAndMenusCountThemselvesOpenPerWindow() {
        QTemporaryDir dir;
        ViewHarness harness;
        QQuickWindow* window = harness.show(writePage(dir, R"(import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
Item {
    Sheet { objectName: "sheet"; KitLabel { text: "Sheet" } }
    AlertDialog { objectName: "alert"; message: "Alert"; buttons: ["OK"] }
    QuorvelMenu { objectName: "menu"; Action { text: "Entry" } }
    Loader { objectName: "loader"; active: true; sourceComponent: Sheet { objectName: "doomed" } }
})"), {500, 400});
        QVERIFY(window);
        QObject& root = *window->contentItem()->childItems().value(0);
        QObject* sheet = findObject(root, QStringLiteral("sheet"));
        QObject* alert = findObject(root, QStringLiteral("alert"));
        QObject* menu = findObject(root, QStringLiteral("menu"));
        QVERIFY(sheet && alert && menu);
        // The loaded sheet exists by now as well, but it is not open and so does not count.
        QCOMPARE(OpenPopups::count(window), 0);
        int expected = 0;
        for (QObject* popup : {sheet, alert, menu}) {
            QMetaObject::invokeMethod(popup, "open");
            // The count is read right after open(), without waiting, and goes 1, 2, 3. QVERIFY2
            // evaluates its condition once, so the increment may stand inside it.
            QVERIFY2(OpenPopups::count(window) == ++expected, qPrintable(popup->objectName()));
        }
        QQuickWindow other;  // a window with nothing open
        QCOMPARE(OpenPopups::count(&other), 0);
        for (QObject* popup : {sheet, alert, menu}) {
            QMetaObject::invokeMethod(popup, "close");
            // Kept out of the macro below, which evaluates its arguments repeatedly while it
            // waits. The wait allows for a popup that is still closing; the count goes 2, 1, 0.
            --expected;
            QTRY_COMPARE(OpenPopups::count(window), expected);
        }
        // A sheet that dies open leaves the count as it was before it opened.
        auto* loader = qobject_cast<QQuickItem*>(findObject(root, QStringLiteral("loader")));
        QObject* doomed = findObject(*loader, QStringLiteral("doomed"));
        QVERIFY(doomed);
        QMetaObject::invokeMethod(doomed, "open");
        QCOMPARE(OpenPopups::count(window), 1);
        // Deactivating the loader destroys the sheet without close() being called, possibly on a
        // later pass of the event loop, hence the waiting comparison.
        loader->setProperty("active", false);
        QTRY_COMPARE(OpenPopups::count(window), 0);
    }

    void sheetClosesOnEscapeUnlessItsOwnerTurnsThatOff() {
        for (const bool closesOnEscape : {true, false}) {
            QTemporaryDir dir;
            ViewHarness harness;
            QQuickWindow* window = harness.show(writePage(dir, R"(import QtQuick
import Quorvel.Style
Item { Sheet { objectName: "sheet"; KitLabel { text: "Sheet" } } })"), {400, 300});
            QVERIFY(window);
            QObject* sheet = findObject(*window->contentItem(), QStringLiteral("sheet"));
            sheet->setProperty("closesOnEscape", closesOnEscape);
            QMetaObject::invokeMethod(sheet, "open");
            QTRY_VERIFY(sheet->property("opened").toBool());
            key(*window, Qt::Key_Escape);
            if (closesOnEscape) {
                QTRY_VERIFY(!sheet->property("visible").toBool());
            } else {
                // Staying open produces nothing to wait for, so a fixed pause gives a wrongly
                // accepted Escape time to take effect.
                QTest::qWait(100);
                QVERIFY(sheet->property("visible").toBool());
            }
        }
    }

    void segmentedControlMovesWithTheArrowKeysWithinItsSegments() {
        QTemporaryDir dir;
        ViewHarness harness;
        QQuickWindow* window = harness.show(writePage(dir, R"(import QtQuick
import Quorvel.Style
Item {
    property int chosen: 0
    SegmentedControl { objectName: "segments"; segments: ["All", "Picks", "Rejects"]; width: 240
        currentIndex: parent.chosen; onActivated: (index) => parent.chosen = index } })"), {300, 60});
        QVERIFY(window);
        QQuickItem* control = findItem(*window, QStringLiteral("segments"));
        QVERIFY(control);
        // The string form is needed because the control is known here just as a QQuickItem, which
        // has no activated signal in C++.
        QSignalSpy activated(control, SIGNAL(activated(int)));
        control->forceActiveFocus();
        struct Step {
            int key;
            int index;
        };
        // Left at the first and Right at the last segment stay put and report nothing.
        for (const Step step : {Step{Qt::Key_Left, 0}, Step{Qt::Key_Right, 1}, Step{Qt::Key_Right, 2},
                                Step{Qt::Key_Right, 2}, Step{Qt::Key_Left, 1}}) {
            key(*window, step.key);
            QCOMPARE(control->property("currentIndex").toInt(), step.index);
        }
        // Five key presses give three reports: 0 to 1, 1 to 2 and 2 to 1.
        QCOMPARE(activated.size(), 3);
        QCOMPARE(activated.last().value(0).toInt(), 1);
        // Equal widths; a click selects too.
        QQuickItem* first = findItem(*window, QStringLiteral("segment0"));
        QQuickItem* last = findItem(*window, QStringLiteral("segment2"));
        QCOMPARE(first->width(), last->width());
        click(*window, *last);
        QCOMPARE(control->property("currentIndex").toInt(), 2);
    }

    // A choice is a request: the owner's binding stays what the control shows, after any number
    // of choices, and an owner that turns a choice down keeps its own value on screen.
    void segmentedControlShowsItsOwnersValue() {
        QTemporaryDir dir;
        ViewHarness harness;
        QQuickWindow* window = harness.show(writePage(dir, R"(import QtQuick
import Quorvel.Style
Item {
    objectName: "owner"
    property int chosen: 0
    property bool refuses: false
    SegmentedControl { objectName: "segments"; segments: ["Library", "Edit"]; width: 240
        currentIndex: parent.chosen; onActivated: (index) => { if (!parent.refuses) parent.chosen = index } } })"),
                                            {300, 60});
        QVERIFY(window);
        QQuickItem* owner = findItem(*window, QStringLiteral("owner"));
        QQuickItem* control = findItem(*window, QStringLiteral("segments"));
        QQuickItem* edit = findItem(*window, QStringLiteral("segment1"));
        QVERIFY(owner && control && edit);
        // Were the control to assign currentIndex itself in QML, the owner's binding would be
        // broken and setting "chosen" to 0 would leave the control at 1. The second round shows
        // that the binding still works after one full cycle.
        for (int round = 0; round < 2; ++round) {
            click(*window, *edit);
            QCOMPARE(control->property("currentIndex").toInt(), 1);
            // The value changes elsewhere (a key, a menu): the control follows.
            owner->setProperty("chosen", 0);
            QCOMPARE(control->property("currentIndex").toInt(), 0);
        }
        owner->setProperty("refuses", true);
        // "chosen" is already 0, so with the refusal on, a click and then a key press must both
        // leave 0 showing; the control may not move on its own.
        click(*window, *edit);
        QCOMPARE(control->property("currentIndex").toInt(), 0);
        control->forceActiveFocus();
        key(*window, Qt::Key_Right);
        QCOMPARE(control->property("currentIndex").toInt(), 0);
    }

    void hairlineIsOnePixelAcrossItsAxisAndFillsAlongIt() {
        QTemporaryDir dir;
        ViewHarness harness;
        QQuickWindow* window = harness.show(writePage(dir, R"(import QtQuick
import Quorvel.Style
Item {
    Item { width: 300; height: 200
        Hairline { objectName: "horizontal"; axis: Qt.Horizontal }
        Hairline { objectName: "vertical"; axis: Qt.Vertical } }
})"), {300, 200});
        QVERIFY(window);
        QQuickItem* horizontal = findItem(*window, QStringLiteral("horizontal"));
        QQuickItem* vertical = findItem(*window, QStringLiteral("vertical"));
        // The hairlines are given no size in the page: the 300 and the 200 come from the parent
        // item, the 1 from the hairline.
        QCOMPARE(QSizeF(horizontal->width(), horizontal->height()), QSizeF(300, 1));
        QCOMPARE(QSizeF(vertical->width(), vertical->height()), QSizeF(1, 200));
    }

    // Naming alerts: the typed name comes back as plain text with the button pressed.
    void alertTextFieldReturnsTheTypedNameOnEnter() {
        QTemporaryDir dir;
        ViewHarness harness;
        QQuickWindow* window = harness.show(writePage(dir, R"(import QtQuick
import Quorvel.Style
Item {
    AlertDialog { objectName: "alert"; message: "Save Snapshot"; showsTextField: true; fieldText: "Snapshot"
                  buttons: ["Save", "Cancel"] }
})"), {500, 400});
        QVERIFY(window);
        QObject* alert = findObject(*window->contentItem(), QStringLiteral("alert"));
        QSignalSpy chosen(alert, SIGNAL(chosen(int)));
        QMetaObject::invokeMethod(alert, "open");
        QTRY_VERIFY(alert->property("opened").toBool());
        QQuickItem* field = findItem(*window, QStringLiteral("alertField"));
        QVERIFY(field && field->isVisible());
        // Typed keys go to the item that has focus, so they must wait until the field has taken
        // it.
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char c : std::string("<b>Dusk</b>")) QTest::keyClick(window, c);  // replaces the selected text
        key(*window, Qt::Key_Return);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().value(0).toInt(), 0);
        QCOMPARE(alert->property("fieldText").toString(), QStringLiteral("<b>Dusk</b>"));
        QTRY_VERIFY(!alert->property("visible").toBool());
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // The style has to be chosen before the first QML that imports Qt Quick Controls is loaded; a
    // later call would have no effect.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::StyleKitSmoke test;
    // qExec() returns the number of failed tests, so the exit code is 0 when the slots pass.
    return QTest::qExec(&test, argc, argv);
}

#include "StyleKitSmoke.moc"
