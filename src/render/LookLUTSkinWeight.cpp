// LookLUT: the skin-tone weight.
#include "render/LookLUT.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::LookLUT {
namespace {

// t^2 (3 - 2t) with t clamped to 0...1 first; NaN counts as 0.
double smoothstepUnit(double t) {
    if (!(t > 0)) return 0;
    t = std::min(t, 1.0);
    return t * t * (3 - 2 * t);
}

// Rises over a...b, falls over c...d.
double window(double x, double a, double b, double c, double d) {
    return smoothstepUnit((x - a) / (b - a)) * (1 - smoothstepUnit((x - c) / (d - c)));
}

}  // namespace

double skinWeight(double r, double g, double b) {
    const double v = std::max({r, g, b});
    const double c = v - std::min({r, g, b});
    if (!(v > 0) || !(c > 1e-9)) return 0;
    double hue;
    if (r >= g && r >= b)
        hue = 60 * std::fmod((g - b) / c, 6.0);
    else if (g >= b)
        hue = 60 * ((b - r) / c + 2);
    else
        hue = 60 * ((r - g) / c + 4);
    if (hue > 180) hue -= 360;
    const double s = c / v;
    return window(hue, -12, 2, 38, 52) * window(s, 0.1, 0.22, 0.6, 0.8) * window(v, 0.18, 0.35, 0.97, 1.01);
}

}  // namespace quorvel::LookLUT
