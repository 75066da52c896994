/*
 * Turns the model's change signal into a timed toast. messageChanged() compares the model's
 * message with key_, restarts the wait for a new text, and lets the expired wait clear the message
 * in the model, which hides the toast once the model signals that change.
 */
#include "views/shell/ToastController.hpp"

#include "appmodel/AppModel.hpp"

namespace quorvel {

ToastController::ToastController(QObject* parent) : QObject(parent) {}

ToastController::~ToastController() { wait_.cancel(); }

QObject* ToastController::model() const { return model_; }

void ToastController::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    disconnect(connection_);
    wait_.cancel();
    key_.reset();
    model_ = appModel;
    if (appModel) connection_ = connect(appModel, &AppModel::changed, this, &ToastController::messageChanged);
    emit modelChanged();
    messageChanged();
}

void ToastController::messageChanged() {
    const std::optional<std::string> message = model_ ? model_->message() : std::nullopt;
    if (message == key_) return;
    const bool wasShown = shown();
    wait_.cancel();
    key_ = message;
    if (message) {
        text_ = QString::fromStdString(*message);
        emit textChanged();
        QPointer<ToastController> self(this);
        wait_ = model_->executor().postAfter(kShowSeconds, [self] {
            if (!self || !self->model_) return;
            self->model_->setMessage(std::nullopt);
        });
    }
    // One text replacing another leaves the toast shown, so this goes out just when it appears or
    // leaves; text_ is already set by then.
    if (wasShown != shown()) emit shownChanged();
}

}  // namespace quorvel
