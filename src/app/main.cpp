// Entry point of the Quorvel executable: the settings (with "-key value" launch arguments),
// the main executor on Qt's event loop, the application model and its main window.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "app/ProductionEnvironment.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "platform/defaults/ArgumentDomain.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/DesktopServices.hpp"
#include "views/shell/FileRevealer.hpp"
#include "views/shell/QuickFilePanels.hpp"
#include "views/shell/QuorvelMacApp.hpp"

Q_IMPORT_QML_PLUGIN(Quorvel_StylePlugin)
Q_IMPORT_QML_PLUGIN(Quorvel_ShellPlugin)

namespace {

bool hasText(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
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
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("Quorvel");
    QGuiApplication::setApplicationDisplayName("Quorvel");
    QGuiApplication::setApplicationVersion(QUORVEL_VERSION);
    QQuickStyle::setStyle("Basic");

    quorvel::PersistedUserDefaults defaults(quorvel::ArgumentDomain(argc, argv));
    quorvel::QtMainExecutor executor;
    // The model takes the panels when it is made; they show over the main window once it exists.
    auto panels = std::make_shared<quorvel::QuickFilePanels>();
    quorvel::AppModelEnvironment environment = quorvel::productionEnvironment(defaults, executor);
    environment.filePanels = panels;
    quorvel::QuorvelMacApp app(std::make_unique<quorvel::AppModel>(std::move(environment)));
    quorvel::DesktopFileRevealer revealer;
    quorvel::SystemClipboard clipboard;
    quorvel::DesktopServices desktop(app.model(), revealer, clipboard);
    desktop.install(app.engine());
    if (!app.load()) {
        std::fprintf(stderr, "quorvel: the main window could not be loaded\n");
        return 1;
    }
    panels->attach(app.engine(), *app.mainWindow());
    app.show();
    return QGuiApplication::exec();
}
