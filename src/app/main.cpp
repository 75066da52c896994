// Entry point of the Quorvel executable: the settings (with "-key value" launch arguments),
// the main executor on Qt's event loop, the application model and its main window.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QQuickStyle>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/QuorvelProgram.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/defaults/ArgumentDomain.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"
#include "platform/net/DescriptorLimit.hpp"
#include "views/shell/LaunchURLs.hpp"
#include "views/shell/QuitSignals.hpp"
#include "views/shell/QuorvelApp.hpp"
#include "views/shell/SingleInstance.hpp"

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
    quorvel::QuorvelApp* running = nullptr;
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
    int status = 1;
    {
        quorvel::QuorvelProgram program(defaults, executor);
        running = &program.app();
        if (program.load()) {
            for (const auto& url : urls) program.app().openURL(url);
            program.show();
            status = QGuiApplication::exec();
        } else {
            std::fprintf(stderr, "quorvel: the main window could not be loaded\n");
        }
        running = nullptr;
    }
    // Render work the editor started (a film still, the face model being read) may still run.
    // It ends here, while the executor it reports to lives, and before the caches it uses,
    // statics first made on a worker and so destroyed ahead of the pool, are gone.
    quorvel::TaskPool::shared().cancelAll();
    return status;
}
