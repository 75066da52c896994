#pragma once
// The program's VisionService: faces and eye landmarks from dlib, people and foreground masks
// from OpenCV's GrabCut seeded by those faces. People without a detectable face are not found.
//
// Faces. dlib's HOG frontal face detector runs on the sRGB-encoded luma of the input at its
// own size (no pyramid up-sampling: faces smaller than about 80 pixels at the input are
// missed). A detection counts only when its raw score is at least `kDetectionThreshold`
// (0.3): measured on public-domain sample photographs, real faces score 1.0 to 1.5 and the
// best-scoring non-faces (a patch on a space suit, parts of a motorcycle, a rocket) score
// 0.08 and below. `faceConfidence` maps the score to 0...1. The 68-point shape predictor
// places the landmarks; points 36-41 are the eye on the image's left, 42-47 the other.
// Landmark confidence = face confidence x the fraction of the 68 points that lie within the
// face box widened by a quarter on every side (a fit that wanders off the face scores low).
// dlib measures neither yaw nor pitch; both stay absent.
//
// Masks: GrabCut seeded from the faces found on a copy of at most 768 pixels (so faces of
// about 80 pixels there); see `segmentPeople` in detail/GrabCut.hpp for the seeding and the
// quality table. The foreground mask uses the balanced setting and a wider body prior.
#include "platform/vision/VisionService.hpp"

#include <filesystem>
#include <memory>

namespace quorvel {

class DlibVisionService final : public VisionService {
public:
    static constexpr double kDetectionThreshold = 0.3;

    // Where Debian's libdlib-data installs the 68-point model.
    static std::filesystem::path defaultLandmarkModelPath();
    // 1 / (1 + exp(-4 (score - 0.6))): 0.23 at the threshold, 0.85 at a score of 1.0, 0.97
    // at 1.5. Monotonic, so the detector's order by score is kept.
    static double faceConfidence(double score);

    // Loads the landmark model; throws VisionError naming the file (and the package that
    // ships it) when it is missing or unreadable.
    explicit DlibVisionService(const std::filesystem::path& landmarkModel = defaultLandmarkModelPath());
    ~DlibVisionService() override;

    std::vector<VisionFace> faces(const Image& image) const override;
    std::optional<Image> personMask(const Image& image, MaskQuality quality) const override;
    std::optional<Image> foregroundMask(const Image& image) const override;

private:
    static constexpr double kSeedLongSide = 768;
    std::vector<Rect> seedFaces(const Image& image) const;

    struct Models;
    std::unique_ptr<Models> models_;
};

}  // namespace quorvel
