/*
 * Connects the two sheets to the program's model and clipboard. install() leaves this object on
 * the engine as a property and registers the sheets' QML; create() fetches it back when QML first
 * needs the singleton, so install() must come first. Each sheet then asks for its own logic
 * object.
 */
#include "views/linksheets/PhoneServices.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <functional>

#include "appmodel/AppModel.hpp"
#include "views/shell/ViewSlots.hpp"

namespace quorvel {

namespace {

constexpr const char* kServicesProperty = "quorvelPhoneServices";

// The QPointer turns the call into nothing once the host is gone. Queuing lets the method that
// asked for dismissal return before the sheet, and perhaps the logic with it, is torn down.
std::function<void()> dismissalOf(QObject* host) {
    return [host = QPointer<QObject>(host)] {
        if (host) QMetaObject::invokeMethod(host, "dismiss", Qt::QueuedConnection);
    };
}

}  // namespace

PhoneServices::PhoneServices(AppModel& model, Clipboard& clipboard, QObject* parent)
    : QObject(parent), model_(model), clipboard_(clipboard) {}

void PhoneServices::install(QQmlEngine& engine) {
    engine.setProperty(kServicesProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    ViewSlots::add(QStringLiteral("PairingSheet"),
                   QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/LinkSheets/PairingSheet.qml")));
    ViewSlots::add(QStringLiteral("HandoffSheet"),
                   QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/LinkSheets/HandoffSheet.qml")));
}

// Returns null when nothing was installed. C++ ownership keeps the engine from deleting an object
// that belongs to the caller of install().
PhoneServices* PhoneServices::create(QQmlEngine* engine, QJSEngine*) {
    auto* services = qobject_cast<PhoneServices*>(engine->property(kServicesProperty).value<QObject*>());
    if (services) QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    return services;
}

PairingSheetLogic* PhoneServices::makeSyncLogic(QObject* host, QObject* owner) {
    auto* logic = new PairingSheetLogic(*model_.iPhoneSyncState(), clipboard_, dismissalOf(host), owner);
    // The parent `owner` deletes the logic; without this mark the JavaScript collector might claim
    // it too.
    QJSEngine::setObjectOwnership(logic, QJSEngine::CppOwnership);
    return logic;
}

HandoffSheetLogic* PhoneServices::makeHandoffLogic(QObject* host, QObject* owner) {
    auto* logic = new HandoffSheetLogic(model_, dismissalOf(host), owner);
    QJSEngine::setObjectOwnership(logic, QJSEngine::CppOwnership);
    return logic;
}

}  // namespace quorvel
