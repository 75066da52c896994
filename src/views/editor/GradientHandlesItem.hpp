#pragma once
// The linear gradient's guides over the photo: the dashed line from start to end (1.5 wide,
// 5 on and 4 off, butt caps) and the two handles (14 across, a 2-wide ring, a soft shadow),
// the start filled with the accent, the end with the background. Draws only; takes no input.
#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class GradientHandlesItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF start MEMBER start_ NOTIFY changed)
    Q_PROPERTY(QPointF end MEMBER end_ NOTIFY changed)
    Q_PROPERTY(QColor lineColor MEMBER lineColor_ NOTIFY changed)
    Q_PROPERTY(QColor startFill MEMBER startFill_ NOTIFY changed)
    Q_PROPERTY(QColor endFill MEMBER endFill_ NOTIFY changed)
    Q_PROPERTY(QColor ringColor MEMBER ringColor_ NOTIFY changed)

public:
    explicit GradientHandlesItem(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QPointF start_;
    QPointF end_;
    QColor lineColor_;
    QColor startFill_;
    QColor endFill_;
    QColor ringColor_;
};

}  // namespace quorvel
