// The floating tool windows with the real registry and model under the offscreen platform, the
// root view in the edit workspace: popping out and docking Curve by every way there is, twice
// popped, a window opened without a photo, and each tool's opening size.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include "appmodel/AppModel.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/panels/FloatingToolLogic.hpp"
#include "views/panels/PanelSectionLogic.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/shell/ToolWindowRegistry.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the root view and the floating tool windows together and checks that they agree on where
// a tool lives. Each test builds its own model, main window and registry. Popping out adds the
// tool to the model's undocked set, shows its section in a window and takes it from the inspector;
// docking reverses all three. Sections and windows can come and go a little after the action, so
// the tests poll for them and look up window pointers again after the next pop-out.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)

namespace quorvel::testing {
namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/RootView.qml"));

struct Windows {
    ViewHarness harness{{.photos = 2}};
    std::unique_ptr<AppModel> model = harness.makeModel();
    QQuickWindow* main = nullptr;
    std::unique_ptr<ToolWindowRegistry> registry;
    int undockedChanges = 0;

    // If the root view cannot be shown, main and registry both stay null.
    explicit Windows(bool withPhoto = true) {
        installPanels();
        model->launch();
        if (!withPhoto) model->setActiveID(std::nullopt);
        model->setWorkspace(Workspace::edit);
        main = harness.show(kRootView, QSize(1100, 760), model.get());
        if (!main) return;
        registry = std::make_unique<ToolWindowRegistry>(harness.engine(model.get()), *main);
        installToolWindows(harness.engine(model.get()), registry.get());
        // The signal may fire for changes that have nothing to do with docking, so the handler
        // keeps the last set it saw and counts real differences. It captures this, so the object
        // must stay where it was built.
        QObject::connect(model.get(), &AppModel::changed, [this, last = model->undocked()]() mutable {
            if (model->undocked() == last) return;
            last = model->undocked();
            ++undockedChanges;
        });
    }
    ~Windows() {
        // The registry goes while the model and main window it was built on still exist. Objects
        // given to deleteLater would otherwise wait for an event loop to come round, so their
        // deletion is forced here.
        registry.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QQuickItem* item(const QString& name) const { return findItem(*main, name); }
    PanelSectionLogic* inspectorLogic(const char* tool) const {
        QQuickItem* section = item(QStringLiteral("section-") + QLatin1String(tool));
        return section ? section->property("logic").value<PanelSectionLogic*>() : nullptr;
    }
    QQuickWindow* window(EditTool tool) const { return registry->window(tool); }
    PanelSectionLogic* windowLogic(EditTool tool) const {
        QQuickWindow* w = window(tool);
        if (!w) return nullptr;
        QQuickItem* section =
            findItem(*w, QStringLiteral("section-") + QString::fromUtf8(rawValue(tool).data(), static_cast<qsizetype>(rawValue(tool).size())));
        return section ? section->property("logic").value<PanelSectionLogic*>() : nullptr;
    }
    // Waits until the tool is docked: its window gone and its section back in the inspector.
    bool docked(EditTool tool) const {
        // Runs pending deletions first, so a window already given up counts as gone. The undocked
        // set must be empty as a whole, so this works while no other tool is floating.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !window(tool) && model->undocked().empty();
    }
};

}  // namespace

class FloatingWindowsSmoke : public QObject {
    Q_OBJECT

private slots:
    void poppingOutAndDockingCurve() {
        Windows w;
        QVERIFY(w.main);
        QTRY_VERIFY(w.inspectorLogic("curve"));
        w.inspectorLogic("curve")->windowButtonClicked();
        QQuickWindow* curve = w.window(EditTool::curve);
        QVERIFY(curve && curve->isVisible());
        QCOMPARE(w.model->undocked(), EditToolSet{EditTool::curve});
        QCOMPARE(curve->title(), QStringLiteral("Curve"));
        QTRY_VERIFY(!w.item(QStringLiteral("section-curve")));

        // In the window: no chevron, no dot, a click changes nothing, only "Dock in Panel",
        // and the content shows whatever "panel.v2.curve" says.
        PanelSectionLogic* floating = w.windowLogic(EditTool::curve);
        QVERIFY(floating && floating->floating());
        QVERIFY(!floating->showsChevron() && !floating->showsDot());
        QCOMPARE(floating->menuEntries(), QStringList{QStringLiteral("Dock in Panel")});
        floating->headerClicked(false);
        floating->headerClicked(true);
        // Absent, not merely false: header clicks in the window must not store a fold state, or
        // the section could come back to the inspector changed.
        QVERIFY(!w.harness.defaults().has("panel.v2.curve"));
        QVERIFY(floating->contentShown());
        QQuickItem* content = findItem(*curve, QStringLiteral("sectionContent"));
        QTRY_VERIFY(content && content->isVisible());
        // The content has grown to its full height (the curve editor is tall).
        QTRY_COMPARE(content->height(), content->childItems().front()->implicitHeight());
        // The window has taken its size (the resize reaches the window a little later).
        QTRY_VERIFY(curve->contentItem()->width() > 0);
        screenshot(*curve, QStringLiteral("tool-window-curve"));

        // The dock button.
        floating->windowButtonClicked();
        QTRY_VERIFY(w.docked(EditTool::curve));
        QTRY_VERIFY(w.item(QStringLiteral("section-curve")));
        // The window showed its content, yet the docked section is folded: floating does not
        // unfold it.
        QCOMPARE(w.inspectorLogic("curve")->expanded(), false);

        // "Dock in Panel".
        w.registry->open(EditTool::curve);
        QCOMPARE(w.model->undocked(), EditToolSet{EditTool::curve});
        w.windowLogic(EditTool::curve)->choose(QStringLiteral("Dock in Panel"));
        QTRY_VERIFY(w.docked(EditTool::curve));

        // The window manager's close.
        w.registry->open(EditTool::curve);
        QCOMPARE(w.model->undocked(), EditToolSet{EditTool::curve});
        // close() sends the window a close event and returns whether it was accepted, so this
        // takes the path of a user closing the window.
        QVERIFY(w.window(EditTool::curve)->close());
        QTRY_VERIFY(w.docked(EditTool::curve));
        // Back at its place among the docked sections.
        QTRY_VERIFY(w.item(QStringLiteral("entry-curve")));
        w.main->grabWindow();  // lays the list out
        QVERIFY(w.item(QStringLiteral("entry-curve"))->y() > w.item(QStringLiteral("entry-hsl"))->y());
        QVERIFY(w.item(QStringLiteral("entry-curve"))->y() < w.item(QStringLiteral("entry-grade"))->y());
    }

