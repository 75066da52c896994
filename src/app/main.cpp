// Entry point of the Quorvel executable: the settings (with "-key value" launch arguments),
// the main executor on Qt's event loop, the application model and its main window.
#include <QGuiApplication>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/ProductionEnvironment.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "platform/defaults/ArgumentDomain.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"
#include "views/shell/LaunchURLs.hpp"
#include "views/shell/QuitSignals.hpp"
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

    const quorvel::ArgumentDomain arguments(argc, argv);
    const auto urls = quorvel::launchURLs(arguments.ignored());
    quorvel::PersistedUserDefaults defaults(arguments);
    quorvel::QtMainExecutor executor;
    quorvel::QuorvelMacApp app(std::make_unique<quorvel::AppModel>(quorvel::productionEnvironment(defaults, executor)));
    if (!app.load()) {
        std::fprintf(stderr, "quorvel: the main window could not be loaded\n");
        return 1;
    }
    // Logging out sends SIGTERM: save and close the library as Ctrl+Q does.
    quorvel::QuitSignals quitSignals([&app] { app.requestQuit(); });
    for (const auto& url : urls) app.openURL(url);
    app.show();
    return QGuiApplication::exec();
}
