// The main toolbar in the main window with the real model on a fixture library: both
// workspaces, the inspector switch, AI Cull against a recording runner, the spinner over the
// real thumbnail queue held busy, and the toast; screenshot `toolbar-edit`.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "render/ThumbnailQueue.hpp"
#include "appmodel/EditSessionState.hpp"
#include "views/shell/MainToolbarState.hpp"
#include "views/shell/ShownApp.hpp"
#include "views/support/ViewHarness.hpp"

// Follows the toolbar through one continuous session in the shown main window, with each stage
// building on the state the previous one left. The environment is changed before the app is built:
// cull runs are recorded and thumbnail renders are parked in a list, so both stay in progress
// until the test ends them. Input arrives as clicks or model changes, and results are read from
// item properties, the model or the toolbar's state object. Model values are mostly checked at
// once, while bound properties may need a turn of the event loop.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

// The real queue whose renders never start until the test lets them: `pending` stays up.
class HeldThumbnails final : public ThumbnailRequests {
public:
    // Jobs are put into the caller's list instead of being run, so the throwing photo loader and
    // the empty JPEG are not reached while they wait there. The list is held by reference and must
    // outlive the queue.
    HeldThumbnails(Catalog& catalog, std::vector<std::function<void()>>& held)
        : queue_(catalog, ThumbnailQueueServices{
                              .capturedPhoto = [](const CatalogPhoto&) -> CapturedPhoto { throw std::runtime_error("held"); },
                              .thumbnailJPEG = [](const CapturedPhoto&, const LookRecipe&, double,
                                                  std::stop_token) -> std::vector<std::uint8_t> { return {}; },
                              .runRender = [&held](std::function<void()> job) { held.push_back(std::move(job)); },
                          }) {}
    void enqueue(const std::vector<Uuid>& ids) override { queue_.enqueue(ids); }
    int pending() const override { return queue_.pending(); }
    // Forwards the real queue's own signal, so the spinner reacts to genuine counting and not to a
    // number made up by the test.
    Connection observePending(std::function<void(int)> changed) override {
        return queue_.pendingDidChange.connect(std::move(changed));
    }

private:
    ThumbnailQueue queue_;
};

// Only photo 0 gets exposure data and a copy name, which gives the title area one photo with all
// its parts and two without them.
LibraryFixtureOptions library() {
    return {.photos = 3, .fields = [](int index, CatalogPhoto& photo) {
                photo.filename = "DSC_000" + std::to_string(index) + ".NEF";
                if (index == 0) {
                    photo.info.focalLength = 35;
                    photo.info.fNumber = 2;
                    photo.info.exposureTime = 1.0 / 250;
                    photo.info.iso = 400;
                    photo.copyName = "Copy 1";
                }
            }};
}

// Reads the item's help text afresh on each call, so QTRY_COMPARE can poll it while a binding
// catches up.
QString help(QQuickWindow& window, const char* name) { return findItem(window, name)->property("help").toString(); }

}  // namespace

