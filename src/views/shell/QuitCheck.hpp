#pragma once
// The quit check: every quit (Ctrl+Q, closing the main window, the system) passes through
// request(). With no catalog (the window never appeared) the program exits at once; else a
// running import is stopped and waited for (its copies in progress get their photos), and the
// library is written synchronously and closed before exiting. A write that fails asks the
// user: "Keep Quorvel Open" (the next quit asks again) or "Quit Without Saving" (writes
// nothing more and exits). A quit asked while that alert shows opens no second one.
#include <chrono>
#include <functional>
#include <string>

#include "views/shell/AlertPresenter.hpp"

namespace quorvel {

class Catalog;

class QuitCheck {
public:
    static constexpr const char* kFailureMessage = "Unable to save the library";
    static constexpr const char* kFallbackText = "Your changes could not be saved.";
    static constexpr const char* kKeepOpen = "Keep Quorvel Open";
    static constexpr const char* kQuitWithoutSaving = "Quit Without Saving";
    // The longest a quit waits for running imports to finish their copies in progress.
    static constexpr std::chrono::milliseconds kImportStopWait{10000};

    // `exit` ends the program (QCoreApplication::exit in production).
    QuitCheck(AlertPresenter& presenter, std::function<void()> exit);

    // The model's catalog, handed over when the main window appears; the model owns it.
    void setCatalog(Catalog* catalog) { catalog_ = catalog; }
    void request();
    bool alertShowing() const { return alertShowing_; }

private:
    AlertPresenter& presenter_;
    std::function<void()> exit_;
    Catalog* catalog_ = nullptr;
    bool alertShowing_ = false;
    bool waitingForImports_ = false;
};

}  // namespace quorvel
