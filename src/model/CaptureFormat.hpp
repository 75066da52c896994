#pragma once
// Kind of original a photo has; stored by case name.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace quorvel {

enum class CaptureFormat { processed, bayerRAW, proRAW };

namespace detail {
inline constexpr std::array<std::pair<CaptureFormat, std::string_view>, 3> kCaptureFormatRaw{{
    {CaptureFormat::processed, "processed"},
    {CaptureFormat::bayerRAW, "bayerRAW"},
    {CaptureFormat::proRAW, "proRAW"},
}};
inline constexpr std::array<CaptureFormat, 3> kAllCaptureFormats{CaptureFormat::processed, CaptureFormat::bayerRAW, CaptureFormat::proRAW};
}  // namespace detail

constexpr std::string_view rawValue(CaptureFormat v) {
    for (const auto& [c, raw] : detail::kCaptureFormatRaw)
        if (c == v) return raw;
    return {};
}

constexpr std::optional<CaptureFormat> captureFormatFromRaw(std::string_view raw) {
    for (const auto& [c, r] : detail::kCaptureFormatRaw)
        if (r == raw) return c;
    return std::nullopt;
}

constexpr std::span<const CaptureFormat> allCaptureFormats() { return detail::kAllCaptureFormats; }

}  // namespace quorvel
