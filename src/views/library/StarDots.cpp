/*
 * Hands both questions on to free functions and keeps no state of its own.
 */
#include "views/library/StarDots.hpp"

#include "views/library/GridCellLogic.hpp"

namespace quorvel {

int StarDots::newRating(int rating, int dot) const { return dotRating(rating, dot); }

QString StarDots::accessibleName(int dot) const { return QString::fromStdString(dotAccessibilityName(dot)); }

}  // namespace quorvel
