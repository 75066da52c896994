/*
 * Hands the program's model, rendering and revealer to export sheets made in QML. install() stores
 * this object as a property of the engine, and create() reads it back when QML asks for the
 * singleton, so install() has to run first. makeLogic() then builds one ExportSheetLogic per sheet
 * from those references.
 */
#include "views/exportsheet/ExportServices.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <utility>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "views/shell/ViewSlots.hpp"

namespace quorvel {

namespace {
constexpr const char* kServicesProperty = "quorvelExportServices";
}

ExportServices::ExportServices(AppModel& model, std::function<ExportRendering()> rendering, FileRevealer& revealer,
                               QObject* parent)
    : QObject(parent), model_(model), rendering_(std::move(rendering)), revealer_(revealer) {}

void ExportServices::install(QQmlEngine& engine) {
    engine.setProperty(kServicesProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    ViewSlots::add(QStringLiteral("ExportSheet"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ExportSheet/ExportSheet.qml")));
}

ExportServices* ExportServices::create(QQmlEngine* engine, QJSEngine*) {
    auto* services = qobject_cast<ExportServices*>(engine->property(kServicesProperty).value<QObject*>());
    // Without this the QML engine would take ownership of the singleton and delete it, though the
    // caller of install() owns it.
    if (services) QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    return services;
}

ExportSheetLogic* ExportServices::makeLogic(const QStringList& ids, QObject* host, QObject* owner) {
    std::vector<Uuid> parsed;
    for (const QString& text : ids) {
        if (auto id = Uuid::parse(text.toStdString())) parsed.push_back(*id);
    }
    // The host is held weakly because it can be destroyed before the sheet is dismissed; the
    // dismissal then does nothing.
    auto dismiss = [host = QPointer<QObject>(host)] {
        if (host) QMetaObject::invokeMethod(host, "dismiss", Qt::QueuedConnection);
    };
    auto* logic = new ExportSheetLogic(std::move(parsed), model_, rendering_ ? rendering_() : ExportRendering{},
                                       *model_.environment().filePanels, revealer_, std::move(dismiss), owner);
    QJSEngine::setObjectOwnership(logic, QJSEngine::CppOwnership);
    return logic;
}

}  // namespace quorvel
