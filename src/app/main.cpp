// Entry point of the Quorvel executable: the settings (with "-key value" launch arguments),
// the main executor on Qt's event loop, the application model and its main window.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "app/ProductionEnvironment.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "benchmark/Benchmark.hpp"
#include "platform/defaults/ArgumentDomain.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"
#include "platform/net/DescriptorLimit.hpp"
#include "views/exportsheet/ExportServices.hpp"
#include "views/library/PhotoDesktopActions.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/linksheets/PhoneServices.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/DesktopServices.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/shell/KeyboardShortcuts.hpp"
#include "views/shell/LaunchURLs.hpp"
#include "views/shell/QuickFilePanels.hpp"
#include "views/shell/QuitSignals.hpp"
#include "views/shell/QuorvelMacApp.hpp"
#include "views/shell/SingleInstance.hpp"
#include "views/shell/ViewSlots.hpp"
#include "views/sidebar/SidebarViews.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ControlsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_EditorPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_AIBarPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_PanelsPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ImportSheetPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ExportSheetPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_LinkSheetsPlugin)

namespace {

bool hasText(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// A launch with its own library or a benchmark run stays out of the single-instance handover.
bool isPlainLaunch(const quorvel::ArgumentDomain& arguments) {
    for (const char* key : {"benchmark", "libraryPath"}) {
        if (arguments.value(key)) return false;
        for (const auto& loose : arguments.ignored()) {
            if (loose == std::string("-") + key) return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quorvel %s\n", QUORVEL_VERSION);
            return 0;
        }
    }
    // Qt aborts without a display; say what is missing instead.
    if (!hasText("QT_QPA_PLATFORM") && !hasText("DISPLAY") && !hasText("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "quorvel: no display: run it on an X11 or Wayland desktop (DISPLAY or WAYLAND_DISPLAY), "
                     "or set QT_QPA_PLATFORM (offscreen for a headless run)\n");
        return 1;
    }
    quorvel::raiseDescriptorLimit();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("Quorvel");
    QGuiApplication::setApplicationDisplayName("Quorvel");
    QGuiApplication::setApplicationVersion(QUORVEL_VERSION);
    QQuickStyle::setStyle("Basic");

    const quorvel::ArgumentDomain arguments(argc, argv);
    const auto urls = quorvel::launchURLs(arguments.ignored());
    const bool plainLaunch = isPlainLaunch(arguments);
    QDBusConnection bus = plainLaunch ? QDBusConnection::sessionBus() : QDBusConnection(QString());
    // Serves later launches once the event loop runs, which is after the window has appeared
    // and the model has launched, so a forwarded link always meets a launched model.
    quorvel::QuorvelMacApp* running = nullptr;
    quorvel::ApplicationService service(
        [&running](const std::string& url) {
            if (running) running->openURL(url);
        },
        [&running] {
            if (running) running->activate();
        });
    // Logging out sends SIGTERM: save and close the library as Ctrl+Q does. Taken over before the
    // name is claimed, so a signal sent to the claimant is never fatal; read on the event loop.
    quorvel::QuitSignals quitSignals([&running] {
        if (running) running->requestQuit();
    });
    // The bus decides between racing launches: one claims the name, the other hands its links
    // to it and ends here, before any window. No bus or no answer: this one runs alone.
    if (plainLaunch && !quorvel::SingleInstance::claim(bus, service) && quorvel::SingleInstance::forward(bus, urls)) {
        return 0;
    }
    quorvel::PersistedUserDefaults defaults(arguments);
    quorvel::QtMainExecutor executor;
    // The model takes the panels when it is made; they show over the main window once it exists.
    auto panels = std::make_shared<quorvel::QuickFilePanels>();
    std::function<std::shared_ptr<const quorvel::RenderService>()> renderService;
    quorvel::AppModelEnvironment environment = quorvel::productionEnvironment(defaults, executor, &renderService);
    environment.filePanels = panels;
    // "-benchmark IN -benchmarkOut REPORT -libraryPath LIB": the measuring mode, run as the
    // model's last launch step on the program's own render service (made with the model).
    environment.runBenchmarkIfRequested = [renderService, hook = std::function<void(quorvel::AppModel&)>()](
                                              quorvel::AppModel& model) mutable {
        if (!hook) hook = quorvel::benchmarkLaunchHook({.render = renderService()});
        hook(model);
    };
    quorvel::ShellHooks hooks;
    // Runs on the first appearance, after `running` is set.
    hooks.installKeyMonitor = [&running] {
        if (running) quorvel::KeyboardShortcuts::install(running->model());
    };
    // The view modules fill the shell's slots before the window loads.
    quorvel::ViewSlots::add(QStringLiteral("EditView"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Editor/EditView.qml")));
    quorvel::ViewSlots::add(QStringLiteral("ImportSheet"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ImportSheet/ImportSheet.qml")));
    quorvel::ViewSlots::add("LibraryGridView", QUrl("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml"));
    quorvel::ViewSlots::add(QStringLiteral("InfoPanel"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Library/InfoPanel.qml")));
    quorvel::QuorvelMacApp app(std::make_unique<quorvel::AppModel>(std::move(environment)), std::move(hooks));
    running = &app;
    quorvel::DesktopFileRevealer revealer;
    quorvel::SystemClipboard clipboard;
    quorvel::DesktopServices desktop(app.model(), revealer, clipboard);
    desktop.install(app.engine());
    // The photo menus and the info panel of the library reach the same services.
    quorvel::PhotoDesktopActions photoActions;
    photoActions.revealOriginal = [&desktop](const quorvel::Uuid& id) {
        desktop.revealPhotos({QString::fromStdString(id.text())});
    };
    photoActions.copyFilmCardLink = [&desktop] { desktop.copyFilmCardLink(); };
    photoActions.install(app.engine());
    quorvel::addSidebarViews();
    quorvel::installPanels();
    quorvel::ExportServices exportServices(
        app.model(), [renderService] { return quorvel::ExportRendering::with(renderService()); }, revealer);
    exportServices.install(app.engine());
    quorvel::PhoneServices phoneServices(app.model(), clipboard);
    phoneServices.install(app.engine());
    if (!app.load()) {
        std::fprintf(stderr, "quorvel: the main window could not be loaded\n");
        return 1;
    }
    panels->attach(app.engine(), *app.mainWindow());
    quorvel::installToolWindows(app.engine(), app.toolWindows());
    for (const auto& url : urls) app.openURL(url);
    app.show();
    return QGuiApplication::exec();
}
