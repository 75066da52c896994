// The application shell on a fixture library: the main window, the appear hook, and the quit
// check with a recording alert presenter (and once with the real alert).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <filesystem>
#include <fstream>
#include <map>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "model/FilmLink.hpp"
#include "model/PresetStore.hpp"
#include "model/UserPreset.hpp"
#include "import/ImportSession.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/files/FileOperations.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"
#include "views/shell/LaunchURLs.hpp"
#include "views/shell/QuitSignals.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "views/shell/QuickAlertPresenter.hpp"
#include "views/shell/QuorvelApp.hpp"
#include "views/support/ViewHarness.hpp"

// Runs the real application object on a fixture library and checks its launch, quit, link and
// window behaviour from the outside. Tests that need an app build one through a local struct that
// owns the fixture, the app and the recording hooks; loading comes first, and showing the window
// is what triggers the launch. Exits, launches and alerts are recorded rather than carried out, so
// a test can quit and still inspect the catalog, the presets or the files on disk. Checks placed
// directly after a call rely on it finishing synchronously, while the QTRY forms let the event
// loop turn first.
Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace quorvel::testing {

namespace {

namespace fs = std::filesystem;

// Stands in for the alert window: an alert counts as showing from present() until the test calls
// answer(), which leaves room to request another quit in between.
struct RecordingPresenter : AlertPresenter {
    std::vector<AlertRequest> requests;
    // Holds one callback at a time, so a second present() before answer() would replace the first.
    // The request list still shows that it happened.
    std::function<void(int)> pending;
    void present(const AlertRequest& request, std::function<void(int)> chosen) override {
        requests.push_back(request);
        pending = std::move(chosen);
    }
    void answer(int index) {
        // Moved out and cleared before the call, because the callback may lead to a new present();
        // clearing afterwards would wipe the callback that one stored. Calling answer() with no
        // alert showing would invoke an empty std::function, which throws.
        auto chosen = std::move(pending);
        pending = nullptr;
        chosen(index);
    }
};

// A film card link carrying a preset named `name`.
std::string filmLink(const std::string& name) {
    UserPreset preset;
    preset.name = name;
    preset.look = PhotoLook::honey;
    return FilmLink::url(preset, 400);
}

// The names of the model's saved presets, in order.
std::vector<std::string> presetNames(AppModel& model) {
    std::vector<std::string> names;
    for (const auto& preset : model.presets().presets()) names.push_back(preset.name);
    return names;
}

// Every file below `root` with its size and modification time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> snapshot(const fs::path& root) {
    // Keyed by path, so comparing two maps reveals files that were added, removed, resized or
    // rewritten. Folders are not recorded, so a new empty folder makes no difference.
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
    }
    return files;
}

// One application on a fixture library with recording hooks.
struct Shell {
    ViewHarness harness{{.photos = 3}};
    RecordingPresenter presenter;
    int exits = 0;
    int launches = 0;
    int keyMonitorInstalls = 0;
    // Declared last and therefore destroyed first: the app holds a pointer to the presenter and
    // hooks that capture this struct, and those members must outlive it. For the same reason a
    // Shell must not be moved after make().
    std::unique_ptr<QuorvelApp> app;

    void make() {
        AppModelEnvironment env = harness.environment();
        // The last step of every launch: counts the launches.
        env.runBenchmarkIfRequested = [this](AppModel&) { ++launches; };
        ShellHooks hooks;
        hooks.installKeyMonitor = [this] { ++keyMonitorInstalls; };
        // Counting instead of ending the process makes requestQuit() return to the test, which can
        // then check what was saved before the exit.
        hooks.exit = [this] { ++exits; };
        hooks.alertPresenter = &presenter;
        app = std::make_unique<QuorvelApp>(std::make_unique<AppModel>(std::move(env)), std::move(hooks));
        // QVERIFY expands to a bare return on failure, so this has to live in a void function and
        // cannot move into a constructor.
        QVERIFY(app->load());
    }
    // May be called again after the window was hidden; each such call is a new appearance and runs
    // the launch once more.
    void showWindow() {
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->mainWindow()));
    }
};

}  // namespace

