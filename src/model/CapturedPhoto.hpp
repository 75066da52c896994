#pragma once
// A photo's original as handed to the renderer.
//
// The original's bytes are shared, never copied: the original cache, every render of the
// photo and the RAW decoder hold the one immutable buffer. `probe` is where the renderer keeps
// what it read from the original's header, so a render of an original it already knows parses
// nothing again; whoever caches the bytes keeps the slot with them (null: the renderer probes
// on every render).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/CaptureFormat.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/SharedBytes.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

// What the renderer learnt from an original's header; defined by the renderer.
struct ProbedOriginal;

// Filled at most once in effect: every filler computes the same value from the same bytes, so
// the first stored value stands. Any thread.
class OriginalProbeSlot {
public:
    std::shared_ptr<const ProbedOriginal> get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void set(std::shared_ptr<const ProbedOriginal> value) {
        std::lock_guard lock(mutex_);
        if (!value_) value_ = std::move(value);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const ProbedOriginal> value_;
};

struct CapturedPhoto {
    Uuid id;
    Date capturedAt;
    CaptureFormat format = CaptureFormat::processed;
    SharedBytes originalData;
    std::string originalExtension;
    std::optional<std::vector<std::uint8_t>> processedPreviewData;  // delivered with the original
    std::optional<std::vector<std::uint8_t>> ambientData;           // the flash-off frame
    std::optional<std::string> lens;
    double captureMilliseconds = 0;  // capture duration reported with the original
    bool isSample = false;
    std::optional<std::string> thermalState;  // of the capturing device
    std::optional<Date> importedAt;
    // The renderer's probe of `originalData`; kept with the bytes by the original cache.
    std::shared_ptr<OriginalProbeSlot> probe;

    // The original's bytes (empty when there are none).
    std::span<const std::uint8_t> original() const { return bytesOf(originalData); }

    // By value: equal bytes are equal whether or not they share a buffer; the probe slot is
    // a cache and takes no part.
    bool operator==(const CapturedPhoto& o) const {
        const auto a = original(), b = o.original();
        return id == o.id && capturedAt == o.capturedAt && format == o.format &&
               std::equal(a.begin(), a.end(), b.begin(), b.end()) && originalExtension == o.originalExtension &&
               processedPreviewData == o.processedPreviewData && ambientData == o.ambientData && lens == o.lens &&
               captureMilliseconds == o.captureMilliseconds && isSample == o.isSample &&
               thermalState == o.thermalState && importedAt == o.importedAt;
    }
};

}  // namespace quorvel
