#pragma once
// `FloatingTool.active`: whether a develop section is shown in a floating tool window. The tool
// window sets it to true on its content; every item below reads the value of its nearest
// ancestor (itself included) that sets it, or false when none does. Main thread only.
//
//   Item { FloatingTool.active: true
//          Item { Text { text: FloatingTool.active ? "floating" : "docked" } } }
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quorvel {

class FloatingToolAttached : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool active READ active WRITE setActive RESET unsetActive NOTIFY activeChanged)

public:
    explicit FloatingToolAttached(QObject* owner);
    bool active() const;
    void setActive(bool active);
    void unsetActive();

signals:
    void activeChanged();

private:
    // Tells this object and every attached object below its owner to re-read.
    void announce();
    std::optional<bool> own_;
};

class FloatingTool : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FloatingTool is an attached property")
    QML_ATTACHED(FloatingToolAttached)

public:
    static FloatingToolAttached* qmlAttachedProperties(QObject* owner);
};

}  // namespace quorvel
