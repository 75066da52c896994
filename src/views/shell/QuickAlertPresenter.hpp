#pragma once
// Alerts as the kit's AlertDialog over a window's content.
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include "views/shell/AlertPresenter.hpp"

class QQmlEngine;

namespace quorvel {

// Carries one alert's answer from QML to its callback; lives as the dialog's child.
class AlertRelay : public QObject {
    Q_OBJECT
public:
    AlertRelay(std::function<void(int)> chosen, QObject* parent) : QObject(parent), chosen_(std::move(chosen)) {}
public slots:
    void relay(int index);

private:
    std::function<void(int)> chosen_;
};

class QuickAlertPresenter : public AlertPresenter {
public:
    QuickAlertPresenter(QQmlEngine& engine, QQuickWindow& window);
    void present(const AlertRequest& request, std::function<void(int chosen)> chosen) override;

private:
    QQmlEngine& engine_;
    QPointer<QQuickWindow> window_;
};

}  // namespace quorvel
