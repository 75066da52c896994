#pragma once
// The filmstrip's perforations: one drawn layer over the whole strip, two rows of small
// rounded holes in the bands above and below the cells. Takes no pointer events and is hidden
// from accessibility. Nothing is drawn on a strip 8 points wide or less.
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quorvel {

class FilmstripPerforations : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int holeCount READ holeCount NOTIFY holesChanged)

public:
    explicit FilmstripPerforations(QQuickItem* parent = nullptr);

    // For x = 8, 26, 44, ... below the width: a 10 x 6 hole at (x, 5) and one at (x, height - 11).
    static std::vector<QRectF> holes(double width, double height);
    int holeCount() const { return static_cast<int>(holes(width(), height()).size()); }

    void paint(QPainter* painter) override;

signals:
    void holesChanged();
};

}  // namespace quorvel
