#pragma once
// How many sheets, alerts and menus are open in each window. The kit's Sheet, AlertDialog and
// QuorvelMenu each hold an `OpenCounter`, so the single-key shortcuts can stand aside while
// one is open in the key window. A counter dying open, or moving to another window while
// open, keeps the counts balanced.
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

namespace OpenPopups {
// The sheets, alerts and menus open in `window` now.
int count(const QWindow* window);
}  // namespace OpenPopups

class OpenCounter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ isOpen WRITE setOpen NOTIFY openChanged)
    // Any item of the popup's window (the popup's parent); the count goes to its window.
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)

public:
    using QObject::QObject;
    ~OpenCounter() override;
    bool isOpen() const { return open_; }
    void setOpen(bool open);
    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);

signals:
    void openChanged();
    void itemChanged();

private:
    void recount();

    bool open_ = false;
    QPointer<QQuickItem> item_;
    QMetaObject::Connection windowConnection_;
    // The window this counter is counted in now, if any.
    const QWindow* counted_ = nullptr;
};

}  // namespace quorvel
