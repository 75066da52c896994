#pragma once
// The pointer area of a crop corner grip: its stroked L-shaped mark only, as the grip item's
// `containmentMask` (points in the grip's 20 x 20 box; the mark's arms reach beyond it).
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class CropCornerMask : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A CropOverlayLogic::Handle corner; any other handle contains nothing.
    Q_PROPERTY(int handle READ handle WRITE setHandle NOTIFY handleChanged)

public:
    using QObject::QObject;
    int handle() const { return handle_; }
    void setHandle(int handle);
    Q_INVOKABLE bool contains(const QPointF& point) const;

signals:
    void handleChanged();

private:
    int handle_ = -1;
};

}  // namespace quorvel
