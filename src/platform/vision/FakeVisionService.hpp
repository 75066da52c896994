#pragma once
// A deterministic VisionService for tests. What it finds is scripted in unit coordinates of
// the input's extent (0...1 across, 0...1 up), so one script fits every size the caller
// scales its input to. Set the script before use; the calls then only read it.
#include "platform/vision/VisionService.hpp"

#include <atomic>
#include <optional>
#include <vector>

namespace quorvel {

class FakeVisionService final : public VisionService {
public:
    // Faces with bounds and eye points in unit coordinates; the other fields are copied.
    std::vector<VisionFace> unitFaces;
    // Where the masks are 1 (hard edges), in unit coordinates; none: no mask.
    std::optional<Rect> personRegion;
    std::optional<Rect> foregroundRegion;

    std::vector<VisionFace> faces(const Image& image) const override;
    std::optional<Image> personMask(const Image& image, MaskQuality quality) const override;
    std::optional<Image> foregroundMask(const Image& image) const override;

    // Calls so far, and the quality of the last person mask asked for.
    mutable std::atomic<int> faceCalls{0};
    mutable std::atomic<int> personMaskCalls{0};
    mutable std::atomic<int> foregroundMaskCalls{0};
    mutable std::atomic<MaskQuality> lastPersonQuality{MaskQuality::fast};

    // A mask over `extent` that is 1 inside `unit` (unit coordinates of the extent), 0 outside.
    static Image unitRegionMask(const Rect& extent, const Rect& unit);
};

}  // namespace quorvel
