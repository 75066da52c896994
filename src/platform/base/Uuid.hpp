#pragma once
// 128-bit identifiers of photos, collections, presets, masks and snapshots. Written as
// upper-case hyphenated text; read in any case.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // A random (version 4) identifier from the kernel's CSPRNG.
    static Uuid random();
    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" in any case; anything else gives nothing.
    static std::optional<Uuid> parse(std::string_view text);
    // Upper-case hyphenated.
    std::string text() const;
    // Lower-case hyphenated, for the few places that fix that case.
    std::string lowercaseText() const;

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::Uuid> {
    std::size_t operator()(const quorvel::Uuid& u) const noexcept {
        std::uint64_t a = 0, b = 0;
        for (int i = 0; i < 8; ++i) a = (a << 8) | u.bytes[i];
        for (int i = 8; i < 16; ++i) b = (b << 8) | u.bytes[i];
        return static_cast<std::size_t>(a ^ (b * 0x9E3779B97F4A7C15ull));
    }
};
