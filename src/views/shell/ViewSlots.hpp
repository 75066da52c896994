#pragma once
// The named places where the shell hosts other view modules' content without importing them.
// Each module fills its slots at start-up (ViewSlots::add); QML asks for a slot's component
// URL and shows a plain "not available yet" pane for an empty one.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class ViewSlots : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Fills (or refills) a slot for the whole process; an empty URL empties it.
    static void add(const QString& name, const QUrl& component);
    static void clear();
    static ViewSlots* create(QQmlEngine*, QJSEngine*) { return new ViewSlots; }

    // The slot's component, empty when nothing fills it.
    Q_INVOKABLE static QUrl source(const QString& name);
    // The user-facing feature of a slot, for its placeholder.
    Q_INVOKABLE static QString featureName(const QString& name);
    Q_INVOKABLE static QString placeholderText(const QString& name);
};

}  // namespace quorvel
