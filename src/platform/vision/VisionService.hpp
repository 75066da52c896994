#pragma once
// The image analysis the rendering and culling stages ask for: faces with their eye
// landmarks, and masks of the people and of the foreground. Injected where it is used, so
// tests run on a deterministic fake (FakeVisionService) and the program on the dlib/OpenCV
// implementation (DlibVisionService).
//
// Rules for every implementation:
// - Calls are synchronous, keep no per-call state and may run on any thread at once.
// - Input is any picture of the image layer (linear working space, 1 or 3 channels); callers
//   scale it to at most 1536 pixels on its long side first.
// - Results are in the input's pixel coordinates, origin lower-left, y up, offset by the
//   input's extent origin, as the image layer's `Rect`; masks have the input's extent.
// - Nothing throws for a picture that cannot be analysed: an empty face list or no mask.
#include "platform/imaging/Image.hpp"
#include "platform/vision/MaskQuality.hpp"

#include <optional>
#include <stdexcept>
#include <vector>

namespace quorvel {

struct VisionPoint {
    double x = 0;
    double y = 0;
    bool operator==(const VisionPoint&) const = default;
};

// One detected face.
struct VisionFace {
    Rect bounds;
    // How sure the detector is that this is a face, 0...1.
    double confidence = 0;
    // How well the landmarks fit the face, 0...1.
    double landmarkConfidence = 0;
    // Head turn and tilt in radians, when the implementation measures them.
    std::optional<double> yaw;
    std::optional<double> pitch;
    // Outline points of the eye on the image's left and of the one on its right; empty when
    // that eye was not located.
    std::vector<VisionPoint> leftEye;
    std::vector<VisionPoint> rightEye;
};

// The service cannot start (its model data is missing or unreadable).
class VisionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VisionService {
public:
    virtual ~VisionService() = default;
    // Faces in the detector's order.
    virtual std::vector<VisionFace> faces(const Image& image) const = 0;
    // One channel, 1 on people, 0 elsewhere; nothing when no person is found.
    virtual std::optional<Image> personMask(const Image& image, MaskQuality quality) const = 0;
    // One channel, 1 on the foreground objects (people and what they hold, else the salient
    // subject); nothing when there is none.
    virtual std::optional<Image> foregroundMask(const Image& image) const = 0;

    // The same masks seeded by faces the caller has decided on already (in the input's
    // coordinates, as `faces` gives them), so pictures of one photo at every size agree on
    // who is in it. An empty list means "no person". The defaults ignore the faces, for
    // services that do not seed from them.
    virtual std::optional<Image> personMaskWithFaces(const Image& image, MaskQuality quality,
                                                     const std::vector<VisionFace>& faces) const;
    virtual std::optional<Image> foregroundMaskWithFaces(const Image& image,
                                                         const std::vector<VisionFace>& faces) const;
};

inline std::optional<Image> VisionService::personMaskWithFaces(const Image& image, MaskQuality quality,
                                                               const std::vector<VisionFace>&) const {
    return personMask(image, quality);
}

inline std::optional<Image> VisionService::foregroundMaskWithFaces(const Image& image,
                                                                   const std::vector<VisionFace>&) const {
    return foregroundMask(image);
}

}  // namespace quorvel
