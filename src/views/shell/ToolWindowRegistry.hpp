#pragma once
// The floating tool windows: at most one per develop tool, a Qt::Tool window transient for the
// main window, hosting the tool's panel in its `FloatingToolWindow` slot. Opening a tool that
// has a window raises that window. A window that hides, by close() or by the window manager,
// is destroyed, so the next opening builds the tool's panel afresh.
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <map>

#include "appmodel/EditTool.hpp"

class QQmlEngine;

namespace quorvel {

class ToolWindowRegistry : public QObject {
    Q_OBJECT
public:
    ToolWindowRegistry(QQmlEngine& engine, QQuickWindow& mainWindow, QObject* parent = nullptr);
    ~ToolWindowRegistry() override;

    // The tool's window, created on first use and shown; null when it cannot be loaded.
    QQuickWindow* open(EditTool tool);
    // Takes the tool's raw value ("light"); unknown text does nothing.
    Q_INVOKABLE void openTool(const QString& tool);
    // Closes the tool's window, if it has one.
    void close(EditTool tool);
    Q_INVOKABLE void closeTool(const QString& tool);
    QQuickWindow* window(EditTool tool) const;
    int windowCount() const;

private:
    QQmlEngine& engine_;
    QPointer<QQuickWindow> mainWindow_;
    std::map<EditTool, QPointer<QQuickWindow>> windows_;
};

}  // namespace quorvel