    void poppingOutTwiceMakesOneWindowAndOneInsertion() {
        Windows w;
        QTRY_VERIFY(w.inspectorLogic("curve"));
        w.inspectorLogic("curve")->choose(QStringLiteral("Pop Out"));
        QQuickWindow* first = w.window(EditTool::curve);
        w.registry->openTool(QStringLiteral("curve"));
        QCOMPARE(w.window(EditTool::curve), first);
        QCOMPARE(w.registry->windowCount(), 1);
        // The second request came when the set already held Curve. Docking and reopening would
        // have brought the count to 3.
        QCOMPARE(w.undockedChanges, 1);
    }

    void aWindowWithoutAPhotoShowsTheToolOnceOneIsActive() {
        Windows w(false);
        QQuickWindow* light = w.registry->open(EditTool::light);
        QVERIFY(light);
        QQuickItem* empty = findItem(*light, QStringLiteral("floatingEmpty"));
        QVERIFY(empty && empty->isVisible());
        QVERIFY(empty->height() >= 80);
        // Without a photo the section is not built at all, rather than hidden. Once a photo is
        // active it appears, while the empty view stays alive and is hidden.
        QVERIFY(!findItem(*light, QStringLiteral("section-light")));
        w.model->setActiveID(w.harness.fixture().photos()[0].id);
        QTRY_VERIFY(findItem(*light, QStringLiteral("section-light")));
        QVERIFY(!empty->isVisible());
        // A fresh window builds a fresh section: HSL starts on Orange.
        QQuickWindow* hsl = w.registry->open(EditTool::hsl);
        QTRY_VERIFY(findItem(*hsl, QStringLiteral("band-Orange")));
    }

    // Qt Test runs this first, then calls the test once for each row, with the tool's name as the
    // row's tag.
    void windowsOpenAtTheirIdealSizes_data() {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<int>("height");
        const std::pair<const char*, int> rows[] = {
            {"films", 460}, {"presets", 300}, {"light", 210}, {"color", 210}, {"hsl", 260},
            {"curve", 400}, {"grade", 260},   {"masks", 300}, {"heal", 220},  {"effects", 210},
            {"detail", 210}, {"depth", 220},  {"crop", 260},  {"versions", 260}};
        for (const auto& [tool, height] : rows) QTest::newRow(tool) << QString::fromLatin1(tool) << height;
    }

    void windowsOpenAtTheirIdealSizes() {
        QFETCH(QString, tool);
        QFETCH(int, height);
        // Each row gets its own model and windows, so no size carries over from the tool before.
        Windows w;
        QQuickWindow* window = w.registry->open(*editToolFromRaw(tool.toStdString()));
        QVERIFY(window);
        // The width is 300 for every row and lies between the limits of 260 and 520; the height
        // alone varies.
        QCOMPARE(window->size(), QSize(300, height));
        QCOMPARE(window->minimumSize(), QSize(260, 80));
        QCOMPARE(window->maximumWidth(), 520);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Set before the application exists, so that start-up code looking for the home folder already
    // gets the temporary one.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    // Qt Quick Controls fixes its style when QML that uses it first loads, so the choice must come
    // before a test shows a window.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::FloatingWindowsSmoke test;
    return QTest::qExec(&test, argc, argv);
}

#include "FloatingWindowsSmoke.moc"
