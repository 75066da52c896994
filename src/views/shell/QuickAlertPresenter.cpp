/*
 * Shows an alert as a QML dialog over the window's content and brings the chosen button's index
 * back to a callback. present() creates the dialog and hangs an AlertRelay on it; the dialog's
 * signal reaches the relay, which has the dialog deleted, and itself with it, before it answers.
 */
#include "views/shell/QuickAlertPresenter.hpp"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace quorvel {

void AlertRelay::relay(int index) {
    // Emptied before the call, so a second signal from the same dialog finds no callback and
    // answers nothing.
    auto chosen = std::move(chosen_);
    chosen_ = nullptr;
    // Deletion is deferred because this slot runs inside the dialog's own signal, and the relay is
    // the dialog's child.
    parent()->deleteLater();
    if (chosen) chosen(index);
}

QuickAlertPresenter::QuickAlertPresenter(QQmlEngine& engine, QQuickWindow& window) : engine_(engine), window_(&window) {}

void QuickAlertPresenter::present(const AlertRequest& request, std::function<void(int)> chosen) {
    QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Style/AlertDialog.qml")));
    QStringList buttons;
    for (const auto& button : request.buttons) buttons << QString::fromStdString(button);
    QObject* alert = window_ ? component.createWithInitialProperties({
                                   {QStringLiteral("parent"), QVariant::fromValue(window_->contentItem())},
                                   {QStringLiteral("message"), QString::fromStdString(request.message)},
                                   {QStringLiteral("informative"), QString::fromStdString(request.informative)},
                                   {QStringLiteral("buttons"), buttons},
                               })
                             : nullptr;
    if (!alert) {
        // No window to show it on: answer with the default button, which keeps the program open.
        if (window_) qWarning("%s", qPrintable(component.errorString()));
        chosen(0);
        return;
    }
    alert->setObjectName(QStringLiteral("alert"));
    auto* relay = new AlertRelay(std::move(chosen), alert);
    // Connected by name, since the signal is declared in QML and has no C++ member to point to.
    QObject::connect(alert, SIGNAL(chosen(int)), relay, SLOT(relay(int)));
    QMetaObject::invokeMethod(alert, "open");
}

}  // namespace quorvel
