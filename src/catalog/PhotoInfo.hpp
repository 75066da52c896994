#pragma once
// Capture information of a photo as read from its file; every field may be absent.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/InternedText.hpp"

namespace quorvel {

struct PhotoInfo {
    // Shared across photos: a library holds few distinct cameras and lenses.
    InternedText make;
    InternedText model;
    InternedText lens;
    std::optional<int> iso;
    std::optional<double> exposureTime;  // seconds
    std::optional<double> fNumber;
    std::optional<double> focalLength;  // millimetres
    std::optional<int> focalLength35;   // 35 mm-equivalent millimetres
    std::optional<double> latitude;     // degrees, negative south
    std::optional<double> longitude;    // degrees, negative west

    bool operator==(const PhotoInfo&) const = default;

    // The camera name shown and searched: the model alone when it already starts with the
    // maker's first word ("NIKON Z 6"), else maker and model ("SONY ILCE-7M3").
    std::optional<std::string> camera() const;
    // "1/250", "0.5s", "2s"; nothing without a positive exposure time.
    std::optional<std::string> shutterText() const;
    // "24mm  f/2  1/250  ISO 160", parts present only when known; "" when none is.
    std::string exposureSummary() const;
    // "26mm (24mm eq.)", "50mm eq.", "35mm".
    std::optional<std::string> focalLengthText() const;
    // "48.8566° N, 2.3522° E".
    std::optional<std::string> locationText() const;
    // Scene brightness as exposure value at ISO 100 (f/2.8 assumed without an f-number).
    std::optional<double> sceneEV100() const;

    nlohmann::ordered_json toJson() const;  // `{}` when empty
    static PhotoInfo fromJson(const nlohmann::json& json);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::PhotoInfo> {
    std::size_t operator()(const quorvel::PhotoInfo& info) const noexcept;
};
