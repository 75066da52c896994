#pragma once
// The tone-curve editor's square canvas, painted from its ToneCurveLogic: ground, grid,
// reference diagonal, the other modified channels' curves, the selected curve, its five
// handles and the border. Takes no input itself; the editor's pointer area drives the logic.
#include <QPainterPath>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "views/controls/ToneCurveLogic.hpp"

namespace quorvel {

class ToneCurveCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(quorvel::ToneCurveLogic* logic READ logic WRITE setLogic NOTIFY logicChanged)

public:
    explicit ToneCurveCanvas(QQuickItem* parent = nullptr);

    ToneCurveLogic* logic() const { return logic_; }
    void setLogic(ToneCurveLogic* logic);

    // A curve's path on a canvas of `size`: 65 samples joined by straight lines, the first at
    // the left edge and the last at the right.
    static QPainterPath curvePath(const std::vector<double>& heights, QSizeF size);

    void paint(QPainter* painter) override;

signals:
    void logicChanged();

private:
    QPointer<ToneCurveLogic> logic_;
};

}  // namespace quorvel
