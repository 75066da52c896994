// The renderer's entry points: previews, thumbnails, renditions and export files, each run
// on the rendering context its work calls for, and the purge of every render cache.
#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/MemoryBudget.hpp"
#include "render/AdjustLUT.hpp"
#include "render/CropGeometry.hpp"
#include "render/DraftPixels.hpp"
#include "render/LookRenderer.hpp"
#include "render/HealStage.hpp"
#include "render/RenderErrors.hpp"
#include "render/SceneMasks.hpp"
#include "render/UserMaskStage.hpp"
#include "render/VisionPortraitStages.hpp"
#include "render/detail/ProbedOriginal.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quorvel {

namespace {

double uptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Image toOrigin(const Image& image) {
    const Rect e = image.extent();
    return (e.x == 0 && e.y == 0) ? image : imaging::translate(image, -e.x, -e.y);
}

// 8-bit RGBA in sRGB, top row first, written into a draft bitmap let go earlier when there is
// one of its size.
std::vector<std::uint8_t> bitmapRGBA8(const Image& image) {
    std::vector<std::uint8_t> out = DraftPixels::take(std::size_t(image.width()) * image.height() * 4);
    imaging::srgbEncodedInterleaved8(image, out.data(), std::size_t(image.width()) * 4, 4);
    return out;
}

// The encoders report failures as CodecError; the renderer's callers see encodingFailed.
template <class F>
std::vector<std::uint8_t> encoded(F&& encode) {
    try {
        return encode();
    } catch (const CodecError&) {
        throw RenderError::encodingFailed();
    }
}

// Stands in for a missing vision service: it finds no face, no person and no foreground, so
// the portrait steps and automatic masks do what they do for a picture without anyone in it.
class NoVisionService final : public VisionService {
public:
    std::vector<VisionFace> faces(const Image&) const override { return {}; }
    std::optional<Image> personMask(const Image&, MaskQuality) const override { return std::nullopt; }
    std::optional<Image> foregroundMask(const Image&) const override { return std::nullopt; }
};

// The original's header; nothing when it cannot be read (the pipeline then reports the
// failure itself).
std::shared_ptr<const ProbedOriginal> probed(const CapturedPhoto& photo) {
    try {
        return detail::probeOriginal(photo);
    } catch (const RenderError&) {
        return nullptr;
    }
}

std::optional<PixelSize> uprightSize(const CapturedPhoto& photo) {
    const auto original = probed(photo);
    return original ? std::optional<PixelSize>(original->uprightSize) : std::nullopt;
}

}  // namespace

// Full-size renders hold several full-resolution buffers at once; they wait here until the
// process's budget has room for them.
MemoryBudget::Token acquireFullRenderBudget(const CapturedPhoto& photo) {
    const auto size = uprightSize(photo);
    if (!size || size->width <= 0 || size->height <= 0) return {};
    return MemoryBudget::shared().acquire(fullRenderBudgetBytes(size->width, size->height));
}

std::size_t fullRenderBudgetBytes(int width, int height) {
    return std::size_t(8) * std::size_t(width) * std::size_t(height) * 3 * sizeof(float);
}

std::size_t exportWorkingSetBytes(PixelSize upright, ImageType type, std::optional<double> maximumEdge) {
    if (upright.width <= 0 || upright.height <= 0) return 0;
    if (!maximumEdge) return fullRenderBudgetBytes(upright.width, upright.height);
    constexpr std::size_t kPixelBytes = 3 * sizeof(float);
    const double longSide = std::max(upright.width, upright.height);
    const auto fits = [&](double scale) { return longSide * scale - 2 >= *maximumEdge; };
    double scale = 1;
    if (isRawType(type)) {
        if (fits(0.5)) scale = 0.5;
    } else if (type == ImageType::jpeg) {
        for (const double s : {0.125, 0.25, 0.5})
            if (scale == 1 && fits(s)) scale = s;
    }
    const double decoded = double(upright.width) * upright.height * scale * scale;
    const double edge = std::min(*maximumEdge, longSide);
    const double picture = edge * edge * (double(std::min(upright.width, upright.height)) / longSide);
    return std::size_t(3 * decoded + 8 * picture) * kPixelBytes;
}

MemoryBudget::Token acquireExportWorkingSet(RenderContexts& contexts, const CapturedPhoto& photo,
                                            std::optional<double> maximumEdge) {
    const auto original = probed(photo);
    if (!original) return {};
    const std::size_t bytes = exportWorkingSetBytes(original->uprightSize, original->type, maximumEdge);
    if (bytes == 0) return {};
    return contexts.exportMemory().acquire(bytes);
}

std::optional<MetadataDictionaries> exportProperties(const MetadataDictionaries* metadata) {
    if (!metadata) return std::nullopt;
    return *metadata;
}

