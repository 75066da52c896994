// PhotoCullingScorer: the scorer's queue and the order of the scoring steps.
#include "intelligence/PhotoCullingScorer.hpp"

#include "platform/base/Check.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/vision/DlibVisionService.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace quorvel {

PhotoCullingScorer::ScoringError::ScoringError(Kind kind)
    : std::runtime_error("The original could not be decoded for culling."), kind_(kind) {}

PhotoCullingScorer::PhotoCullingScorer(std::shared_ptr<const VisionService> vision,
                                       std::shared_ptr<RawDecoder> rawDecoder, Aesthetics aesthetics)
    : vision_(std::move(vision)), rawDecoder_(std::move(rawDecoder)), aesthetics_(std::move(aesthetics)) {
    if (!vision_ || !rawDecoder_) throw std::invalid_argument("a culling scorer needs a vision service and a RAW decoder");
}

PhotoCullingScorer& PhotoCullingScorer::shared() {
    // Never released: the queue's thread lives as long as the program.
    static PhotoCullingScorer* const scorer =
        new PhotoCullingScorer(std::make_shared<DlibVisionService>(), makeLibRawDecoder());
    return *scorer;
}

PhotoCullingScore PhotoCullingScorer::score(const std::filesystem::path& path, std::stop_token stop) {
    return queue_.sync([&] { return scoreNow(path, stop); });
}

PhotoCullingScore PhotoCullingScorer::scoreNow(const std::filesystem::path& path, const std::stop_token& stop) {
    QUORVEL_CHECK(queue_.isCurrent());
    const Image picture = decodeOriginal(path, *rawDecoder_);
    throwIfCancelled(stop);
    const Rect extent = picture.extent();

    // The service takes pictures of at most 1536 px; its faces come back normalised, so the
    // measures below read them against the decoded picture.
    const int longer = std::max(picture.width(), picture.height());
    const Image serviceInput = longer > kVisionInputSize
                                   ? imaging::scale(picture, double(kVisionInputSize) / longer, imaging::ScaleQuality::area)
                                   : picture;
    const std::vector<CullingFace> faces = normalisedFaces(vision_->faces(serviceInput), serviceInput.extent());
    throwIfCancelled(stop);

    PhotoCullingScore result;
    result.eyesOpen = eyesOpen(faces, extent.width, extent.height);
    const SharpnessRegion region = sharpnessRegion(faces, extent);
    result.sharpness = sharpness(imaging::crop(picture, region.rect), region.workingSize);
    if (aesthetics_) {
        try {
            const std::optional<double> overall = aesthetics_(picture);
            if (overall && std::isfinite(*overall)) result.aesthetics = overall;
        } catch (const std::exception&) {
            // A failed aesthetics request leaves the measure absent; the score still stands.
        }
    }
    throwIfCancelled(stop);
    return result;
}

}  // namespace quorvel
