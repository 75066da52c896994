#pragma once
// Measures one photograph for culling: how open the eyes of its people are and how sharp it
// is (at the largest face, else over the whole frame). AI Cull scores one photo at a time
// through the one scorer, `PhotoCullingScorer::shared()`.
//
// Rules:
// - `score` runs on the scorer's serial queue ("Quorvel.culling", utility lane), so calls
//   never overlap; the scorer keeps no state between calls.
// - Each measure is independent and absent when it could not be measured. There is no
//   aesthetics model on this system, so `aesthetics` is absent unless a test injects one.
// - Errors: `ScoringError` (unreadable) only from decoding; `VisionError` when the face
//   service cannot run; `TaskCancelled` after decoding, after the face request or at the end.
//
//     PhotoCullingScore s = PhotoCullingScorer::shared().score(path, stop);
//
// Coordinates: the decoded picture's extent starts at the origin (lower-left, y up). Faces
// are held normalised: the box in units of the picture, the eye points in units of the box.
#include "catalog/PhotoCullingScore.hpp"
#include "platform/codecs/ImageType.hpp"
#include "platform/concurrency/SerialQueue.hpp"
#include "platform/imaging/Image.hpp"
#include "platform/vision/VisionService.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace quorvel {

class RawDecoder;

// A face as the eye and sharpness measures read it.
struct CullingFace {
    Rect box;  // normalised to the picture: 0...1 across and up
    double confidence = 0;
    double landmarkConfidence = 0;
    std::optional<double> yaw;
    std::optional<double> pitch;
    // Normalised to the box (0...1 across and up from its lower-left corner); empty when the
    // eye was not located.
    std::vector<VisionPoint> leftEye;
    std::vector<VisionPoint> rightEye;
};

class PhotoCullingScorer {
public:
    class ScoringError : public std::runtime_error {
    public:
        enum class Kind { unreadable };
        explicit ScoringError(Kind kind);
        Kind kind() const { return kind_; }

    private:
        Kind kind_;
    };

    static constexpr int kDecodeSize = 1600;
    static constexpr float kFaceConfidence = 0.8f;
    static constexpr double kFaceWidth = 100;
    static constexpr double kYawLimit = 0.5;
    static constexpr double kPitchLimit = 0.4;
    static constexpr std::size_t kEyePoints = 6;
    static constexpr double kEyeWidth = 12;
    static constexpr double kOpenEyeRatio = 0.3;
    static constexpr int kFaceWorkingSize = 256;
    static constexpr int kFrameWorkingSize = 512;
    static constexpr double kSmallestRegionSide = 64;
    static constexpr int kSmallestWorkingSide = 5;
    // The face service's largest input (VisionService's rule).
    static constexpr int kVisionInputSize = 1536;

    // An aesthetics model: the overall score of a picture, or nothing. May throw; a failure
    // leaves `aesthetics` absent.
    using Aesthetics = std::function<std::optional<double>(const Image&)>;

    PhotoCullingScorer(std::shared_ptr<const VisionService> vision, std::shared_ptr<RawDecoder> rawDecoder,
                       Aesthetics aesthetics = {});
    PhotoCullingScorer(const PhotoCullingScorer&) = delete;
    PhotoCullingScorer& operator=(const PhotoCullingScorer&) = delete;

    // The program's scorer (dlib faces, LibRaw), made on first use and never released.
    // Throws VisionError when the face model cannot be loaded.
    static PhotoCullingScorer& shared();

    // The three measures of the original at `path`, on the scorer's queue.
    PhotoCullingScore score(const std::filesystem::path& path, std::stop_token stop = {});

    // The original decoded upright into the working space, its long side exactly 1600 px
    // (smaller pictures keep their size), quantised to 8-bit sRGB; at the origin. RAW files
    // (DNG included) take the RAW decoder, everything else the picture decoders. Throws
    // ScoringError for anything that cannot be decoded.
    static Image decodeOriginal(const std::filesystem::path& path, RawDecoder& rawDecoder);

    // The RAW decoder version to set, or nothing to keep the decoder's default: "8" for a
    // RAW file other than DNG whose newest version is "9", when "8" is offered.
    static std::optional<std::string> decoderVersion(const std::vector<std::string>& supported, ImageType type);

    // The JPEG DCT scale 1/n (n of 1, 2, 4, 8) that is smallest while the long side stays at
    // or above 1600 px; 1 for other formats and for pictures that are smaller already.
    static int jpegScaleDenominator(ImageType type, int width, int height);

    // The service's faces for the picture `image`, normalised; `serviceExtent` is the extent
    // of the input the service saw (the picture, possibly scaled).
    static std::vector<CullingFace> normalisedFaces(const std::vector<VisionFace>& faces, const Rect& serviceExtent);

    // An eye's height across its long axis divided by its width, from its points
    // (normalised to `box`, itself normalised to a width x height picture); nothing for
    // fewer than 6 points or an eye narrower than 12 px.
    static std::optional<double> eyeOpenness(const std::vector<VisionPoint>& points, const Rect& box, double width,
                                             double height);

    // The least open qualifying face (0 closed ... 1 open); nothing when none qualifies.
    static std::optional<double> eyesOpen(const std::vector<CullingFace>& faces, double width, double height);

    // The region sharpness is measured on, in pixels of `extent`, with its working size: the
    // largest face's box (the first of equal ones) cut to the extent and 256; with no face
    // the whole extent and 512.
    struct SharpnessRegion {
        Rect rect;
        int workingSize = 0;
    };
    static SharpnessRegion sharpnessRegion(const std::vector<CullingFace>& faces, const Rect& extent);

    // Variance of the 4-neighbour Laplacian of the BT.709 luma x 255 of `region` scaled
    // (Lanczos, antialiased, edges extended) to `workingSize` on its long side; interior
    // pixels only. Nothing when the long side is below the working size, the short side
    // below 64 px, the scaled picture below 5 px, or a value is not finite.
    static std::optional<double> sharpness(const Image& region, int workingSize);

private:
    PhotoCullingScore scoreNow(const std::filesystem::path& path, const std::stop_token& stop);

    std::shared_ptr<const VisionService> vision_;
    std::shared_ptr<RawDecoder> rawDecoder_;
    Aesthetics aesthetics_;
    SerialQueue queue_{"Quorvel.culling", TaskPriority::utility};
};

}  // namespace quorvel
