#pragma once
// One filmstrip cell's look, decided from the photo's record and the selection: the pick and
// reject badges, the selection toggle (only while more than one photo is selected, where it
// takes the reject badge's corner) and its help, the border of the active or a selected cell,
// the background, the thumbnail's opacity (only the thumbnail of a rejected photo is dimmed),
// the rating dots, the edited mark and the label strip. Pure; the strip's QML binds it
// through `Filmstrip.cell(...)`.
#include <string>

#include "catalog/ColorLabel.hpp"
#include "catalog/PhotoFlag.hpp"

namespace quorvel {

struct FilmstripCellInputs {
    int selectionSize = 0;
    bool selected = false;
    bool active = false;
    PhotoFlag flag = PhotoFlag::none;
    int rating = 0;
    ColorLabel colorLabel = ColorLabel::none;
    bool edited = false;
};

enum class FilmstripBorder { none, selected, active };

struct FilmstripCellLogic {
    explicit FilmstripCellLogic(const FilmstripCellInputs& in);

    bool pickBadge = false;
    bool rejectBadge = false;
    bool toggle = false;             // the selection toggle is shown
    std::string toggleSymbol;        // "checkmark.circle.fill" (amber) or "circle"
    std::string toggleHelp;          // "Included in selection / Sync" or "Add to selection / Sync"
    FilmstripBorder border = FilmstripBorder::none;
    double borderWidth = 1.25;       // 2 for the active cell
    std::string background;          // the palette's "control" when selected, else "raised"
    double thumbnailOpacity = 1;     // 0.35 when rejected; badges, dots and border stay at 1
    int ratingDots = 0;              // 0: no capsule
    bool editedMark = false;
    bool labelStrip = false;
    double bottomPadding = 3;        // 4 over the label strip
};

// Cell geometry, in points.
inline constexpr double kFilmstripCellWidth = 86;
inline constexpr double kFilmstripCellHeight = 56;
inline constexpr double kFilmstripSpacing = 7;
inline constexpr double kFilmstripPadding = 12;
inline constexpr double kFilmstripHeight = 92;

// The content position (a ListView's contentX, whose first cell starts at 0 with the padding
// as its left margin) that centres `row` in a strip `viewWidth` wide holding `count` cells,
// kept within the strip's ends; the left end when the cells fit.
double filmstripCentredX(int row, int count, double viewWidth);

}  // namespace quorvel
