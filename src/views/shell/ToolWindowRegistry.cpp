/*
 * Builds tool windows from QML on demand and keeps a guarded pointer to each by tool. A window
 * deletes itself after hiding, which nulls its pointer but leaves the map entry, so lookups and
 * the count test the pointer and open() refills the entry.
 */
#include "views/shell/ToolWindowRegistry.hpp"

#include <QQmlComponent>
#include <QQmlEngine>

namespace quorvel {

ToolWindowRegistry::ToolWindowRegistry(QQmlEngine& engine, QQuickWindow& mainWindow, QObject* parent)
    : QObject(parent), engine_(engine), mainWindow_(&mainWindow) {}

ToolWindowRegistry::~ToolWindowRegistry() {
    // Pointers to windows already destroyed are null here, and deleting null does nothing.
    for (auto& [tool, window] : windows_) delete window.data();
}

QQuickWindow* ToolWindowRegistry::open(EditTool tool) {
    auto& slot = windows_[tool];
    if (!slot) {
        QQmlComponent component(&engine_, QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Shell/ToolWindow.qml")));
        QObject* created = component.createWithInitialProperties(
            {{QStringLiteral("tool"), QString::fromUtf8(rawValue(tool).data(), static_cast<qsizetype>(rawValue(tool).size()))}});
        // Null both when the QML failed to load and when its root object is not a window; in the
        // second case the object exists and has to be deleted.
        auto* window = qobject_cast<QQuickWindow*>(created);
        if (!window) {
            qWarning("%s", qPrintable(component.errorString()));
            delete created;
            windows_.erase(tool);
            return nullptr;
        }
        window->setTransientParent(mainWindow_);
        // The window is still emitting this signal, so its deletion waits for the event loop
        // instead of happening inside the handler.
        connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
            if (!visible) window->deleteLater();
        });
        slot = window;
    }
    slot->show();
    slot->raise();
    return slot;
}

void ToolWindowRegistry::openTool(const QString& tool) {
    if (const auto parsed = editToolFromRaw(tool.toStdString())) open(*parsed);
}

void ToolWindowRegistry::close(EditTool tool) {
    if (QQuickWindow* open = window(tool)) open->close();
}

void ToolWindowRegistry::closeTool(const QString& tool) {
    if (const auto parsed = editToolFromRaw(tool.toStdString())) close(*parsed);
}

QQuickWindow* ToolWindowRegistry::window(EditTool tool) const {
    const auto found = windows_.find(tool);
    return found == windows_.end() ? nullptr : found->second.data();
}

int ToolWindowRegistry::windowCount() const {
    int count = 0;
    for (const auto& [tool, window] : windows_) count += window ? 1 : 0;
    return count;
}

}  // namespace quorvel
