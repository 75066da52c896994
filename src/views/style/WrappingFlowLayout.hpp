#pragma once
// The wrapping row of chips as a QML item: lays its visible children out with flowPlace at
// their implicit sizes, and reports flowMeasure's size as its implicit size.
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class WrappingFlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal horizontalSpacing READ horizontalSpacing WRITE setHorizontalSpacing NOTIFY spacingChanged)
    Q_PROPERTY(qreal verticalSpacing READ verticalSpacing WRITE setVerticalSpacing NOTIFY spacingChanged)

public:
    explicit WrappingFlowLayout(QQuickItem* parent = nullptr);
    qreal horizontalSpacing() const { return horizontalSpacing_; }
    void setHorizontalSpacing(qreal spacing);
    qreal verticalSpacing() const { return verticalSpacing_; }
    void setVerticalSpacing(qreal spacing);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    qreal horizontalSpacing_ = 6;
    qreal verticalSpacing_ = 6;
};

}  // namespace quorvel
