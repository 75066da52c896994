#pragma once
// The colour science of the film looks' cubes. Pure functions of a colour given as three
// gamma-encoded channels, as the cubes see them; safe on any thread.
namespace quorvel::LookLUT {

// How strongly a colour reads as skin, 0...1. With V = max channel, C = V - min channel,
// S = C / V and the hue h in degrees in (-180, 180] (R wins ties for the largest channel,
// then G), the weight is the product of three windows, each a rising smoothstep times one
// minus a falling one: hue -12...2 and 38...52, saturation 0.1...0.22 and 0.6...0.8, value
// 0.18...0.35 and 0.97...1.01. Greys (C <= 1e-9), black and NaN give 0. Also used by the
// adjustment cube to spare skin from positive vibrance.
double skinWeight(double r, double g, double b);

}  // namespace quorvel::LookLUT