std::shared_ptr<LookRenderer> LookRenderer::makeProduction(std::shared_ptr<const VisionService> vision,
                                                           std::shared_ptr<RawDecoder> rawDecoder) {
    if (!vision) vision = std::make_shared<NoVisionService>();
    // One face decision per photo for the portrait steps and the local masks alike.
    auto decisions = std::make_shared<const FaceDecisions>(vision);
    auto portrait = std::make_shared<VisionPortraitStages>(vision, decisions);
    return std::make_shared<LookRenderer>(std::move(portrait),
                                          std::make_shared<UserMaskStage>(std::move(vision), std::move(decisions)),
                                          std::move(rawDecoder));
}

DraftPreview LookRenderer::draftPreview(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                                            bool interactive, std::stop_token stop) const {
    const double start = uptimeSeconds();
    contexts->tick();
    contexts->editingContext();
    const RenderResult result =
        renderImage(photo, recipe, maximumEdge, interactive, true, RenderingContext::editing, stop, true);
    const PixelSize size = validatedPixelSize(result.image.extent());
    throwIfCancelled(stop);
    DraftPreview preview{bitmapRGBA8(result.image), size.width, size.height, 0, result.decoderVersion};
    throwIfCancelled(stop);
    preview.renderMilliseconds = (uptimeSeconds() - start) * 1000;
    return preview;
}

DraftPreview LookRenderer::fullImagePreview(const CapturedPhoto& photo, const LookRecipe& recipe,
                                                const std::optional<Rect>& region, std::stop_token stop) const {
    const double start = uptimeSeconds();
    contexts->tick();
    contexts->editingContext();
    throwIfCancelled(stop);
    const MemoryBudget::Token budget = acquireFullRenderBudget(photo);
    const RenderResult result =
        renderImage(photo, recipe, std::nullopt, false, true, RenderingContext::editing, stop);
    const Rect extent = result.image.extent();
    validatedPixelSize(extent);
    Image drawn = result.image;
    if (region) {
        // Whole pixels covering the region, clipped to the picture.
        const double x0 = std::floor(region->minX()), y0 = std::floor(region->minY());
        const Rect integral{x0, y0, std::ceil(region->maxX()) - x0, std::ceil(region->maxY()) - y0};
        const Rect clipped = integral.intersection(extent);
        if (!std::isfinite(clipped.width) || !std::isfinite(clipped.height) || !(clipped.width >= 1) ||
            !(clipped.height >= 1))
            throw RenderError::invalidDimensions();
        drawn = imaging::crop(result.image, clipped);
    }
    const PixelSize size = validatedPixelSize(drawn.extent());
    throwIfCancelled(stop);
    DraftPreview preview{bitmapRGBA8(drawn), size.width, size.height, 0, result.decoderVersion};
    throwIfCancelled(stop);
    preview.renderMilliseconds = (uptimeSeconds() - start) * 1000;
    return preview;
}

std::vector<std::uint8_t> LookRenderer::exportData(const CapturedPhoto& photo, const LookRecipe& recipe,
                                                   std::optional<double> maximumEdge, ExportFormat format,
                                                   double quality, const MetadataDictionaries* metadata,
                                                   bool /*exportHDR*/, std::stop_token stop) const {
    // Checked before the render rather than after it: the answer is the same and a bad
    // request does not cost a full-size render.
    if (maximumEdge && (!std::isfinite(*maximumEdge) || *maximumEdge < 1)) throw RenderError::invalidDimensions();
    contexts->exportContext();
    throwIfCancelled(stop);
    Image image;
    {
        // The process's budget first, then the export context's gate: always in that order.
        const MemoryBudget::Token budget = acquireFullRenderBudget(photo);
        const MemoryBudget::Token working = acquireExportWorkingSet(*contexts, photo, std::nullopt);
        image = renderImage(photo, recipe, std::nullopt, false, false, RenderingContext::export_, stop).image;
        const double longSide = std::max(image.width(), image.height());
        if (maximumEdge && *maximumEdge < longSide)
            image = imaging::scale(toOrigin(image), *maximumEdge / longSide, imaging::ScaleQuality::area);
    }
    validatedPixelSize(image.extent());
    throwIfCancelled(stop);
    const std::optional<MetadataDictionaries> properties = exportProperties(metadata);
    const MetadataDictionaries* carried = properties ? &*properties : nullptr;
    switch (format) {
        case ExportFormat::jpeg: return encoded([&] { return encodeJPEG(image, quality, carried); });
        // Always a plain HEIF: gain maps are not written on this system.
        case ExportFormat::heif: return encoded([&] { return encodeHEIF(image, quality, carried); });
        case ExportFormat::tiff16: return encoded([&] { return encodeTIFF16(image, carried); });
    }
    throw RenderError::encodingFailed();
}

