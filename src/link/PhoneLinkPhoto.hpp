#pragma once
// The photo a "put" message announces; the original's `item.byteCount` bytes follow the frame
// unframed. Coded by PhoneLinkMessage.cpp; `edit` is required, the three optional fields are
// written only when present.
#include "link/PhoneLinkItem.hpp"
#include "model/CaptureFormat.hpp"
#include "model/RAWHandoffRecipe.hpp"
#include "platform/base/Date.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel {

struct PhoneLinkPhoto {
    PhoneLinkItem item;
    // Capture time in milliseconds since 1970-01-01 UTC, kept in the wire form so a value read
    // and written back is bit-identical.
    double capturedAt = 0;
    CaptureFormat format = CaptureFormat::processed;
    // Without the dot, as the phone wrote it (any case).
    std::string fileExtension;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    std::optional<std::string> lens;
    RAWHandoffRecipe edit;

    Date capturedDate() const { return Date::fromMillisecondsSince1970(capturedAt); }

    bool operator==(const PhoneLinkPhoto&) const = default;
};

}  // namespace quorvel
