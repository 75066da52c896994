#pragma once
// The process-wide broadcast that expands or collapses every develop panel section at once.
// A sender calls post(expanded); every section listens to setAllPanelsExpanded. QML engines
// all get the one shared instance, so sections in floating tool windows hear it too.
// Main thread only.
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class PanelsBroadcast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PanelsBroadcast& shared();
    static PanelsBroadcast* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    Q_INVOKABLE void post(bool expanded) { emit setAllPanelsExpanded(expanded); }

signals:
    void setAllPanelsExpanded(bool expanded);

private:
    PanelsBroadcast() = default;
};

}  // namespace quorvel
