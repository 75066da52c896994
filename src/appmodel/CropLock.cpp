/*
 * Turns an aspect lock into its menu text and into a long-to-short ratio. Both switches have no
 * default, so a compiler that warns about unhandled enumerators can point out a new lock that is
 * missing here.
 */
#include "appmodel/CropLock.hpp"

#include <algorithm>

namespace quorvel {

std::string_view menuTitle(CropLock lock) {
    switch (lock) {
        case CropLock::free: return "Free";
        case CropLock::original: return "Original";
        case CropLock::square: return "1 : 1";
        case CropLock::r4x5: return "4 : 5";
        case CropLock::r2x3: return "2 : 3";
        case CropLock::r16x9: return "16 : 9";
        case CropLock::r65x24: return "65 : 24";
    }
    return "";
}

std::optional<double> longToShortRatio(CropLock lock, double photoWidth, double photoHeight) {
    switch (lock) {
        case CropLock::free: return std::nullopt;
        case CropLock::original: {
            const double longSide = std::max(photoWidth, photoHeight);
            // The larger side always goes on top, so 6000 x 4000 and 4000 x 6000 both give 1.5. A
            // 0 x 0 photo gives 0 / 1 = 0 instead of dividing by zero.
            const double shortSide = std::max(std::min(photoWidth, photoHeight), 1.0);
            return longSide / shortSide;
        }
        case CropLock::square: return 1.0;
        case CropLock::r4x5: return 5.0 / 4.0;
        // The name puts the short side first, but the result is still long over short: 1.5, not
        // 0.67.
        case CropLock::r2x3: return 3.0 / 2.0;
        case CropLock::r16x9: return 16.0 / 9.0;
        case CropLock::r65x24: return 65.0 / 24.0;
    }
    return std::nullopt;
}

}  // namespace quorvel
