#pragma once
// The rating dots' decisions for QML (`InteractiveStarDots`, shared by the grid cell, the loupe
// and the survey tile): the rating a dot sets and its accessibility name.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class StarDots : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit StarDots(QObject* parent = nullptr) : QObject(parent) {}

    // Clicking the current rating's dot clears it; any other dot sets its number.
    Q_INVOKABLE int newRating(int rating, int dot) const;
    // "Rate 1 star", "Rate 2 stars", ...
    Q_INVOKABLE QString accessibleName(int dot) const;
};

}  // namespace quorvel
