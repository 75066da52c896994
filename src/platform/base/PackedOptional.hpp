#pragma once
// An optional double (or Date, which is one) in the size of the value: absence is one NaN bit
// pattern of its own. For records with many optional measurements and dates (a photo's
// capture information), where std::optional would take twice the room in every record of a
// large library.
//
// Reads like std::optional<T>. Every value is kept, NaN and infinities included: a NaN given
// with the reserved pattern is kept as the ordinary quiet NaN, so it stays a present NaN (only
// its payload bits differ, which no reader observes).
#include <bit>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <optional>
#include <type_traits>

#include "platform/base/Date.hpp"

namespace quorvel {

// Test output of the values (GoogleTest finds PrintTo below).
void printTo(const std::optional<double>& value, std::ostream* out);
void printTo(const std::optional<Date>& value, std::ostream* out);

template <class T>
    requires std::is_same_v<T, double> || std::is_same_v<T, Date>
class PackedOptional {
    // A quiet NaN with a payload no arithmetic produces.
    static constexpr std::uint64_t kAbsentBits = 0x7FF8'0000'A85E'4701ull;

    // A value given as itself, or any number for a double.
    template <class U>
    static constexpr bool isValue =
        std::is_same_v<U, T> || (std::is_same_v<T, double> && std::is_arithmetic_v<U> && !std::is_same_v<U, bool>);

    static constexpr T absent() { return std::bit_cast<T>(kAbsentBits); }
    static constexpr T stored(T v) {
        return std::bit_cast<std::uint64_t>(v) == kAbsentBits ? T(std::numeric_limits<double>::quiet_NaN()) : v;
    }

public:
    constexpr PackedOptional() = default;
    constexpr PackedOptional(std::nullopt_t) {}
    template <class U>
        requires isValue<U>
    constexpr PackedOptional(U value) : value_(stored(T(value))) {}
    constexpr PackedOptional(const std::optional<T>& value) : value_(value ? stored(*value) : absent()) {}

    constexpr bool has_value() const { return std::bit_cast<std::uint64_t>(value_) != kAbsentBits; }
    constexpr explicit operator bool() const { return has_value(); }
    constexpr const T& operator*() const { return value_; }
    constexpr const T* operator->() const { return &value_; }
    const T& value() const {
        if (!has_value()) throw std::bad_optional_access();
        return value_;
    }
    template <class U>
    constexpr T value_or(U fallback) const {
        return has_value() ? value_ : static_cast<T>(fallback);
    }
    constexpr void reset() { value_ = absent(); }
    constexpr std::optional<T> toOptional() const { return has_value() ? std::optional<T>(value_) : std::nullopt; }
    // Where a std::optional is asked for.
    constexpr operator std::optional<T>() const { return toOptional(); }

    // As between two std::optionals: both absent, or both present and == (so a NaN equals
    // nothing and -0 equals 0).
    friend constexpr bool operator==(const PackedOptional& a, const PackedOptional& b) {
        if (!a.has_value() || !b.has_value()) return !a.has_value() && !b.has_value();
        return a.value_ == b.value_;
    }
    friend constexpr bool operator==(const PackedOptional& a, std::nullopt_t) { return !a.has_value(); }
    friend constexpr bool operator==(const PackedOptional& a, const std::optional<T>& b) {
        if (!a.has_value() || !b) return !a.has_value() && !b;
        return a.value_ == *b;
    }
    template <class U>
        requires isValue<U>
    friend constexpr bool operator==(const PackedOptional& a, U b) {
        return a.has_value() && a.value_ == T(b);
    }

    friend void PrintTo(const PackedOptional& v, std::ostream* out) { printTo(v.toOptional(), out); }

private:
    T value_ = absent();
};


}  // namespace quorvel
