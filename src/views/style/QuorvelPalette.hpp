#pragma once
// The fixed colours of every window: one table, read by C++ and by the QML singleton `QuorvelPalette`.
#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <string_view>

#include "catalog/ColorLabel.hpp"

namespace quorvel {

struct PaletteEntry {
    std::string_view name;
    int red = 0;
    int green = 0;
    int blue = 0;
};

namespace QuorvelPalette {

// The sixteen colours in a fixed order (background first, brick last), 8-bit sRGB, opaque.
const std::array<PaletteEntry, 16>& table();
// The named colour; black for a name the table lacks.
QColor color(std::string_view name);
// A colour label's own colour (not the palette's red or blue); none is fully transparent.
QColor labelColor(ColorLabel label);

}  // namespace QuorvelPalette

// The palette as QML reads it: `QuorvelPalette.amber`, `QuorvelPalette.labelColor(n)`.
class PaletteSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(QuorvelPalette)
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor well READ well CONSTANT)
    Q_PROPERTY(QColor black READ black CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor control READ control CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor paper READ paper CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor paperBright READ paperBright CONSTANT)
    Q_PROPERTY(QColor umber READ umber CONSTANT)
    Q_PROPERTY(QColor cream READ cream CONSTANT)
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor brick READ brick CONSTANT)

public:
    using QObject::QObject;
    QColor background() const { return at(0); }
    QColor well() const { return at(1); }
    QColor black() const { return at(2); }
    QColor panel() const { return at(3); }
    QColor raised() const { return at(4); }
    QColor control() const { return at(5); }
    QColor hairline() const { return at(6); }
    QColor paper() const { return at(7); }
    QColor muted() const { return at(8); }
    QColor amber() const { return at(9); }
    QColor paperBright() const { return at(10); }
    QColor umber() const { return at(11); }
    QColor cream() const { return at(12); }
    QColor blue() const { return at(13); }
    QColor red() const { return at(14); }
    QColor brick() const { return at(15); }
    // `label` is a ColorLabel's index (0 none .. 5 purple); out of range gives none.
    Q_INVOKABLE QColor labelColor(int label) const;

private:
    static QColor at(std::size_t index);
};

}  // namespace quorvel
