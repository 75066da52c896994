/*
 * Ties each capture format to its text in one compile-time table, which the conversions in both
 * directions and the list of cases all read.
 */
#pragma once
// Kind of original a photo has; stored by case name.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/base/RawValueTable.hpp"

namespace quorvel {

enum class CaptureFormat : std::uint8_t { processed, bayerRAW, proRAW };

namespace model::detail {
// Stored values hold these texts, so changing one cuts off data written with it. A new case needs
// its row here.
inline constexpr auto kCaptureFormatRaw = rawValueTable<CaptureFormat>({
    {CaptureFormat::processed, "processed"},
    {CaptureFormat::bayerRAW, "bayerRAW"},
    {CaptureFormat::proRAW, "proRAW"},
});
}  // namespace model::detail

constexpr std::string_view rawValue(CaptureFormat v) { return model::detail::kCaptureFormatRaw.rawValue(v); }

constexpr std::optional<CaptureFormat> captureFormatFromRaw(std::string_view raw) {
    return model::detail::kCaptureFormatRaw.fromRaw(raw);
}

constexpr std::span<const CaptureFormat> allCaptureFormats() { return model::detail::kCaptureFormatRaw.cases(); }

}  // namespace quorvel
