#pragma once
// The heal overlay's drawing: the stored spots' outlines, the stroke's marks and the brush
// ring, painted from the overlay's logic in one item the size of the image rectangle. Lets the
// pointer through. Main thread only.
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class HealOverlayLogic;

class HealMarksItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* logic READ logicObject WRITE setLogicObject NOTIFY logicChanged)

public:
    explicit HealMarksItem(QQuickItem* parent = nullptr);

    QObject* logicObject() const;
    void setLogicObject(QObject* logic);
    void paint(QPainter* painter) override;

signals:
    void logicChanged();

private:
    QPointer<HealOverlayLogic> logic_;
    QList<QMetaObject::Connection> connections_;
};

}  // namespace quorvel
