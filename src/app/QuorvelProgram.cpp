#include "app/QuorvelProgram.hpp"

#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

#include <string>
#include <utility>

#include "app/ProductionEnvironment.hpp"
#include "appmodel/AppModel.hpp"
#include "benchmark/Benchmark.hpp"
#include "views/exportsheet/ExportServices.hpp"
#include "views/library/PhotoDesktopActions.hpp"
#include "views/linksheets/PhoneServices.hpp"
#include "views/panels/ToolWindows.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/DesktopServices.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/shell/KeyboardShortcuts.hpp"
#include "views/shell/QuickFilePanels.hpp"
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

namespace quorvel {

namespace {

// The view modules fill the shell's slots before the window loads.
void fillViewSlots() {
    ViewSlots::add(QStringLiteral("EditView"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Editor/EditView.qml")));
    ViewSlots::add(QStringLiteral("ImportSheet"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ImportSheet/ImportSheet.qml")));
    ViewSlots::add(QStringLiteral("LibraryGridView"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Library/LibraryGridView.qml")));
    ViewSlots::add(QStringLiteral("InfoPanel"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Library/InfoPanel.qml")));
}

AppModelEnvironment programEnvironment(UserDefaults& defaults, MainExecutor& executor,
                                       const std::shared_ptr<QuickFilePanels>& panels,
                                       std::function<std::shared_ptr<const RenderService>()>& renderService) {
    AppModelEnvironment environment = productionEnvironment(defaults, executor, &renderService);
    environment.filePanels = panels;
    // "-benchmark IN -benchmarkOut REPORT -libraryPath LIB": the measuring mode, run as the
    // model's last launch step on the program's own render service (made with the model).
    environment.runBenchmarkIfRequested = [&renderService, hook = std::function<void(AppModel&)>()](
                                              AppModel& model) mutable {
        if (!hook) hook = benchmarkLaunchHook({.render = renderService()});
        hook(model);
    };
    return environment;
}

ShellHooks programHooks(QuorvelApp*& app) {
    ShellHooks hooks;
    // Runs on the first appearance, when the application exists.
    hooks.installKeyMonitor = [&app] {
        if (app) KeyboardShortcuts::install(app->model());
    };
    return hooks;
}

}  // namespace

// Members in the order they are made; the services go before the application they serve.
struct QuorvelProgram::Parts {
    Parts(UserDefaults& defaults, MainExecutor& executor)
        : app((fillViewSlots(), std::make_unique<AppModel>(programEnvironment(defaults, executor, panels, renderService))),
              programHooks(self)),
          desktop(app.model(), revealer, clipboard),
          exportServices(
              app.model(), [this] { return ExportRendering::with(renderService()); }, revealer),
          phoneServices(app.model(), clipboard) {
        self = &app;
    }

    // The model takes the panels when it is made; they show over the main window once it exists.
    std::shared_ptr<QuickFilePanels> panels = std::make_shared<QuickFilePanels>();
    // Set to the program's render service once the model has been made.
    std::function<std::shared_ptr<const RenderService>()> renderService;
    QuorvelApp* self = nullptr;
    QuorvelApp app;
    DesktopFileRevealer revealer;
    SystemClipboard clipboard;
    DesktopServices desktop;
    // The photo menus and the info panel of the library reach the same services.
    PhotoDesktopActions photoActions;
    ExportServices exportServices;
    PhoneServices phoneServices;
};

QuorvelProgram::QuorvelProgram(UserDefaults& defaults, MainExecutor& executor)
    : parts_(std::make_unique<Parts>(defaults, executor)) {
    Parts& p = *parts_;
    p.desktop.install(p.app.engine());
    p.photoActions.revealOriginal = [&p](const Uuid& id) { p.desktop.revealPhotos({QString::fromStdString(id.text())}); };
    p.photoActions.copyFilmCardLink = [&p] { p.desktop.copyFilmCardLink(); };
    p.photoActions.install(p.app.engine());
    addSidebarViews();
    installPanels();
    p.exportServices.install(p.app.engine());
    p.phoneServices.install(p.app.engine());
}

QuorvelProgram::~QuorvelProgram() = default;

bool QuorvelProgram::load() {
    Parts& p = *parts_;
    if (!p.app.load()) return false;
    p.panels->attach(p.app.engine(), *p.app.mainWindow());
    installToolWindows(p.app.engine(), p.app.toolWindows());
    return true;
}

QuorvelApp& QuorvelProgram::app() { return parts_->app; }

}  // namespace quorvel
