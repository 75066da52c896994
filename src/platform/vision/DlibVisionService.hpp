#pragma once
// The program's VisionService: faces and eye landmarks from dlib, people and foreground masks
// from OpenCV's GrabCut seeded by those faces. People without a detectable face are not found.
//
// Faces. dlib's HOG frontal face detector (its five filters look ahead, left and right) runs
// on the sRGB-encoded luma of the input; a picture whose long side is below 768 pixels is
// enlarged to 768 first and the results mapped back, so the faces of one photo are found at
// every render size (faces of about 60-70 pixels at 768 and more; no pyramid up-sampling).
// A detection counts only when its raw score is at least `kDetectionThreshold`
// (0.3): measured on public-domain sample photographs, real faces score 1.0 to 1.5 and the
// best-scoring non-faces (a patch on a space suit, parts of a motorcycle, a rocket) score
// 0.08 and below. `faceConfidence` maps the score to 0...1. The 68-point shape predictor
// places the landmarks; points 36-41 are the eye on the image's left, 42-47 the other.
// Landmark confidence = face confidence x the fraction of the 68 points that lie within the
// face box widened by a quarter on every side (a fit that wanders off the face scores low).
// dlib measures neither yaw nor pitch; both stay absent.
//
// Eyes. The shape predictor never closes an eye's outline fully: measured on the sample
// portrait, an open eye's height is 0.34-0.36 of its width, the same eye shut 0.07-0.12. The
// outline is reported with its heights across the eye's long axis scaled so that its ratio is
// `kEyeGain` x (measured ratio - `kClosedEyeRatio`) (never below 0): 0.34 reads 0.34 and a
// shut eye 0.06 or less, so the culling scorer's open-eye ratio (0.3) and its blink limit
// (0.35 of that) read dlib's outlines as they read a platform detector's.
//
// Masks: GrabCut seeded from the faces (given by the caller, or found on a copy of at most
// 768 pixels); see `segmentPeople` in detail/GrabCut.hpp for the seeding and the quality
// table. The foreground mask uses the balanced setting and a wider body prior; without a
// face it is the salient subject (`segmentSalientSubject`, detail/Saliency.hpp).
#include "platform/vision/VisionService.hpp"

#include <filesystem>
#include <memory>

namespace quorvel {

class DlibVisionService final : public VisionService {
public:
    static constexpr double kDetectionThreshold = 0.3;

    // Where Debian's libdlib-data installs the 68-point model.
    static std::filesystem::path defaultLandmarkModelPath();
    // 1 / (1 + exp(-10 (score - 0.4))): 0.27 at the threshold, 0.82 at 0.55, 0.98 at 0.8.
    // Measured on the sample portrait, a clear face scores 0.55 to 1.2 (0.68 with the eyes
    // shut, 0.85 mirrored), so a clear face qualifies for the eye measure (0.8) whether its
    // eyes are open or not. Monotonic, so the detector's order by score is kept.
    static double faceConfidence(double score);

    // Loads the landmark model; throws VisionError naming the file (and the package that
    // ships it) when it is missing or unreadable.
    explicit DlibVisionService(const std::filesystem::path& landmarkModel = defaultLandmarkModelPath());
    ~DlibVisionService() override;

    std::vector<VisionFace> faces(const Image& image) const override;
    std::optional<Image> personMask(const Image& image, MaskQuality quality) const override;
    std::optional<Image> foregroundMask(const Image& image) const override;
    std::optional<Image> personMaskWithFaces(const Image& image, MaskQuality quality,
                                             const std::vector<VisionFace>& faces) const override;
    std::optional<Image> foregroundMaskWithFaces(const Image& image,
                                                 const std::vector<VisionFace>& faces) const override;

    // Pictures smaller than this on their long side are enlarged to it for detection.
    static constexpr double kSmallestDetectionSide = 768;
    // The eye outline's calibration (see above).
    static constexpr double kClosedEyeRatio = 0.07;
    static constexpr double kEyeGain = 1.25;
    // `eye` with its heights across its long axis recalibrated; fewer than two points or a
    // flat outline come back unchanged.
    static std::vector<VisionPoint> calibratedEye(const std::vector<VisionPoint>& eye);

private:
    static constexpr double kSeedLongSide = 768;
    std::vector<VisionFace> seedFaces(const Image& image) const;
    std::vector<VisionFace> detect(const Image& image) const;

    struct Models;
    std::unique_ptr<Models> models_;
};

}  // namespace quorvel
