// The main window's root view on a fixture library with two managed photos, the real model and
// the recording smart import: columns per workspace, the search field, the sheets and the
// confirmation presented by the model's flags, a dropped file list, the library alert, the
// smart-import bar and closing the inspector.
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

#include "appmodel/AppModel.hpp"
#include "appmodel/AppModelFakes.hpp"
#include "catalog/Catalog.hpp"
#include "views/support/ViewHarness.hpp"

// Drives the root view from both sides: tests change the model and look at the QML items, or send
// keys, clicks and drops to the window and look at the model. Root builds the harness, the model
// and the window in that order, and each test makes its own, so no state passes between tests.
// Items are found by object name. Effects that may need the event loop are polled with the QTRY
// macros, while plain QVERIFY and QCOMPARE demand the result at once.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

const QUrl kRootView(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/RootView.qml"));

// A launched model on four photos (the first two managed) shown in a root view.
struct Root {
    // Photos 0 and 1 are managed, 2 and 3 are not; the remove test picks its targets by this
    // split. Members are destroyed in reverse order, so the model goes before the harness that
    // supplied its environment.
    ViewHarness harness{{.photos = 4, .fields = [](int index, CatalogPhoto& photo) { photo.isManaged = index < 2; }}};
    // Not owned. It stays null until the model calls the factory set in the constructor, and then
    // points to the object handed to the model.
    RecordingSmartImport* smartImport = nullptr;
    std::unique_ptr<AppModel> model;
    QQuickWindow* window = nullptr;

    // The model is launched first, then beforeShow changes it, and only then is the window made.
    // What beforeShow sets is therefore the view's starting state, not a change the view gets to
    // see.
    explicit Root(const std::function<void(AppModel&)>& beforeShow = {}) {
        AppModelEnvironment env = harness.environment();
        // The factory must be replaced before the environment is moved into the model. The lambda
        // holds `this`, so the Root has to stay at its address.
        env.makeSmartImport = [this] {
            auto fake = std::make_unique<RecordingSmartImport>();
            // The raw pointer is taken before the return gives the ownership away.
            smartImport = fake.get();
            return fake;
        };
        model = std::make_unique<AppModel>(std::move(env));
        model->launch();
        // An empty std::function tests as false; calling it would throw.
        if (beforeShow) beforeShow(*model);
        window = harness.show(kRootView, QSize(1280, 800), model.get());
    }
    QQuickItem* item(const char* name) const { return findItem(*window, QString::fromLatin1(name)); }
    // Searches below the content item for objects that need not be items, such as the sheets and
    // the view's state object. Like item, it gives null when nothing has the name, and tests use
    // that to check that something is gone.
    QObject* object(const char* name) const { return findObject(*window->contentItem(), QString::fromLatin1(name)); }
    const Uuid& photo(int index) { return harness.fixture().photos()[static_cast<std::size_t>(index)].id; }
    // The first call passes false as its last argument and the later ones true, so the photos add
    // up instead of replacing each other: {3, 2, 1} ends as three targets.
    void selectPhotos(std::initializer_list<int> indices) {
        bool first = true;
        for (int index : indices) {
            model->select(photo(index), false, !first);
            first = false;
        }
    }
};

// A null popup counts as closed, so waiting for !opened alone would also pass for a name that does
// not exist. The sheet test checks the pointer first for this reason.
bool opened(QObject* popup) { return popup && popup->property("opened").toBool(); }

}  // namespace

class RootViewTest : public QObject {
    Q_OBJECT

private slots:
    void workspaceChangesCollapseAndRestoreTheSidebar() {
        Root root;
        QVERIFY(root.window);
        QQuickItem* sidebar = root.item("sidebarColumn");
        QVERIFY(sidebar && sidebar->isVisible());
        QVERIFY(root.item("searchField"));
        QVERIFY(root.item("placeholderLibraryGridView"));
        QVERIFY(root.item("placeholderInfoPanel"));
        screenshot(*root.window, QStringLiteral("root-library"));

        root.model->setWorkspace(Workspace::edit);
        QTRY_VERIFY(!sidebar->isVisible());
        // In the editor the search field is gone from the item tree, whereas the sidebar is only
        // hidden and its pointer is still read.
        QVERIFY(!root.item("searchField"));
        QVERIFY(root.item("placeholderEditView") && root.item("placeholderEditPanel"));
        screenshot(*root.window, QStringLiteral("root-edit"));

        // Assigning the same workspace is no change: the sidebar the user showed stays.
        QObject* view = root.object("rootViewState");
        view->setProperty("sidebarVisible", true);
        root.model->setWorkspace(Workspace::edit);
        QVERIFY(view->property("sidebarVisible").toBool());
        // Hidden again so that the return to the library has to bring the sidebar back from the
        // closed state.
        view->setProperty("sidebarVisible", false);

        root.model->setWorkspace(Workspace::library);
        QTRY_VERIFY(sidebar->isVisible());
        // Polled as well, since the sidebar can be visible before it has its full width.
        QTRY_COMPARE(sidebar->width(), 232.0);
    }

