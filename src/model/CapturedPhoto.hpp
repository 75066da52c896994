#pragma once
// A photo's original as handed to the renderer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/CaptureFormat.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct CapturedPhoto {
    Uuid id;
    Date capturedAt;
    CaptureFormat format = CaptureFormat::processed;
    std::vector<std::uint8_t> originalData;
    std::string originalExtension;
    std::optional<std::vector<std::uint8_t>> processedPreviewData;  // delivered with the original
    std::optional<std::vector<std::uint8_t>> ambientData;           // the flash-off frame
    std::optional<std::string> lens;
    double captureMilliseconds = 0;  // capture duration reported with the original
    bool isSample = false;
    std::optional<std::string> thermalState;  // of the capturing device
    std::optional<Date> importedAt;

    bool operator==(const CapturedPhoto&) const = default;
};

}  // namespace quorvel