class ToolbarTest : public QObject {
    Q_OBJECT

private slots:
    void toolbarInBothWorkspaces() {
        ViewHarness harness{library()};
        // Both lists are declared before the app, whose hooks refer to them, and so are destroyed
        // after it.
        std::vector<CullTask> culls;
        std::vector<std::function<void()>> held;
        AppModelEnvironment environment = harness.environment();
        // The recorded run reports no progress and never ends. The stored task shares its cancel
        // state with the one the model holds, which is how a cancel made through the button
        // becomes visible here.
        environment.runAICull = [&culls](AppModel&, std::vector<CatalogPhoto>, CullTask task) { culls.push_back(task); };
        environment.makeThumbnails = [&held](Catalog& catalog, RenderCaches&) {
            return std::make_unique<HeldThumbnails>(catalog, held);
        };
        ShownApp shown(environment);
        QVERIFY(shown.show());
        QQuickWindow* window = shown.window;
        AppModel& model = shown.model();
        // The library loads after the window is shown, so the later steps wait until all three
        // photos are visible.
        QTRY_COMPARE(model.visibleCount(), 3);

        // The library: a bordered import button with its title, AI Cull and Sync.
        QQuickItem* importButton = findItem(*window, "importButton");
        QVERIFY(importButton);
        QVERIFY(!importButton->property("iconOnly").toBool());
        QVERIFY(importButton->property("bordered").toBool());
        QVERIFY(findItem(*window, "aiCullButton")->isVisible());
        QVERIFY(findItem(*window, "searchField"));
        // Items of the other workspace exist but are hidden, which is why visibility is checked
        // and not whether the lookup succeeds.
        QVERIFY(!findItem(*window, "autoFilmButton")->isVisible());
        QVERIFY(!findItem(*window, "syncButton")->isEnabled());

        // The inspector button flips the column, its help and its colour.
        QQuickItem* inspector = findItem(*window, "inspectorButton");
        QCOMPARE(help(*window, "inspectorButton"), QStringLiteral("Hide Inspector (Ctrl+I)"));
        click(*window, *inspector);
        QVERIFY(!model.showInspector());
        QTRY_COMPARE(help(*window, "inspectorButton"), QStringLiteral("Show Inspector (Ctrl+I)"));
        click(*window, *inspector);
        QVERIFY(model.showInspector());

        // AI Cull starts the run; pressed while it runs, it cancels it.
        QQuickItem* cull = findItem(*window, "aiCullButton");
        click(*window, *cull);
        QCOMPARE(culls.size(), 1U);
        // The total is the 3 visible photos, and the count stays at 0 because the recorded runner
        // does no work.
        QTRY_COMPARE(cull->property("title").toString(), QStringLiteral("Culling 0/3"));
        QVERIFY(cull->isEnabled());
        click(*window, *cull);
        QVERIFY(culls.front().isCancelled());
        // Still one run: the second press cancelled the first and did not start another.
        QCOMPARE(culls.size(), 1U);
        // A real runner would be expected to end the run; here the test clears progress and task
        // itself, so the button is idle again for the next stage.
        model.setCullProgress(std::nullopt);
        model.setCullTask(std::nullopt);

        // The spinner while the real queue holds three thumbnails.
        QQuickItem* spinner = findItem(*window, "activitySpinner");
        QVERIFY(!spinner->isVisible());
        model.thumbnails().enqueue(model.visibleIDs().ids);
        QTRY_VERIFY(spinner->isVisible());
        QVERIFY(model.thumbnailsPending() > 0);
        auto* state = qobject_cast<MainToolbarState*>(findItem(*window, "toolbar")->property("toolbarState").value<QObject*>());
        QVERIFY(state);
        QCOMPARE(state->current().spinnerHelp, QStringLiteral("Updating 3 previews"));
        // With three previews still pending, the AI text replaces the preview count, which shows
        // that it takes precedence when both are active.
        model.editState()->setAiBusy(true);
        QCOMPARE(state->current().spinnerHelp, QStringLiteral("On-device intelligence is working"));
        model.editState()->setAiBusy(false);

        // The editor: the import button is an icon, the photo's title shows in the centre.
        model.select(model.visibleIDs().ids.front());
        // Looked up from the model, since the sort order decides which photo comes first.
        const auto active = model.catalog().photo(*model.activeID());
        model.setWorkspace(Workspace::edit);
        QTRY_VERIFY(importButton->property("iconOnly").toBool());
        QCOMPARE(help(*window, "importButton"), QStringLiteral("Import photos from a folder (Ctrl+Shift+I)"));
        QVERIFY(!findItem(*window, "aiCullButton")->isVisible());
        QVERIFY(findItem(*window, "autoFilmButton")->isVisible());
        QVERIFY(findItem(*window, "photoTitle")->isVisible());
        QCOMPARE(findItem(*window, "photoFilename")->property("text").toString(),
                 QString::fromStdString(active->filename));
        // Expectations follow the active photo: for photo 0 the copy name, summary and separator
        // must all show, for the others all three stay hidden.
        const bool isCopy = active->copyName.has_value();
        QCOMPARE(findItem(*window, "photoCopyName")->isVisible(), isCopy);
        QCOMPARE(findItem(*window, "photoSummary")->isVisible(), !active->info.exposureSummary().empty());
        QCOMPARE(findItem(*window, "photoSeparator")->isVisible(), !active->info.exposureSummary().empty());
        if (isCopy) QCOMPARE(findItem(*window, "photoCopyName")->property("text").toString(), QStringLiteral("[Copy 1]"));
        screenshot(*window, "toolbar-edit");

        // The toast shows a message and leaves when it is cleared.
        model.setMessage("Copied Film Card link");
        QQuickItem* toastText = findItem(*window, "toastText");
        QTRY_COMPARE(toastText->property("text").toString(), QStringLiteral("Copied Film Card link"));
        QTRY_VERIFY(findItem(*window, "toastCapsule")->isVisible());
        model.setMessage(std::nullopt);
        // Waited for, as the capsule may take a moment to disappear after the message is cleared.
        QTRY_VERIFY(!findItem(*window, "toastCapsule")->isVisible());
        // The held renders are dropped with the queue.
        held.clear();
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // Runs before the application object exists, so nothing the app stores below the home folder
    // lands in the real one.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::ToolbarTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ToolbarTest.moc"
