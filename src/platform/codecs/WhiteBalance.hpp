#pragma once
// The white-balance model of the RAW decoder: how a camera's neutral (the raw values a
// white object gives under the light) relates to a colour temperature and tint.
//
// The camera is described by A, the 3x3 matrix from CIE XYZ to raw camera values. A light
// of temperature T and tint t has chromaticity xy = chromaticity(T, -t) on (or beside) the
// Planckian locus; its XYZ (Y = 1) through A is the camera neutral, and the white-balance
// multipliers are the neutral's reciprocals. The inverse finds the locus point nearest in
// CIE 1960 uv to the neutral's chromaticity.
#include "platform/imaging/Color.hpp"

#include <array>

namespace quorvel::whitebalance {

struct TemperatureTint {
    double temperature = 6500.0;  // kelvin
    double tint = 0.0;            // positive: the light is greener than the locus
};

// The xy chromaticity of a neutral with the given temperature and tint.
std::array<double, 2> chromaticityOf(const TemperatureTint& neutral);
// Temperature (clamped to 1000...25000 K) and tint of an xy chromaticity.
TemperatureTint temperatureTintOf(const std::array<double, 2>& xy);

// Camera neutral for a light: A . XYZ(xy, Y = 1).
std::array<double, 3> cameraNeutral(const imaging::Matrix3& xyzToCamera, const TemperatureTint& light);
// The light whose camera neutral is `neutral` (any positive scale).
TemperatureTint lightOfNeutral(const imaging::Matrix3& xyzToCamera, const std::array<double, 3>& neutral);

}  // namespace quorvel::whitebalance
