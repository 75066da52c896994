// LookRenderer: the rendition and the library thumbnail, the pipeline followed by encoding.
#include "render/LookRenderer.hpp"

#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/MemoryBudget.hpp"
#include "render/CropGeometry.hpp"
#include "render/RenderErrors.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvel {

namespace {


std::vector<std::uint8_t> jpegOf(const Image& image, double quality) {
    try {
        return encodeJPEG(image, quality);
    } catch (const CodecError&) {
        throw RenderError::encodingFailed();
    }
}

// The image at the origin, its size checked (the pipeline's result always is; the check
// keeps the encoders from ever seeing anything else).
Image checked(const Image& image) {
    const PixelSize size = validatedPixelSize(image.extent());
    const Rect e = image.extent();
    if (e.x == 0 && e.y == 0 && image.width() == size.width && image.height() == size.height) return image;
    return imaging::crop(imaging::translate(image, -e.x, -e.y), Rect{0, 0, double(size.width), double(size.height)});
}

}  // namespace

RenderedPhoto LookRenderer::render(const CapturedPhoto& photo, const LookRecipe& recipe,
                                   std::optional<double> maximumEdge, bool encodesHEIF, std::stop_token stop) const {
    const auto start = std::chrono::steady_clock::now();
    const RenderingContext context = maximumEdge ? RenderingContext::editing : RenderingContext::export_;
    // A render with a long edge counts towards the editing budget; a full-size one waits
    // for room in the memory budget, then in the export context's gate, and holds both until
    // its encodings are done.
    MemoryBudget::Token budget, working;
    if (maximumEdge) {
        contexts->tick();
        contexts->editingContext();
    } else {
        contexts->exportContext();
        throwIfCancelled(stop);
        budget = acquireFullRenderBudget(photo);
        working = acquireExportWorkingSet(*contexts, photo, std::nullopt);
    }
    const RenderResult result = renderImage(photo, recipe, maximumEdge, false, true, context, stop);
    const Image image = checked(result.image);
    throwIfCancelled(stop);
    RenderedPhoto out;
    out.pixelWidth = image.width();
    out.pixelHeight = image.height();
    out.decoderVersion = result.decoderVersion;
    if (encodesHEIF) {
        // A HEIF that cannot be made (no HEVC encoder here) is left out; the render stands.
        try {
            out.heifData = encodeHEIF(image, kRenditionHEIFQuality);
        } catch (const CodecError&) {
        }
        throwIfCancelled(stop);
    }
    out.jpegData = jpegOf(image, kRenditionJPEGQuality);
    throwIfCancelled(stop);
    const double scale = std::min(kThumbnailEdge / std::max(image.width(), image.height()), 1.0);
    const Image thumbnail = scale < 1 ? imaging::scale(image, scale, imaging::ScaleQuality::area) : image;
    out.thumbnailData = jpegOf(thumbnail, kThumbnailQuality);
    out.renderMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return out;
}

std::vector<std::uint8_t> LookRenderer::thumbnailJPEG(const CapturedPhoto& photo, const LookRecipe& recipe,
                                                      double maximumEdge, std::stop_token stop) const {
    if (!std::isfinite(maximumEdge) || maximumEdge < 1) throw RenderError::invalidDimensions();
    contexts->exportContext();
    const MemoryBudget::Token working = acquireExportWorkingSet(*contexts, photo, maximumEdge);
    const Image image =
        checked(renderImage(photo, recipe, maximumEdge, false, false, RenderingContext::export_, stop).image);
    throwIfCancelled(stop);
    std::vector<std::uint8_t> jpeg = jpegOf(image, kThumbnailQuality);
    throwIfCancelled(stop);
    return jpeg;
}

}  // namespace quorvel
