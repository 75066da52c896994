#pragma once
// Hash helpers shared by the develop records. Doubles hash so that -0 and 0 agree,
// matching the records' exact equality.
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/base/OutOfLine.hpp"

namespace quorvel {

inline void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}

inline std::size_t hashDouble(double v) { return std::hash<double>{}(v == 0.0 ? 0.0 : v); }

inline void hashCombineDouble(std::size_t& seed, double v) { hashCombine(seed, hashDouble(v)); }

inline void hashCombineDoubles(std::size_t& seed, const std::vector<double>& values) {
    hashCombine(seed, values.size());
    for (double v : values) hashCombineDouble(seed, v);
}

template <class T>
void hashCombineOptional(std::size_t& seed, const std::optional<T>& value) {
    hashCombine(seed, value.has_value() ? 1u : 0u);
    if (value) hashCombine(seed, std::hash<T>{}(*value));
}

// The same for a value kept out of line: equal to the hash of the std::optional it reads as.
template <class T>
void hashCombineOptional(std::size_t& seed, const OutOfLine<T>& value) {
    hashCombine(seed, value.has_value() ? 1u : 0u);
    if (value) hashCombine(seed, std::hash<T>{}(*value));
}

}  // namespace quorvel
