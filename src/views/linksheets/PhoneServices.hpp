#pragma once
// What the pairing and handoff import sheets take from the program (QML singleton
// `PhoneServices`): the model and the clipboard. The program installs one on its engine,
// which also fills the root view's "PairingSheet" and "HandoffSheet" slots; tests
// install one with a clipboard that records.
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "views/linksheets/HandoffSheetLogic.hpp"
#include "views/linksheets/PairingSheetLogic.hpp"

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class AppModel;
class Clipboard;

class PhoneServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The model and the clipboard must outlive this.
    PhoneServices(AppModel& model, Clipboard& clipboard, QObject* parent = nullptr);
    // Makes this the engine's `PhoneServices` and fills both slots; before the engine loads
    // any QML. The caller keeps ownership.
    void install(QQmlEngine& engine);
    static PhoneServices* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Each sheet's logic, owned by `owner`; its dismissal calls `host.dismiss()` once control
    // is back in the event loop.
    Q_INVOKABLE quorvel::PairingSheetLogic* makeSyncLogic(QObject* host, QObject* owner);
    Q_INVOKABLE quorvel::HandoffSheetLogic* makeHandoffLogic(QObject* host, QObject* owner);

private:
    AppModel& model_;
    Clipboard& clipboard_;
};

}  // namespace quorvel