std::vector<HealSpot> LookRenderer::healSpot(const CapturedPhoto& photo, const LookRecipe& recipe,
                                             std::span<const ImagePoint> points, double radius,
                                             std::stop_token stop) const {
    contexts->editingContext();
    const RenderResult result = renderImage(photo, recipe, 1600.0, false, true, RenderingContext::editing, stop);
    return HealStage::spotFromStroke(result.image, points, radius, recipe.aspect, recipe.crop,
                                     result.uprightSize.width, result.uprightSize.height, stop);
}

std::optional<Bitmap> LookRenderer::maskOverlay(const CapturedPhoto& photo, const UserMask& mask,
                                                const LookRecipe& recipe, double width, double height,
                                                std::stop_token stop) const {
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    const double s = std::min(kMaskOverlayEdge / std::max(width, height), 1.0);
    const Rect rect{0, 0, s * width, s * height};
    contexts->editingContext();
    Image maskImage;
    if (mask.kind == UserMaskKind::linearGradient) {
        maskImage = UserMaskStage::linearGradientMask(mask, rect);
    } else {
        // Automatic masks come from the local mask stage's cache or a build on the neutral
        // mask source; a renderer without that stage has none to show.
        const auto* stage = dynamic_cast<const UserMaskStage*>(localMasks.get());
        if (!stage) return std::nullopt;
        const UserMaskStage::Key key = UserMaskStage::key(photo.id, recipe.aspect, recipe.crop, mask.kind);
        std::optional<UserMaskStage::Entry> entry = stage->cachedMask(key);
        if (!entry) {
            throwIfCancelled(stop);
            entry = stage->buildMask(key, [&] { return maskSourceImage(photo, recipe, true); }, stop);
        }
        if (!*entry) return std::nullopt;
        maskImage = SceneMasks::mapToGeometry(**entry, rect);
    }
    throwIfCancelled(stop);
    const int w = maskImage.width(), h = maskImage.height();
    if (w <= 0 || h <= 0) return std::nullopt;
    // The tint blended over a clear background through the mask: premultiplied, so each
    // component is the tint's component x its alpha x the mask.
    Bitmap bitmap{std::vector<std::uint8_t>(std::size_t(w) * h * 4), w, h};
    const Color& t = kMaskOverlayTint;
    for (int r = 0; r < h; ++r) {
        const float* row = maskImage.scanline(r);
        std::uint8_t* out = bitmap.rgba.data() + std::size_t(r) * w * 4;
        for (int i = 0; i < w; ++i) {
            const double m = std::clamp(double(row[i * maskImage.channels()]), 0.0, 1.0) * t[3];
            for (int c = 0; c < 3; ++c) out[i * 4 + c] = std::uint8_t(std::lround(255.0 * t[c] * m));
            out[i * 4 + 3] = std::uint8_t(std::lround(255.0 * m));
        }
    }
    return bitmap;
}

// The asynchronous forms: each runs its body as a task at its priority; cancelling the
// returned handle cancels the render, which ends with TaskCancelled if it had not passed
// its last check.
TaskHandle<DraftPreview> LookRenderer::draftPreviewTask(CapturedPhoto photo, LookRecipe recipe, double maximumEdge) const {
    return TaskPool::shared().submit(TaskPriority::userInitiated,
                                     [this, photo = std::move(photo), recipe = std::move(recipe),
                                      maximumEdge](std::stop_token stop) {
                                         return draftPreview(photo, recipe, maximumEdge, false, stop);
                                     });
}

TaskHandle<DraftPreview> LookRenderer::fullImagePreviewTask(CapturedPhoto photo, LookRecipe recipe,
                                                        std::optional<Rect> region) const {
    return TaskPool::shared().submit(TaskPriority::userInitiated,
                                     [this, photo = std::move(photo), recipe = std::move(recipe),
                                      region](std::stop_token stop) {
                                         return fullImagePreview(photo, recipe, region, stop);
                                     });
}

TaskHandle<std::vector<std::uint8_t>> LookRenderer::thumbnailJPEGTask(CapturedPhoto photo, LookRecipe recipe,
                                                                  double maximumEdge) const {
    return TaskPool::shared().submit(TaskPriority::utility,
                                     [this, photo = std::move(photo), recipe = std::move(recipe),
                                      maximumEdge](std::stop_token stop) {
                                         return thumbnailJPEG(photo, recipe, maximumEdge, stop);
                                     });
}

TaskHandle<RenderedPhoto> LookRenderer::renderTask(CapturedPhoto photo, LookRecipe recipe,
                                               std::optional<double> maximumEdge, bool encodesHEIF,
                                               std::optional<TaskPriority> priority, bool /*exportHDR*/) const {
    return TaskPool::shared().submit(priority.value_or(TaskPriority::userInitiated),
                                     [this, photo = std::move(photo), recipe = std::move(recipe), maximumEdge,
                                      encodesHEIF](std::stop_token stop) {
                                         return render(photo, recipe, maximumEdge, encodesHEIF, stop);
                                     });
}

}  // namespace quorvel
