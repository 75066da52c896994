/*
 * Turns one cell's inputs into its finished look and works out the scroll offset that centres a
 * row. Both results depend on the arguments alone.
 */
#include "views/editor/FilmstripCellLogic.hpp"

#include <algorithm>

namespace quorvel {

FilmstripCellLogic::FilmstripCellLogic(const FilmstripCellInputs& in) {
    const bool multiSelect = in.selectionSize > 1;
    const bool rejected = in.flag == PhotoFlag::reject;
    pickBadge = in.flag == PhotoFlag::pick;
    toggle = multiSelect;
    rejectBadge = rejected && !multiSelect;
    toggleSymbol = in.selected ? "checkmark.circle.fill" : "circle";
    toggleHelp = in.selected ? "Included in selection / Sync" : "Add to selection / Sync";
    // Active outranks selected, so a cell that is both gets the active border and, below, the
    // wider stroke.
    border = in.active ? FilmstripBorder::active : in.selected ? FilmstripBorder::selected : FilmstripBorder::none;
    borderWidth = in.active ? 2 : 1.25;
    background = in.selected ? "control" : "raised";
    thumbnailOpacity = rejected ? 0.35 : 1;
    ratingDots = std::clamp(in.rating, 0, 5);
    editedMark = in.edited;
    labelStrip = in.colorLabel != ColorLabel::none;
    bottomPadding = labelStrip ? 4 : 3;
}

double filmstripCentredX(int row, int count, double viewWidth) {
    if (count <= 0 || row < 0) return -kFilmstripPadding;
    const double pitch = kFilmstripCellWidth + kFilmstripSpacing;
    const double content = count * pitch - kFilmstripSpacing;
    const double lowest = -kFilmstripPadding;
    const double highest = content + kFilmstripPadding - viewWidth;
    const double centred = row * pitch + kFilmstripCellWidth / 2 - viewWidth / 2;
    // std::clamp needs ordered bounds, hence this exit first. Row 5 of 20 in a width of 600: pitch
    // 93, content 1853, range -12 to 1265, so the centred 208 stands; row 0 gives -257 and stops
    // at -12.
    if (highest <= lowest) return lowest;
    return std::clamp(centred, lowest, highest);
}

}  // namespace quorvel
