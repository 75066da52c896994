#pragma once
// "info.json" of a handoff item: what the phone app says about the photo it handed over.
// The program only reads it; the encoder serves tests and tools.
//
// JSON: dates are milliseconds since 1970 (a number that may carry a fraction), the format
// by its raw value, unknown keys ignored, the two optional sizes written only when present.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "model/CaptureFormat.hpp"
#include "platform/base/Date.hpp"

namespace quorvel {

struct RAWHandoffInfo {
    // The one record version accepted.
    static constexpr std::int64_t kVersion = 1;

    std::int64_t version = kVersion;
    // Capture time in milliseconds since 1970-01-01 UTC, kept in the wire form so it compares
    // and sorts exactly as read.
    double capturedAt = 0;
    // The original's file name inside the item folder; trusted only after validate().
    std::string originalFilename;
    CaptureFormat format = CaptureFormat::processed;
    // A negative size reads as absent: no original has one.
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;
    bool isSample = false;

    Date capturedDate() const { return Date::fromMillisecondsSince1970(capturedAt); }

    // Whether the item may be used, tested in this order: version 1; a file name that is not
    // "", "." or ".."; no "/", "\" or NUL in it (a NUL would cut the name short in every file
    // call); its extension, lower-cased, one of PhoneLinkServer::acceptedExtensions(); and a
    // capture time within the years 1 to 9999, which the catalog can store. A refused info
    // makes its item invalidItem.
    bool validate() const;

    bool operator==(const RAWHandoffInfo&) const = default;

    // Every key but the two sizes is required. Throws JsonDecodingError.
    static RAWHandoffInfo fromJson(const nlohmann::json& j);
    static RAWHandoffInfo decode(std::string_view text);
    // Throws JsonEncodingError for a non-finite time or text that is not UTF-8.
    nlohmann::ordered_json toJson() const;
    std::string encoded() const;
};

}  // namespace quorvel
