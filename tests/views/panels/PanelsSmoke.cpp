// The develop inspector in the root view, edit workspace, on a fixture library with the real
// model: the empty state, Alt-clicks on section headers, the header menu's moves and the
// expand-all broadcast reaching sections out of sight, the hairlines and the all-floating text.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "views/panels/PanelSectionLogic.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/support/ViewHarness.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace quorvel::testing {
namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/RootView.qml"));

struct Root {
    ViewHarness harness{{.photos = 3}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    QQuickWindow* window = nullptr;

    explicit Root(bool withPhoto = true) {
        installPanels();
        model->launch();
        if (!withPhoto) model->setActiveID(std::nullopt);
        model->setWorkspace(Workspace::edit);
        window = harness.show(kRootView, QSize(1280, 800), model.get());
    }
    QQuickItem* item(const QString& name) const { return findItem(*window, name); }
    PanelSectionLogic* logic(const char* tool) const {
        QQuickItem* section = item(QStringLiteral("section-") + QLatin1String(tool));
        return section ? section->property("logic").value<PanelSectionLogic*>() : nullptr;
    }
    bool expanded(const char* tool) const { return logic(tool) && logic(tool)->expanded(); }
    void clickHeader(const char* tool, Qt::KeyboardModifiers modifiers) const {
        QQuickItem* header = item(QStringLiteral("sectionHeader-") + QLatin1String(tool));
        QVERIFY(header);
        // The left end of the header: the chevron and the title, away from the buttons.
        const QPoint at = header->mapToScene(QPointF(30, header->height() / 2)).toPoint();
        QTest::mouseClick(window, Qt::LeftButton, modifiers, at);
    }
};

}  // namespace

class PanelsSmoke : public QObject {
    Q_OBJECT

private slots:
    void showsSelectAPhotoWithoutAnActivePhoto() {
        Root root(false);
        QVERIFY(root.window);
        QQuickItem* empty = root.item(QStringLiteral("editPanelEmpty"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(!root.item(QStringLiteral("section-films")));
        screenshot(*root.window, QStringLiteral("edit-panel-empty"));
        root.model->setActiveID(root.harness.fixture().photos()[0].id);
        QTRY_VERIFY(root.item(QStringLiteral("section-films")));
        QVERIFY(!empty->isVisible());
    }

    void altClicksExpandAndCollapseEveryDockedSection() {
        Root root;
        QVERIFY(root.window);
        QTRY_VERIFY(root.item(QStringLiteral("section-versions")));
        QVERIFY(root.expanded("films") && root.expanded("light") && !root.expanded("color"));
        screenshot(*root.window, QStringLiteral("edit-panel"));

        root.clickHeader("color", Qt::NoModifier);
        QVERIFY(root.expanded("color") && !root.expanded("hsl"));

        // Alt on a collapsed header: every docked section opens, Versions far out of sight too.
        root.clickHeader("hsl", Qt::AltModifier);
        for (const char* tool : {"films", "color", "hsl", "crop", "versions"}) QVERIFY2(root.expanded(tool), tool);
        QTRY_VERIFY(root.item(QStringLiteral("section-versions"))->property("implicitHeight").toDouble() > 40);

        // Alt on an expanded header collapses all, the clicked one included.
        root.clickHeader("hsl", Qt::AltModifier);
        for (const char* tool : {"films", "light", "hsl", "versions"}) QVERIFY2(!root.expanded(tool), tool);
    }

    void menuMovesStopAtTheEndsAndExpandAllReachesSectionsOutOfSight() {
        Root root;
        QTRY_VERIFY(root.item(QStringLiteral("section-versions")));
        const EditToolList declared(allEditTools().begin(), allEditTools().end());
        root.logic("films")->choose(QStringLiteral("Move Up"));
        root.logic("versions")->choose(QStringLiteral("Move Down"));
        QCOMPARE(root.model->toolOrder(), declared);

        root.logic("films")->choose(QStringLiteral("Expand All Sections"));
        QVERIFY(root.expanded("versions") && root.expanded("depth"));
        root.logic("depth")->choose(QStringLiteral("Collapse All Sections"));
        QVERIFY(!root.expanded("versions") && !root.expanded("films"));

        // A move keeps the sections' items: only the order changes.
        QQuickItem* depth = root.item(QStringLiteral("section-depth"));
        root.logic("depth")->choose(QStringLiteral("Move Down"));
        QCOMPARE(root.model->toolOrder()[12], EditTool::depth);
        QCOMPARE(root.item(QStringLiteral("section-depth")), depth);
    }

    void hairlinesSitBetweenSectionsAndAllFloatingLeavesTheMessage() {
        Root root;
        QTRY_VERIFY(root.item(QStringLiteral("entry-presets")));
        const auto hairline = [&](const char* tool) {
            QQuickItem* entry = root.item(QStringLiteral("entry-") + QLatin1String(tool));
            return entry && entry->childItems().value(0) && entry->childItems().value(0)->isVisible();
        };
        QVERIFY(!hairline("films"));
        QVERIFY(hairline("presets"));
        root.model->setUndocked({EditTool::films});
        QTRY_VERIFY(!root.item(QStringLiteral("entry-films")));
        QVERIFY(!hairline("presets"));
        QVERIFY(!root.item(QStringLiteral("allUndocked"))->isVisible());

        root.model->setUndocked(EditToolSet(allEditTools().begin(), allEditTools().end()));
        QTRY_VERIFY(root.item(QStringLiteral("allUndocked"))->isVisible());
        QVERIFY(!root.item(QStringLiteral("entry-versions")));
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::PanelsSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "PanelsSmoke.moc"
