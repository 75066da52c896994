// Entry point of the Quorvel executable: the settings (with "-key value" launch arguments),
// the main executor on Qt's event loop and the application model, launched as the window
// would launch it. The views come later; until then the program runs its model headless.
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

#include "app/ProductionEnvironment.hpp"
#include "appmodel/AppModel.hpp"
#include "appmodel/QtMainExecutor.hpp"
#include "platform/defaults/ArgumentDomain.hpp"
#include "platform/defaults/PersistedUserDefaults.hpp"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Quorvel %s\n", QUORVEL_VERSION);
            return 0;
        }
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("Quorvel");
    QCoreApplication::setApplicationVersion(QUORVEL_VERSION);

    quorvel::PersistedUserDefaults defaults(quorvel::ArgumentDomain(argc, argv));
    quorvel::QtMainExecutor executor;
    quorvel::AppModel model(quorvel::productionEnvironment(defaults, executor));
    model.launch();
    return QCoreApplication::exec();
}
