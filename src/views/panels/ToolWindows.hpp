#pragma once
// The panels' hold on the floating tool windows and on the section views: `ToolWindows.open`
// pops a tool out and `ToolWindows.close` docks it, through the window registry the program
// gives the engine (installToolWindows: any object with openTool(QString) and
// closeTool(QString) invokables); without one both do nothing. `sectionSource` names the QML
// section view of each tool. One per QML engine; main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

#include "appmodel/EditTool.hpp"

class QQmlEngine;
class QJSEngine;

namespace quorvel {

// Fills the shell's `EditPanel`, `FloatingToolWindow` and `SyncSheet` slots for the whole
// process.
void installPanels();
// Gives the sections of `engine` the window registry that opens and closes tool windows.
void installToolWindows(QQmlEngine& engine, QObject* registry);

class ToolWindows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // The registry is looked up in the engine at each call, so it may be installed later.
    explicit ToolWindows(QQmlEngine* engine, QObject* parent = nullptr);
    static ToolWindows* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The section view of a tool; tools whose section is not built yet share a plain frame.
    static QUrl sectionSource(EditTool tool);
    Q_INVOKABLE QUrl sectionSource(const QString& tool) const;

    Q_INVOKABLE void open(const QString& tool);
    Q_INVOKABLE void close(const QString& tool);

private:
    QObject* registry() const;
    QPointer<QQmlEngine> engine_;
};

}  // namespace quorvel
