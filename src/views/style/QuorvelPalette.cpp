/*
 * Turns 8-bit colour triples into opaque QColors, found by name from C++ or by position from the
 * QML singleton. Both ways read the same table, while label colours come from a separate switch.
 * The singleton's getters pass fixed indices, so the order of the rows is part of the contract.
 */
#include "views/style/QuorvelPalette.hpp"

namespace quorvel {
namespace {

QColor fromBytes(int red, int green, int blue) {
    // Exact component / 255 in double precision, so the colours match their 8-bit values.
    return QColor::fromRgbF(static_cast<float>(red / 255.0), static_cast<float>(green / 255.0),
                            static_cast<float>(blue / 255.0), 1.0f);
}

}  // namespace

// Append new rows at the end: inserting one earlier shifts the getters, for example at(9), which
// has to stay amber (212, 129, 63). The array size here and in the header must grow with the
// table.
const std::array<PaletteEntry, 16>& QuorvelPalette::table() {
    static const std::array<PaletteEntry, 16> entries{{
        {"background", 15, 14, 12},
        {"well", 11, 10, 9},
        {"black", 7, 7, 6},
        {"panel", 21, 20, 18},
        {"raised", 26, 25, 22},
        {"control", 35, 34, 32},
        {"hairline", 44, 42, 38},
        {"paper", 235, 230, 219},
        {"muted", 142, 135, 123},
        {"amber", 212, 129, 63},
        {"paperBright", 242, 237, 227},
        {"umber", 42, 38, 34},
        {"cream", 239, 232, 216},
        {"blue", 59, 130, 246},
        {"red", 239, 68, 68},
        {"brick", 201, 82, 71},
    }};
    return entries;
}

QColor QuorvelPalette::color(std::string_view name) {
    for (const auto& entry : table()) {
        if (entry.name == name) return fromBytes(entry.red, entry.green, entry.blue);
    }
    // A misspelt name shows up as pure black, which differs from the "black" entry (7, 7, 6).
    return fromBytes(0, 0, 0);
}

QColor QuorvelPalette::labelColor(ColorLabel label) {
    switch (label) {
        case ColorLabel::none: return QColor(Qt::transparent);
        case ColorLabel::red: return fromBytes(214, 90, 82);
        case ColorLabel::yellow: return fromBytes(217, 167, 74);
        case ColorLabel::green: return fromBytes(95, 163, 111);
        case ColorLabel::blue: return fromBytes(91, 143, 217);
        case ColorLabel::purple: return fromBytes(158, 117, 207);
    }
    // Reached only by a value that matches no case. With no default in the switch, compilers can
    // warn when a new label is not handled.
    return QColor(Qt::transparent);
}

// The index is not checked, so callers must pass 0 to 15, as the header's getters do.
QColor PaletteSingleton::at(std::size_t index) {
    const auto& entry = QuorvelPalette::table()[index];
    return fromBytes(entry.red, entry.green, entry.blue);
}

QColor PaletteSingleton::labelColor(int label) const {
    // QML can pass any integer, so the range is tested before the cast. The test takes purple as
    // the highest label; a label added after it would come out transparent until this bound is
    // moved.
    if (label < 0 || label > static_cast<int>(ColorLabel::purple)) return QColor(Qt::transparent);
    return QuorvelPalette::labelColor(static_cast<ColorLabel>(label));
}

}  // namespace quorvel
