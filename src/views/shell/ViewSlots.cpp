/*
 * Keeps one process-wide table from slot name to component URL, which modules write with add() and
 * QML reads with source(). The display names are a separate fixed table, so a slot has a
 * placeholder text whether or not it is filled.
 */
#include "views/shell/ViewSlots.hpp"

#include <QHash>

namespace quorvel {

namespace {

// Built on first use, so add() can be called at start-up without depending on the order in which
// static objects are initialised.
QHash<QString, QUrl>& registry() {
    static QHash<QString, QUrl> table;
    return table;
}

}  // namespace

void ViewSlots::add(const QString& name, const QUrl& component) {
    if (component.isEmpty()) {
        registry().remove(name);
    } else {
        registry().insert(name, component);
    }
}

void ViewSlots::clear() { registry().clear(); }

QUrl ViewSlots::source(const QString& name) { return registry().value(name); }

QString ViewSlots::featureName(const QString& name) {
    static const QHash<QString, QString> kNames{
        {QStringLiteral("SidebarView"), QStringLiteral("The sidebar")},
        {QStringLiteral("LibraryGridView"), QStringLiteral("The library grid")},
        {QStringLiteral("EditView"), QStringLiteral("The editor")},
        {QStringLiteral("InfoPanel"), QStringLiteral("The info panel")},
        {QStringLiteral("EditPanel"), QStringLiteral("The develop panels")},
        {QStringLiteral("FloatingToolWindow"), QStringLiteral("Floating tool windows")},
        {QStringLiteral("ImportSheet"), QStringLiteral("Import")},
        {QStringLiteral("HandoffSheet"), QStringLiteral("Phone handoff")},
        {QStringLiteral("PairingSheet"), QStringLiteral("The phone link")},
        {QStringLiteral("ExportSheet"), QStringLiteral("Export")},
        {QStringLiteral("SyncSheet"), QStringLiteral("Sync and copy settings")},
        {QStringLiteral("Toast"), QStringLiteral("Status messages")},
    };
    // An unlisted slot falls back to its own name: "Toast" gives "Status messages", while "Other"
    // stays "Other" and its placeholder reads "Other: not available yet".
    return kNames.value(name, name);
}

QString ViewSlots::placeholderText(const QString& name) {
    return featureName(name) + QStringLiteral(": not available yet");
}

}  // namespace quorvel
