#include "views/shell/QuitCheck.hpp"

#include "catalog/Catalog.hpp"

namespace quorvel {

QuitCheck::QuitCheck(AlertPresenter& presenter, std::function<void()> exit)
    : presenter_(presenter), exit_(std::move(exit)) {}

void QuitCheck::request() {
    if (alertShowing_) return;
    if (!catalog_) {
        exit_();
        return;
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
