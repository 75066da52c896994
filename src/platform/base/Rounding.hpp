#pragma once
// "Round to nearest" throughout Quorvel means halves away from zero (never banker's
// rounding, never printf's "%.0f").
#include <cmath>
#include <cstdint>

namespace quorvel {

inline double roundHalfAwayFromZero(double v) { return std::round(v); }

// Rounds to `digits` decimal places, halves away from zero.
inline double roundToPlaces(double v, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(v * scale) / scale;
}

// Rounded to the nearest integer; the caller guarantees the value fits.
inline std::int64_t roundToInt64(double v) { return static_cast<std::int64_t>(std::llround(v)); }

}  // namespace quorvel
