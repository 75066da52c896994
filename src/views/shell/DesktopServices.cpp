/*
 * Gives QML and the menu commands one object for showing files and copying the Film Card link.
 * install() stores it as a property of the engine, and of() and create() read it back from there,
 * so install() must come first or both return null.
 */
#include "views/shell/DesktopServices.hpp"

#include <QDateTime>
#include <QFile>
#include <QQmlEngine>

#include <filesystem>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "catalog/Catalog.hpp"
#include "views/controls/Commands.hpp"
#include "views/shell/Clipboard.hpp"
#include "views/shell/FileRevealer.hpp"

namespace quorvel {

namespace {
constexpr const char* kServicesProperty = "quorvelDesktopServices";
}

DesktopServices::DesktopServices(AppModel& model, FileRevealer& revealer, Clipboard& clipboard, QObject* parent)
    : QObject(parent), model_(model), revealer_(revealer), clipboard_(clipboard) {}

void DesktopServices::install(QQmlEngine& engine) {
    // Stored as a QObject pointer because of() reads that type back. The engine does not own it,
    // so the object must outlive its use through the engine.
    engine.setProperty(kServicesProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

DesktopServices* DesktopServices::of(QQmlEngine* engine) {
    if (!engine) return nullptr;
    return qobject_cast<DesktopServices*>(engine->property(kServicesProperty).value<QObject*>());
}

DesktopServices* DesktopServices::create(QQmlEngine* engine, QJSEngine*) {
    auto* services = of(engine);
    // Keeps the script engine from deleting an object that C++ owns.
    if (services) QJSEngine::setObjectOwnership(services, QJSEngine::CppOwnership);
    return services;
}

void DesktopServices::revealPhotos(const QStringList& ids) {
    std::vector<std::filesystem::path> paths;
    for (const QString& text : ids) {
        const auto id = Uuid::parse(text.toStdString());
        // Malformed ids and ids not in the catalog are skipped, and the rest are still revealed.
        if (!id) continue;
        if (const auto photo = model_.catalog().photo(*id)) paths.emplace_back(photo->path);
    }
    revealer_.reveal(paths);
}

void DesktopServices::revealFiles(const QStringList& paths) {
    std::vector<std::filesystem::path> files;
    for (const QString& path : paths) files.emplace_back(QFile::encodeName(path).toStdString());
    revealer_.reveal(files);
}

void DesktopServices::copyFilmCardLink() { quorvel::copyFilmCardLink(model_, clipboard_); }

QString DesktopServices::snapshotName() const { return quorvel::snapshotName(QDateTime::currentDateTime()); }

}  // namespace quorvel
