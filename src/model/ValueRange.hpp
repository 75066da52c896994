#pragma once
// A closed range of numbers that decoding keeps a field's value in.

namespace quorvel {

struct ValueRange {
    double min = 0;
    double max = 0;

    constexpr double clamp(double v) const { return v < min ? min : (v > max ? max : v); }
    bool operator==(const ValueRange&) const = default;
};

}  // namespace quorvel
