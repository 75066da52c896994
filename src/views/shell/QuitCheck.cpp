#include "views/shell/QuitCheck.hpp"

#include <QEventLoop>
#include <QTimer>

#include "catalog/Catalog.hpp"
#include "import/ImportSession.hpp"

namespace quorvel {

QuitCheck::QuitCheck(AlertPresenter& presenter, std::function<void()> exit)
    : presenter_(presenter), exit_(std::move(exit)) {}

void QuitCheck::request() {
    if (alertShowing_ || waitingForImports_) return;
    if (!catalog_) {
        exit_();
        return;
    }
    if (ImportSession::stopRunningImports()) {
        // A copy in progress finishes and gets its photo before the library is written, so
        // quitting mid-import leaves no copy the library does not know; bounded, as a stuck
        // card must not keep the program from ending.
        waitingForImports_ = true;
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&loop] {
            if (!ImportSession::importsRunning()) loop.quit();
        });
        poll.start(20);
        QTimer::singleShot(kImportStopWait, &loop, &QEventLoop::quit);
        loop.exec();
        waitingForImports_ = false;
    }
    if (catalog_->flush()) {
        catalog_->closeStore();
        exit_();
        return;
    }
    alertShowing_ = true;
    presenter_.present({kFailureMessage, catalog_->errorMessage().value_or(kFallbackText), {kKeepOpen, kQuitWithoutSaving}},
                       [this](int chosen) {
                           alertShowing_ = false;
                           // The database stays open either way: closing it could write.
                           if (chosen == 1) exit_();
                       });
}

}  // namespace quorvel
