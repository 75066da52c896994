// The kit's items on screen: a screenshot of the kit page, and outside text shown literally
// in a kit label and a menu entry (a name holding markup fetches nothing).
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <fstream>

#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)

namespace quorvel::testing {

namespace {

// Every Text item below `root` showing exactly `text`.
void collectTexts(QQuickItem* root, const QString& text, QList<QQuickItem*>& found) {
    if (root->inherits("QQuickText") && root->property("text").toString() == text) found << root;
    for (QQuickItem* child : root->childItems()) collectTexts(child, text, found);
}

}  // namespace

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
        QTest::mouseMove(window, QPoint(250, 100));
        QTest::mouseMove(window, QPoint(50, 20));
        QTRY_VERIFY(findItem(*window, QStringLiteral("hover"))->property("isHovered").toBool());
        QVERIFY(QGuiApplication::overrideCursor());
        delete row;
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }

    void markupInOutsideTextIsShownLiterally() {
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
        QTest::qWait(200);
        QVERIFY2(!listener.hasPendingConnections() && !listener.waitForNewConnection(100), "an image was fetched");
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::StyleKitSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "StyleKitSmoke.moc"