// The slots share no state. Those that need an app create their own Shell on the stack, so each
// starts from a fresh fixture library and zeroed counters.
class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void mainWindowScreenshot() {
        Shell shell;
        shell.make();
        shell.showWindow();
        QQuickWindow* window = shell.app->mainWindow();
        QCOMPARE(window->title(), QStringLiteral("Quorvel"));
        QCOMPARE(window->minimumSize(), QSize(1024, 680));
        QCOMPARE(window->color(), QColor(15, 14, 12));
        // The toolbar counts the library's photos once it has loaded.
        QTRY_COMPARE(findItem(*window, QStringLiteral("aiCullButton"))->property("help").toString(),
                     QStringLiteral("Analyze all 3 visible photos on-device: marks top Picks and rejects blurry or "
                                    "eyes-closed shots"));
        const QImage image = screenshot(*window, QStringLiteral("main-window"));
        QCOMPARE(image.size(), QSize(1440, 900));
    }

    void appearHookLaunchesEachTimeAndInstallsTheKeyMonitorOnce() {
        Shell shell;
        shell.make();
        // Loading alone must not launch; the count moves with the first appearance, then goes to 2
        // after hide and show, and to 3 through activate().
        QCOMPARE(shell.launches, 0);
        shell.showWindow();
        shell.app->mainWindow()->hide();
        shell.showWindow();
        QCOMPARE(shell.launches, 2);
        // A later launch's Activate brings a hidden window back: a third appearance.
        shell.app->mainWindow()->hide();
        shell.app->activate();
        QVERIFY(shell.app->mainWindow()->isVisible());
        QCOMPARE(shell.launches, 3);
        QCOMPARE(shell.keyMonitorInstalls, 1);
    }

    void quitBeforeTheFirstAppearWritesNothing() {
        Shell shell;
        // Taken before make(), so that files written while the app is built and loaded would show
        // up as well.
        const auto before = snapshot(shell.harness.fixture().root());
        shell.make();
        shell.app->requestQuit();
        QCOMPARE(shell.exits, 1);
        QVERIFY(shell.presenter.requests.empty());
        // Destroying the app before the second snapshot extends the comparison to anything written
        // during teardown.
        shell.app.reset();
        QVERIFY(snapshot(shell.harness.fixture().root()) == before);
    }

    void quitWithAPendingRatingExitsAfterClosingTheStore() {
        Shell shell;
        shell.make();
        shell.showWindow();
        Catalog& catalog = shell.app->model().catalog();
        QVERIFY(!catalog.loadFailed());
        const Uuid id = shell.harness.fixture().photos()[1].id;
        catalog.setRating({id}, 4);
        // Proves that the rating is still unsaved at this point; otherwise the clean state after
        // the quit would say nothing about the quit itself.
        QVERIFY(catalog.isDirty());
        shell.app->requestQuit();
        QCOMPARE(shell.exits, 1);
        QVERIFY(shell.presenter.requests.empty());
        QVERIFY(!catalog.isDirty());
        // The app and its catalog go away before another catalog opens the same library folder.
        shell.app.reset();

        // A second, independent catalog reads the library back from disk, so the rating of 4 must
        // have been written and not merely kept in memory. The executor is declared before the
        // catalog that points to it and so outlives it.
        ManualExecutor executor;
        CatalogServices services;
        services.executor = &executor;
        Catalog reloaded(std::move(services), shell.harness.fixture().libraryFolder());
        reloaded.load();
        QVERIFY(!reloaded.loadFailed());
        QCOMPARE(reloaded.photo(id)->rating, 4);
    }

    void quitAfterAFailedLoadAsksAndKeepsRunningOrQuitsWithoutSaving() {
        Shell shell;
        // A library path that is a file cannot be opened.
        const fs::path notAFolder = shell.harness.fixture().root() / "not-a-library";
        std::ofstream(notAFolder) << "x";
        // Set before make(), because the model is built there from the harness's environment.
        shell.harness.defaults().setString("libraryPath", notAFolder.string());
        shell.make();
        shell.showWindow();
        Catalog& catalog = shell.app->model().catalog();
        QVERIFY(catalog.loadFailed());
        const std::string error = catalog.errorMessage().value_or("");
        QVERIFY(!error.empty());
        // A change made after the failed load cannot be written.
        CatalogPhoto added;
        added.filename = "IMG_2000.jpg";
        added.path = (shell.harness.fixture().root() / "Originals" / added.filename).string();
        catalog.addPhotos({added}, Uuid::random(), false);
        // An unsaved change is what makes the quit ask. With a library that loaded properly the
        // same dirty state is saved and no alert appears.
        QVERIFY(catalog.isDirty());

        shell.app->requestQuit();
        QCOMPARE(shell.presenter.requests.size(), std::size_t(1));
        // The catalog's error text as it stands when the alert shows, never the fallback.
        const std::string current = catalog.errorMessage().value_or("");
        QVERIFY(!current.empty());
        // The order of the buttons is part of the contract: the index handed to the callback is
        // the position in this list, 0 to keep running and 1 to quit.
        const AlertRequest expected{"Unable to save the library", current, {"Keep Quorvel Open", "Quit Without Saving"}};
        QVERIFY(shell.presenter.requests[0] == expected);
        shell.app->requestQuit();
        QCOMPARE(shell.presenter.requests.size(), std::size_t(1));  // no second alert while one shows

        shell.presenter.answer(0);  // Keep Quorvel Open
        QCOMPARE(shell.exits, 0);
        shell.app->requestQuit();  // the next quit asks again
        QCOMPARE(shell.presenter.requests.size(), std::size_t(2));
        shell.presenter.answer(1);  // Quit Without Saving
        QCOMPARE(shell.exits, 1);
        // The file standing at the library path must still hold its single character, so neither
        // the failed load nor the quit replaced or overwrote it.
        std::ifstream in(notAFolder);
        QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), std::string("x"));
    }

    void ctrlQAndClosingTheWindowBothQuit() {
        // Each route gets its own Shell, so an exit counted for the key cannot hide a missing one
        // for the window's close.
        for (const bool byKey : {true, false}) {
            Shell shell;
            shell.make();
            shell.showWindow();
            QQuickWindow* window = shell.app->mainWindow();
            window->requestActivate();
            // A shortcut is handled in the active window, so the key must not be sent before
            // activation has been confirmed.
            QVERIFY(QTest::qWaitForWindowActive(window));
            if (byKey) {
                key(*window, Qt::Key_Q, Qt::ControlModifier);
            } else {
                window->close();
            }
            QVERIFY2(shell.exits == 1, byKey ? "Ctrl+Q" : "closing the window");
        }
    }

    void openingAToolTwiceGivesOneWindow() {
        Shell shell;
        shell.make();
        shell.showWindow();
        ToolWindowRegistry& tools = *shell.app->toolWindows();
        QQuickWindow* light = tools.open(EditTool::light);
        QVERIFY(light);
        QCOMPARE(tools.open(EditTool::light), light);
        tools.openTool(QStringLiteral("light"));
        // Names are matched by case: "light" finds the window already open, "LIGHT" is ignored,
        // and the count stays at 1 until the crop tool opens a second window.
        tools.openTool(QStringLiteral("LIGHT"));  // not a tool: nothing happens
        QCOMPARE(tools.windowCount(), 1);
        QVERIFY(tools.open(EditTool::crop) != light);
        QCOMPARE(tools.windowCount(), 2);
        // The flags also carry hint bits such as title bar buttons, so the window type is masked
        // out before the comparison.
        QCOMPARE(light->flags() & Qt::WindowType_Mask, Qt::Tool);
        QCOMPARE(light->transientParent(), shell.app->mainWindow());
        QCOMPARE(light->title(), QStringLiteral("Tool"));
    }

    void settingsOpenOnceFromTheShortcut() {
        Shell shell;
        shell.make();
        shell.showWindow();
        QQuickWindow* window = shell.app->mainWindow();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The settings window does not exist until it is first asked for; afterwards the shortcut
        // and openSettings() lead to the same object.
        QCOMPARE(shell.app->settingsWindow(), nullptr);
        key(*window, Qt::Key_Comma, Qt::ControlModifier);
        QQuickWindow* settings = shell.app->settingsWindow();
        QVERIFY(settings && settings->isVisible());
        QCOMPARE(settings->title(), QStringLiteral("Settings"));
        QCOMPARE(shell.app->openSettings(), settings);
    }

    // Quitting in the middle of an import: nothing more starts, the copy in progress lands
    // and gets its photo, and the photos that came in are saved before the exit.
    void quitMidImportWaitsForTheCopyInProgress() {
        Shell shell;
        shell.make();
        shell.showWindow();
        Catalog& catalog = shell.app->model().catalog();
        const std::size_t before = catalog.photos().size();
        TempFolder source;
        const auto jpeg = testing::makeJpeg(testing::JpegOptions(64, 48, 90));
        for (int i = 10; i < 22; ++i)
            std::ofstream(source / ("IMG_00" + std::to_string(i) + ".JPG"), std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        // From the third on, copies land and then wait until the quit has stopped the run:
        // two photos are in, four copies are in progress, six files not started.
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        std::atomic<int> copies{0};
        // The import uses the app's own executor and the shared pool, so its completions pass
        // through the same executor as the model that has to wait for them during the quit.
        ImportServices services{&shell.app->model().executor(), &TaskPool::shared()};
        services.copyFile = [&copies, stopped](const fs::path& from, const fs::path& folder, std::string_view name) {
            auto landed = copyNoReplace(from, folder, name);
            if (++copies >= 3)
                while (!*stopped) std::this_thread::yield();
            return landed;
        };
        // Scanning finishes asynchronously, and the import must not start before its callback has
        // run.
        ImportSession session(ImportSource::files({source.path()}), services);
        bool scanned = false;
        session.scan(catalog, [&] { scanned = true; });
        QTRY_VERIFY(scanned);
        session.setCopyIntoLibrary(true);
        // Optional, to tell a callback that never ran from one that delivered an empty list.
        std::optional<std::vector<Uuid>> ids;
        session.importSelected(catalog, {}, [&](std::vector<Uuid> result) { ids = std::move(result); });
        // Copies 1 and 2 return at once, while 3 to 6 are counted and then wait. Reaching 6
        // therefore means that four copies are blocked at the moment the quit begins.
        QTRY_COMPARE(copies.load(), 6);
        // Released from the copy's thread once the quit has stopped the run.
        std::thread release([&session, stopped] {
            while (!session.cancelled()) std::this_thread::yield();
            *stopped = true;
        });
        // The quit waits on this thread for the blocked copies, so they have to be released from
        // another one. Without the thread started above, both sides would wait for each other.
        shell.app->requestQuit();
        // Joined before the session it reads goes out of scope; destroying a joinable std::thread
        // would also terminate the process.
        release.join();
        QCOMPARE(shell.exits, 1);
        QVERIFY(ids.has_value());
        QVERIFY(!catalog.isDirty());
        QCOMPARE(catalog.photos().size() - before, ids->size());
        QCOMPARE(ids->size(), std::size_t(6));  // the copies in progress came in, nothing more started
        // Counts the files on disk as a cross-check on the catalog: 6 photos and 6 originals mean
        // that no copy was left without a photo and no photo without its file.
        std::size_t originals = 0;
        for (const auto& entry : fs::recursive_directory_iterator(catalog.libraryURL() / "Originals"))
            originals += entry.is_regular_file();
        QCOMPARE(originals, ids->size());
    }

    // SIGTERM and SIGINT reach the quit check on the event loop: a pending change is saved
    // before the exit; while the unsaved-changes alert shows, more signals open no second one.
    void signalsQuitThroughTheQuitCheck() {
        for (const int signal : {SIGTERM, SIGINT}) {
            Shell shell;
            shell.make();
            shell.showWindow();
            // Declared after the shell, so it is destroyed first and no signal can call into an
            // app that is gone. It also ends with each pass, which frees the handlers for the next
            // one.
            QuitSignals quitSignals([&] { shell.app->requestQuit(); });
            QVERIFY(quitSignals.installed());
            Catalog& catalog = shell.app->model().catalog();
            catalog.setRating({shell.harness.fixture().photos()[0].id}, 5);
            QVERIFY(catalog.isDirty());
            ::raise(signal);
            QTRY_COMPARE(shell.exits, 1);
            QVERIFY(!catalog.isDirty());
        }
        Shell shell;
        const fs::path notAFolder = shell.harness.fixture().root() / "not-a-library";
        std::ofstream(notAFolder) << "x";
        shell.harness.defaults().setString("libraryPath", notAFolder.string());
        shell.make();
        shell.showWindow();
        CatalogPhoto added;
        added.filename = "IMG_2000.jpg";
        added.path = (shell.harness.fixture().root() / added.filename).string();
        shell.app->model().catalog().addPhotos({added}, Uuid::random(), false);
        // Counts deliveries separately from alerts. Waiting for all 3 before looking at the
        // presenter matters, since a single alert after the first signal alone would prove nothing
        // about the other two.
        int received = 0;
        QuitSignals quitSignals([&] {
            ++received;
            shell.app->requestQuit();
        });
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        ::raise(SIGINT);
        QTRY_COMPARE(received, 3);
        QCOMPARE(shell.presenter.requests.size(), std::size_t(1));
        QCOMPARE(shell.exits, 0);
    }

    void quitSignalsPutThePreviousHandlersBack() {
        struct sigaction before {};
        ::sigaction(SIGTERM, nullptr, &before);
        {
            // At the end of this scope the second object goes first and, never having been
            // installed, must leave the handlers alone; the first then restores what it replaced.
            QuitSignals quitSignals([] {});
            QuitSignals second([] {});  // one owner at a time
            QVERIFY(quitSignals.installed());
            QVERIFY(!second.installed());
        }
        struct sigaction after {};
        ::sigaction(SIGTERM, nullptr, &after);
        QCOMPARE(reinterpret_cast<void*>(after.sa_handler), reinterpret_cast<void*>(before.sa_handler));
    }

    void launchArgumentsThatAreLinksAreKeptInOrder() {
        // A kept argument has a valid URL scheme followed by something. "C++:x" passes because
        // plus signs are allowed after the first letter, "3d:x" fails because a scheme cannot
        // start with a digit, and "mailto:" has nothing after the colon. Plain paths and options
        // are dropped.
        const std::vector<std::string> loose = {"quorvel://film?film=1x", "photo.jpg", "/home/me/x.jpg", "-b",
                                                "https://example.com/quorvel/?film=1y", "mailto:", "C++:x", "3d:x"};
        const std::vector<std::string> expected = {"quorvel://film?film=1x", "https://example.com/quorvel/?film=1y",
                                                   "C++:x"};
        QVERIFY(launchURLs(loose) == expected);
    }

    // Links reach handleOpenURL unchanged, once each, in order, and only after launch():
    // handled before it, the link would find no active photo and only save the preset.
    void linksWaitForTheFirstLaunchThenGoStraightToTheModel() {
        Shell shell;
        shell.make();
        // The invalid link goes first on purpose of the later message check: were the order
        // reversed on handover, its error text would be the one left standing.
        shell.app->openURL("https://example.com/not-a-film-card");
        shell.app->openURL(filmLink("Dusk"));
        QVERIFY(presetNames(shell.app->model()).empty());
        shell.showWindow();
        QCOMPARE(shell.launches, 1);
        QVERIFY(presetNames(shell.app->model()) == std::vector<std::string>{"Dusk"});
        QCOMPARE(shell.app->model().message().value_or(""), std::string("Imported and applied \u201CDusk\u201D"));

        // After the launch a link is handled inside openURL() itself, so the message can be read
        // without waiting.
        shell.app->openURL("https://example.com/not-a-film-card");
        QCOMPARE(shell.app->model().message().value_or(""), std::string("That link is not a valid Quorvel Film Card."));
        shell.app->mainWindow()->hide();
        shell.showWindow();  // a second appearance hands nothing over again
        QVERIFY(presetNames(shell.app->model()) == std::vector<std::string>{"Dusk"});
    }

    void theKitsAlertReportsTheButtonPressed() {
        Shell shell;
        shell.make();
        shell.showWindow();
        QQuickWindow* window = shell.app->mainWindow();
        QuickAlertPresenter presenter(shell.app->engine(), *window);
        // Starts at a value that is no button index, so the final check cannot pass before the
        // callback has run.
        int chosen = -1;
        presenter.present({"Unable to save the library", "<b>disk</b> full", {"Keep Quorvel Open", "Quit Without Saving"}},
                          [&](int index) { chosen = index; });
        QQuickItem* button = nullptr;
        // The lookup is repeated on each poll, because the button may not exist yet when the first
        // one runs.
        QTRY_VERIFY((button = findItem(*window, QStringLiteral("alertButton1"))) && button->isVisible());
        // Format 0 is plain text, so the tags in the message appear literally instead of turning
        // into bold type.
        QCOMPARE(findItem(*window, QStringLiteral("alertInformative"))->property("textFormat").toInt(), 0);
        QTest::qWait(250);  // the dialog's opening transition
        screenshot(*window, QStringLiteral("main-window-alert"));
        click(*window, *button);
        QTRY_COMPARE(chosen, 1);
    }
};

}  // namespace quorvel::testing

int main(int argc, char** argv) {
    // The temporary home has to be in place before the application object and the tests start, so
    // that paths below the home folder resolve there. The style likewise has to be chosen before
    // any QML with controls is loaded.
    quorvel::testing::useTemporaryHome();
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    quorvel::testing::ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ShellTest.moc"