    // The workspace is already edit when the view is made, so no change reaches it and the sidebar
    // stays. Collapsing hangs on the change, not on the current value, which is why the test goes
    // to the library and back.
    void aRootViewMadeInTheEditorShowsAllColumnsUntilTheNextChange() {
        Root root([](AppModel& model) { model.setWorkspace(Workspace::edit); });
        QVERIFY(root.item("sidebarColumn")->isVisible());
        QVERIFY(root.item("placeholderEditView"));
        root.model->setWorkspace(Workspace::library);
        root.model->setWorkspace(Workspace::edit);
        QTRY_VERIFY(!root.item("sidebarColumn")->isVisible());
    }

    void searchTextSurvivesARoundTripThroughTheEditor() {
        Root root;
        QQuickItem* field = root.item("searchField");
        // The key clicks below go to the window and reach the field only once it has the focus.
        click(*root.window, *field);
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char letter : {'k', 'o', 'd', 'a', 'k'}) QTest::keyClick(root.window, letter);
        QCOMPARE(root.model->filter().text, std::string("kodak"));
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Search film, camera, lens, keyword"));

        root.model->setWorkspace(Workspace::edit);
        QTRY_VERIFY(!root.item("searchField"));
        // The text lives in the model's filter and so outlasts the field. The field found after
        // the return takes its text from there, which is why it is looked up again instead of
        // using the old pointer.
        QCOMPARE(root.model->filter().text, std::string("kodak"));
        root.model->setWorkspace(Workspace::library);
        QTRY_VERIFY(root.item("searchField"));
        QCOMPARE(root.item("searchField")->property("text").toString(), QStringLiteral("kodak"));
    }

    void eachFlagPresentsItsSheetAndEscapeWritesItBack() {
        Root root;
        struct Case {
            const char* sheet;
            const char* slot;
            void (AppModel::*set)(bool);
            bool (AppModel::*get)() const;
        };
        // Setter and getter are member pointers, so one loop covers all five flags. The last two
        // flags have a sheet each but share the placeholder name of their content.
        const Case cases[] = {
            {"handoffSheet", "placeholderHandoffSheet", &AppModel::setShowHandoff, &AppModel::showHandoff},
            {"iPhoneSyncSheet", "placeholderPairingSheet", &AppModel::setShowIPhoneSync, &AppModel::showIPhoneSync},
            {"exportSheet", "placeholderExportSheet", &AppModel::setShowExport, &AppModel::showExport},
            {"syncSheet", "placeholderSyncSheet", &AppModel::setShowSync, &AppModel::showSync},
            {"copySettingsSheet", "placeholderSyncSheet", &AppModel::setShowCopySettings, &AppModel::showCopySettings},
        };
        for (const Case& c : cases) {
            const QByteArray label = c.sheet;
            QObject* sheet = root.object(c.sheet);
            // Each sheet must start closed, and the end of the loop waits for it to close, so
            // Escape in the next round meets only that round's sheet.
            QVERIFY2(sheet && !opened(sheet), label);
            ((*root.model).*c.set)(true);
            QTRY_VERIFY2(opened(sheet), label);
            QVERIFY2(root.item(c.slot) && root.item(c.slot)->isVisible(), label);
            QTest::keyClick(root.window, Qt::Key_Escape);
            // The key must travel back through the view into the model: the flag falls without the
            // test calling the setter.
            QTRY_VERIFY2(!((*root.model).*c.get)(), label);
            QTRY_VERIFY2(!opened(sheet), label);
        }

        // The export sheet's argument is the targets when it opens.
        root.selectPhotos({2, 0});
        root.model->setShowExport(true);
        QObject* exportSheet = root.object("exportSheet");
        QTRY_VERIFY(opened(exportSheet));
        QCOMPARE(exportSheet->property("argument").toStringList().size(), 2);
        root.model->setShowExport(false);
        QTRY_VERIFY(!opened(exportSheet));
    }

    void aDropOfTwoFilesAndAWebAddressImportsTheFilesInOrder() {
        Root root;
        QObject* importSheet = root.object("importSheet");
        // Plays a whole drag, as Qt Quick hands a drop to an item that took the drag's enter
        // event. URLs and text are set only when given, so the handler sees just the formats the
        // case is about. The point 640, 400 is the middle of the 1280 by 800 window.
        const auto dropOn = [&root](const QList<QUrl>& urls, const QString& text) {
            QMimeData mime;
            if (!urls.isEmpty()) mime.setUrls(urls);
            if (!text.isEmpty()) mime.setText(text);
            const QPointF at(640, 400);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(root.window, &enter);
            QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(root.window, &move);
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(root.window, &drop);
            return drop.isAccepted();
        };

        // Nothing local: accepted, nothing changes.
        QVERIFY(dropOn({QUrl("http://example.com/a.jpg")}, {}));
        QVERIFY(dropOn({}, QStringLiteral("not a location")));
        QVERIFY(!root.model->importSource());

        // Nothing here creates these files: the source takes the locations as dropped. The web
        // address between them falls out without disturbing the order.
        const std::string first = (root.harness.fixture().root() / "first.jpg").string();
        const std::string second = (root.harness.fixture().root() / "missing" / "second.dng").string();
        QVERIFY(dropOn({QUrl::fromLocalFile(QString::fromStdString(first)), QUrl("http://example.com/a.jpg"),
                        QUrl::fromLocalFile(QString::fromStdString(second))},
                       {}));
        QVERIFY(root.model->importSource());
        QCOMPARE(root.model->importSource()->kind(), ImportSource::Kind::files);
        QCOMPARE(root.model->importSource()->filePaths(), (std::vector<std::filesystem::path>{first, second}));
        QTRY_VERIFY(opened(importSheet));
        QVERIFY(root.item("placeholderImportSheet"));

        // A new source while shown replaces the sheet; Escape clears the source.
        QVERIFY(dropOn({}, QUrl::fromLocalFile(QString::fromStdString(first)).toString()));
        // One path instead of two shows that the new source replaced the old one and was not added
        // to it. The sheet's identity must then match the new source's id.
        QCOMPARE(root.model->importSource()->filePaths().size(), 1U);
        QCOMPARE(importSheet->property("identity").toString(), QString::fromStdString(root.model->importSource()->id()));
        QTRY_VERIFY(opened(importSheet));
        QTest::keyClick(root.window, Qt::Key_Escape);
        QTRY_VERIFY(!root.model->importSource());
        QTRY_VERIFY(!opened(importSheet));
    }

    void theRemoveConfirmationOffersTheTrashForManagedTargets() {
        Root root;
        // One unmanaged target: the title names it, no Trash action; Escape cancels.
        root.selectPhotos({3});
        root.model->setConfirmRemove(true);
        QTRY_VERIFY(root.object("removeConfirmation"));
        QCOMPARE(root.item("alertMessage")->property("text").toString(), QStringLiteral("Remove \u201CIMG_1003.jpg\u201D from the library?"));
        // Without a Trash action Cancel stands at index 1; below, with a managed target, the Trash
        // action takes that index. The text is checked so that the click hits the intended button.
        QCOMPARE(root.item("alertButton1")->property("text").toString(), QStringLiteral("Cancel"));
        QTest::keyClick(root.window, Qt::Key_Escape);
        QTRY_VERIFY(!root.model->confirmRemove());
        QCOMPARE(root.model->catalog().photos().size(), 4U);

        // Three targets, one managed: the Trash action removes them with move-to-Trash.
        root.selectPhotos({3, 2, 1});
        root.model->setConfirmRemove(true);
        QTRY_VERIFY(root.object("removeConfirmation"));
        QTRY_COMPARE(root.item("alertMessage")->property("text").toString(), QStringLiteral("Remove 3 photos from the library?"));
        QQuickItem* trash = root.item("alertButton1");
        QCOMPARE(trash->property("text").toString(), QStringLiteral("Remove and Move Library Copies to Trash"));
        QTest::qWait(250);  // the dialog's opening transition
        click(*root.window, *trash);
        QTRY_VERIFY(!root.model->confirmRemove());
        // Removing three of four leaves one, and the next check makes sure it is photo 0, the one
        // not selected.
        QTRY_COMPARE(root.model->catalog().photos().size(), 1U);
        QVERIFY(root.model->catalog().photo(root.photo(0)));
    }

    void theLibraryAlertShowsEachErrorUntilOK() {
        Root root;
        root.model->catalog().setErrorMessage(std::string("The library could not be read."));
        QTRY_VERIFY(root.object("libraryAlert"));
        QCOMPARE(root.item("alertMessage")->property("text").toString(), QStringLiteral("Library"));
        QCOMPARE(root.item("alertInformative")->property("text").toString(), QStringLiteral("The library could not be read."));
        // Set while the first alert is still up, so the open alert must change its text.
        root.model->catalog().setErrorMessage(std::string("Disk full"));
        QTRY_COMPARE(root.item("alertInformative")->property("text").toString(), QStringLiteral("Disk full"));
        QTest::qWait(250);
        click(*root.window, *root.item("alertButton0"));
        // OK must clear the error in the model, not just hide the alert; otherwise the error would
        // still be set. The alert object then disappears, and the next error must bring it back
        // with fresh text.
        QTRY_VERIFY(!root.model->catalog().errorMessage());
        QTRY_VERIFY(!root.object("libraryAlert"));

        root.model->catalog().setErrorMessage(std::string("Again"));
        QTRY_VERIFY(root.object("libraryAlert"));
        QCOMPARE(root.item("alertInformative")->property("text").toString(), QStringLiteral("Again"));
    }

    void stopAnalysisLeavesTheBarUntilTheProgressClears() {
        Root root;
        QQuickItem* bar = root.item("smartImportBar");
        QVERIFY(bar && !bar->isVisible());
        // The fake's work list and task flag are filled before the progress is set, as it is the
        // progress that brings up the bar.
        root.smartImport->pending = {root.photo(0), root.photo(1)};
        root.smartImport->taskRunning = true;
        root.smartImport->setProgress(std::string("Analysing 3 of 40"));
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(root.item("smartImportProgress")->property("text").toString(), QStringLiteral("Analysing 3 of 40"));
        click(*root.window, *root.item("stopAnalysis"));
        // Checked without waiting: the click itself must empty the list and cancel the task. The
        // bar follows the progress text alone, so it stays until that becomes nullopt.
        QVERIFY(root.smartImport->pending.empty());
        QVERIFY(root.smartImport->taskCancelled);
        QVERIFY(bar->isVisible());
        root.smartImport->setProgress(std::nullopt);
        QTRY_VERIFY(!bar->isVisible());
    }

    void draggingTheInspectorClosedTurnsItOff() {
        Root root;
        QQuickItem* inspector = root.item("inspectorColumn");
        QVERIFY(inspector->isVisible());
        QCOMPARE(inspector->width(), 316.0);
        const QPointF left = inspector->mapToScene(QPointF(0, inspector->height() / 2));
        // The grip is taken 2 pixels left of the inspector's edge, at half its height. If the 316
        // wide column ends at the right edge of the 1280 wide window, the edge is at 964 and the
        // press at 962.
        const QPoint handle(static_cast<int>(left.x()) - 2, static_cast<int>(left.y()));
        QTest::mousePress(root.window, Qt::LeftButton, Qt::NoModifier, handle);
        // Moves in steps of 20 so the drag arrives as a series of moves; from 962 they run to
        // 1242, and the release follows at 1260.
        for (int x = handle.x(); x <= root.window->width() - 20; x += 20) {
            QTest::mouseMove(root.window, QPoint(x, handle.y()));
        }
        QTest::mouseRelease(root.window, Qt::LeftButton, Qt::NoModifier, QPoint(root.window->width() - 20, handle.y()));
        QTRY_VERIFY(!root.model->showInspector());
        QTRY_VERIFY(!inspector->isVisible());
        root.model->setShowInspector(true);
        QTRY_VERIFY(inspector->isVisible());
        // Turned on again, the inspector has its usual width and not the width the drag left
        // behind.
        QTRY_COMPARE(inspector->width(), 316.0);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Runs before the application and any model exist, so both start with the temporary home. The
    // style must likewise be set before the first QML with controls loads. The value of qExec
    // becomes the exit code, which is nonzero when a test fails.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::RootViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RootViewTest.moc"
