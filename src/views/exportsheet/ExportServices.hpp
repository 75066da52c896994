#pragma once
// What the export sheet takes from the program (QML singleton `ExportServices`): the model,
// the export rendering of the program's render service, the file panels and the revealer.
// The program installs one on its engine, which also fills the root view's "ExportSheet"
// slot; tests install one with a revealer that records.
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include "export/ExportRendering.hpp"
#include "views/exportsheet/ExportSheetLogic.hpp"

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class AppModel;
class FileRevealer;

class ExportServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // `rendering` is asked for each new sheet. The model and the revealer must outlive this.
    ExportServices(AppModel& model, std::function<ExportRendering()> rendering, FileRevealer& revealer,
                   QObject* parent = nullptr);
    // Makes this the engine's `ExportServices` and fills the "ExportSheet" slot; before the
    // engine loads any QML. The caller keeps ownership.
    void install(QQmlEngine& engine);
    static ExportServices* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The logic of one sheet for these ids (unparsable ones dropped), owned by `owner`; its
    // dismissal calls `host.dismiss()` once control is back in the event loop, so the sheet
    // never goes away under the call that closes it.
    Q_INVOKABLE quorvel::ExportSheetLogic* makeLogic(const QStringList& ids, QObject* host, QObject* owner);

private:
    AppModel& model_;
    std::function<ExportRendering()> rendering_;
    FileRevealer& revealer_;
};

}  // namespace quorvel
