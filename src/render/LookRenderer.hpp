#pragma once
// The look stage of the develop pipeline and the routines around it: the film look's cube at
// the recipe's strength followed by the look's finish filters, the compositing helpers they
// use, the coverage meter of masks and the reading of a capture's depth mattes. Every
// function keeps no state and may run on any render thread; images are linear working-space
// images (see platform/imaging/Color.hpp) and all stages are plain image operations.
#include "model/CapturedPhoto.hpp"
#include "model/LookRecipe.hpp"
#include "model/PhotoLook.hpp"
#include "model/RenderedPhoto.hpp"
#include "model/UserMask.hpp"
#include "platform/imaging/Image.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "render/LookLUT.hpp"
#include "render/PreviewBaseCache.hpp"
#include "render/RendererEntryPoints.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace quorvel {

class UserDefaults;

// A look's finish: amount of local tone, and intensity factors of the large-radius clarity,
// the fine luminance sharpening and the vignette. All zero: the cube alone.
struct LookFinish {
    double localTone = 0;
    double clarity = 0;
    double sharpen = 0;
    double vignette = 0;
    bool isNone() const { return localTone == 0 && clarity == 0 && sharpen == 0 && vignette == 0; }
    bool operator==(const LookFinish&) const = default;
};

// The auxiliary mattes of a capture, each in the render's geometry and extent when present.
struct DepthMattes {
    std::optional<Image> portraitEffects;  // 1 on the person
    std::optional<Image> disparity;        // larger is nearer
    std::optional<Image> hair;
};

// Where mattes come from: one call per kind, on processed image data.
class MatteReader {
public:
    enum class Kind { portraitEffects, disparity, hair };
    virtual ~MatteReader() = default;
    // The matte upright (orientation applied), or nothing when the data has none.
    virtual std::optional<Image> read(std::span<const std::uint8_t> data, Kind kind) const = 0;
};

// Reads the auxiliary images of HEIF captures: the portrait effects matte and the hair
// segmentation matte by their auxiliary type URNs, the disparity from the file's depth image.
// Captures store that image as normalised disparity (near is bright), so it is taken as it is.
class HeifMatteReader final : public MatteReader {
public:
    std::optional<Image> read(std::span<const std::uint8_t> data, Kind kind) const override;
};

// What `LookRenderer::renderImage` gives: the picture at the origin, the RAW decoder version
// used (none when the original was not decoded as RAW) and the decoded upright original's size
// before heal, crop and downsampling.
struct RenderResult {
    Image image;
    std::optional<std::string> decoderVersion;
    PixelSize uprightSize;
};

// Whose picture a portrait step works on: the photo and geometry its face decision is kept
// under, and its mask source (made only when that decision is not kept yet; may throw).
struct PortraitSubject {
    Uuid photo;
    FrameAspect aspect = FrameAspect::native;
    std::optional<CropBox> crop;
    std::function<Image()> maskSource;
    std::stop_token stop;
};

// The portrait steps of the pipeline. With a subject, the steps use that photo's one face
// decision; without one (null) they look at the image itself. Every renderer is given its
// steps (the program's are VisionPortraitStages, see LookRenderer::makeProduction).
class PortraitStages {
public:
    virtual ~PortraitStages() = default;
    // A studio look without aperture; nothing keeps the image.
    virtual std::optional<Image> studio(const Image& image, PhotoLook look, double strength, bool accurate,
                                        const PortraitSubject* subject = nullptr) const = 0;
    // Subject mask, background blur and (for a studio look) relight, given the mattes.
    virtual Image depthOfField(const Image& image, const LookRecipe& recipe, const DepthMattes& mattes,
                               bool accurate, const PortraitSubject* subject = nullptr) const = 0;
    // The look previews' portrait step, at fast quality and without mattes.
    virtual Image lookPreview(const Image& image, const LookRecipe& recipe,
                              const PortraitSubject* subject = nullptr) const = 0;
    // Forgets kept face decisions (the renderer's cache purge).
    virtual void purge() const = 0;
};

// The local-mask step. `maskSource` builds the mask source image only when asked for it.
// Every renderer is given one (the program's is UserMaskStage).
class LocalMaskStage {
public:
    virtual ~LocalMaskStage() = default;
    virtual Image apply(const Image& image, std::span<const UserMask> masks, const CapturedPhoto& photo,
                        const LookRecipe& recipe, const std::function<Image()>& maskSource) const = 0;
    // Forgets cached masks (the renderer's cache purge).
    virtual void purge() const = 0;
};

// What a look stage's input is made of: the preview base it was made from and every step
// between that base and the look. Equal values mean equal pixels, wherever they live.
struct LookStageInput {
    std::uint64_t base = 0;  // PreviewBase::generation
    LookInputSource source = LookInputSource::processed;
    // Exposure and white balance applied after a neutral base.
    double neutralExposure = 0;
    double neutralTemperature = 0;
    double neutralTint = 0;
    double lookExposure = 0;
    // The adjustments the built-in stages read, when the recipe has adjustments.
    struct Builtin {
        double temperature, tint, noiseReduction, highlights, shadows;
        std::optional<DenoiseSettings> denoise;
        bool operator==(const Builtin&) const = default;
    };
    std::optional<Builtin> builtin;
    bool operator==(const LookStageInput&) const = default;
};

class LookRenderer {
public:
    // A renderer running `portraitStages` and `localMasks` (neither may be null: throws
    // std::invalid_argument), with its own preview base cache, which stays unused until
    // `cachesPreviewBases` is set. The program's renderer is `makeProduction`'s. `rawDecoder`
    // null: LibRaw with two threads per decode (previews, thumbnails and exports alike), so
    // parallel thumbnail renders and export workers do not oversubscribe the machine.
    LookRenderer(std::shared_ptr<PortraitStages> portraitStages, std::shared_ptr<LocalMaskStage> localMasks,
                 std::shared_ptr<RawDecoder> rawDecoder = nullptr);

    // The user default that turns the preview base cache off for the whole run.
    static constexpr std::string_view kNoPreviewCacheKey = "noPreviewCache";
    // What the application sets `cachesPreviewBases` to right after making the renderer:
    // true unless the Boolean default "noPreviewCache" is set.
    static bool cachesPreviewBasesFrom(const UserDefaults& defaults);

    // The develop pipeline: the original and its recipe to a finished picture, long edge
    // `maximumEdge` (none: full resolution). `interactive` marks a preview during a slider
    // drag; `usesBaseCache` lets the render read and fill the preview base cache; `context`
    // says whether it may keep stage results for the next render. `previewForms` (the
    // editor's drafts, which have a long edge) runs the look's finish and the film texture
    // in their preview forms: their wide blurs on reduced copies. Checks `stop` first
    // (TaskCancelled), then the recipe's version; throws RenderError.
    RenderResult renderImage(const CapturedPhoto& photo, const LookRecipe& recipe, std::optional<double> maximumEdge,
                             bool interactive, bool usesBaseCache,
                             RenderingContext context = RenderingContext::editing, std::stop_token stop = {},
                             bool previewForms = false) const;

    // A rendition: the pipeline (not interactive, with the base cache; the editing context
    // with a long edge, the export context without) and its encodings:
    // JPEG at 0.94, a thumbnail JPEG at 0.8 with a long side of at most 512 (never
    // enlarged), and with `encodesHEIF` a Display P3 HEIF at 0.9, left out when this system
    // cannot encode one. `renderMilliseconds` runs from before the pipeline to the end of
    // the encoding. Cancellation is checked before and after each encoding. Throws
    // RenderError (encodingFailed when a JPEG cannot be made) or TaskCancelled. Every render
    // on the export context (this one without a long edge, thumbnails, export files) first
    // waits at that context's memory gate (see RenderContexts.hpp).
    RenderedPhoto render(const CapturedPhoto& photo, const LookRecipe& recipe, std::optional<double> maximumEdge,
                         bool encodesHEIF, std::stop_token stop = {}) const;

    // The library's thumbnail: the pipeline at `maximumEdge` without the base cache, on the
    // export context, as a JPEG at quality 0.8. An edge that is not finite or below 1 throws
    // invalidDimensions.
    std::vector<std::uint8_t> thumbnailJPEG(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                                            std::stop_token stop = {}) const;

    // The neutral, geometry-corrected image automatic masks are computed from, at most 1024
    // pixels long: the original decoded on its own (a RAW with exposure 0 and the decoder's
    // own rendering switched off; a processed file upright and in standard range), the
    // recipe's crop box or frame aspect, then a high-quality downscale. A DNG or other RAW
    // file under the processed format throws invalidSource, a file that is no RAW under a
    // RAW format rawUnavailable. Decodes at a reduced scale when 1024 pixels allow.
    Image maskSourceImage(const CapturedPhoto& photo, const LookRecipe& recipe, bool previewSized,
                          std::stop_token stop = {}) const;

    // A small preview of the recipe's look on an image already decoded, healed and cropped:
    // halved while its long side S is above 2 x `edge`, then Lanczos-scaled to `edge`; the
    // portrait step at fast quality; exposure (clamped to -2...2); the adjustments' built-in
    // stages; the look (reduced finish); the adjustment cube (reduced); glow and grain
    // (reduced). A recipe version other than the current one or an invalid size returns the
    // image unchanged; an `edge` below 1 or not finite skips the resizing; a failing look
    // returns the portrait step's image. Never throws.
    // With `subject`, the portrait step uses that photo's face decision (see PortraitStages).
    Image applyLook(const Image& image, const LookRecipe& recipe, double edge,
                    const PortraitSubject* subject = nullptr) const;
    // The portrait subject of a render of `photo` with `recipe`'s geometry; its mask source
    // is `maskSourceImage` at preview size. It refers to `photo`, which must outlive it.
    PortraitSubject portraitSubject(const CapturedPhoto& photo, const LookRecipe& recipe,
                                    std::stop_token stop = {}) const;

    // A materialised base: images of this layer are bitmaps already, so this is the base.
    static std::optional<PreviewBase> materialize(const PreviewBase& base) { return base; }

    // Entry points (LookRendererEntryPoints.cpp): the public operations that render and
    // return a bitmap or encoded bytes; see RendererEntryPoints.hpp for their types.
    using DraftPreview = quorvel::DraftPreview;
    using ExportFormat = quorvel::ExportFormat;
    using Bitmap = quorvel::Bitmap;
    // The renderer the program runs: portrait steps and local masks on `vision`; without one
    // (null) they find nobody, as a detector that sees no one would.
    static std::shared_ptr<LookRenderer> makeProduction(std::shared_ptr<const VisionService> vision,
                                                        std::shared_ptr<RawDecoder> rawDecoder = nullptr);
    // A draft preview at `maximumEdge` on the editing context (one budget tick), with the
    // preview base cache; `interactive` marks a slider drag. Throws RenderError or
    // TaskCancelled (checked before and after making the bitmap).
    DraftPreview draftPreview(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                              bool interactive, std::stop_token stop = {}) const;
    // The full-size preview on the editing context (one budget tick), of the whole picture or
    // of `region` (image coordinates, made whole pixels and clipped to the picture; less
    // than a pixel left in either direction throws invalidDimensions).
    DraftPreview fullImagePreview(const CapturedPhoto& photo, const LookRecipe& recipe,
                                  const std::optional<Rect>& region, std::stop_token stop = {}) const;
    // An export file: the pipeline at full size on the export context without the base
    // cache, scaled down to `maximumEdge` when that is smaller than the long side (never
    // enlarged; not finite or below 1 throws invalidDimensions), encoded as `format` with
    // the given metadata (`quality` 0...1 for JPEG and HEIF). HEIF is always plain: gain
    // maps are not written on this system, so `exportHDR` changes nothing yet.
    std::vector<std::uint8_t> exportData(const CapturedPhoto& photo, const LookRecipe& recipe,
                                         std::optional<double> maximumEdge, ExportFormat format, double quality,
                                         const MetadataDictionaries* metadata, bool exportHDR,
                                         std::stop_token stop = {}) const;
    // Heal spots for one brush stroke (points normalised to the shown picture, origin top
    // left; radius normalised), found on a 1600-pixel render. Throws RenderError or
    // HealStage::HealError.
    std::vector<HealSpot> healSpot(const CapturedPhoto& photo, const LookRecipe& recipe,
                                   std::span<const ImagePoint> points, double radius, std::stop_token stop = {}) const;
    // The mask editor's tint: `mask` over the picture at `width` x `height` scaled to at most
    // 1024 pixels long. Nothing for a size that is not above 0 or a mask that cannot be made;
    // throws only a failing mask build's error and TaskCancelled.
    std::optional<Bitmap> maskOverlay(const CapturedPhoto& photo, const UserMask& mask, const LookRecipe& recipe,
                                      double width, double height, std::stop_token stop = {}) const;
    // The asynchronous forms: each runs its operation as a task of the shared pool at its
    // priority (previews userInitiated, thumbnails utility, renditions the given priority,
    // userInitiated when none); cancelling the handle cancels the render, which then ends
    // with TaskCancelled unless it had passed its last check. A rendition never makes a gain
    // map (`exportHDR` changes nothing yet, see exportData).
    TaskHandle<DraftPreview> draftPreviewTask(CapturedPhoto photo, LookRecipe recipe, double maximumEdge) const;
    TaskHandle<DraftPreview> fullImagePreviewTask(CapturedPhoto photo, LookRecipe recipe,
                                                  std::optional<Rect> region) const;
    TaskHandle<std::vector<std::uint8_t>> thumbnailJPEGTask(CapturedPhoto photo, LookRecipe recipe,
                                                            double maximumEdge) const;
    TaskHandle<RenderedPhoto> renderTask(CapturedPhoto photo, LookRecipe recipe, std::optional<double> maximumEdge,
                                         bool encodesHEIF, std::optional<TaskPriority> priority,
                                         bool exportHDR) const;

    // Empties every render cache, one at a time: the editing budget and (when built) the
    // editing context's caches (the image layer's buffer pool), the preview bases, the
    // adjustment cubes, the kept grain layers, the look stage's kept results and the local
    // mask cache.
    void purgeCaches() const;
    // The two rendering contexts and the editing budget (process-wide unless a test injects).
    std::shared_ptr<RenderContexts> contexts = RenderContexts::shared();

    bool cachesPreviewBases = false;
    std::shared_ptr<PreviewBaseCache> previewBases = std::make_shared<PreviewBaseCache>(3);
    // The stages the renderer was made with, never null.
    const std::shared_ptr<PortraitStages> portraitStages;
    const std::shared_ptr<LocalMaskStage> localMasks;
    // Told the name of each pipeline step as it runs (diagnostics and tests); may be empty.
    std::function<void(std::string_view)> stepObserver;

    // The recipe's look at its strength: strength s = 0.6 when not finite, else clamped to
    // 0...1, and 0 (or negative) returns the image unchanged; so do `natural` and `auto`.
    // Otherwise the look's cube (33 points, Display P3) cropped to the image's extent, then
    // the finish filters when the look has any. Throws RenderError::filterFailed("Look") when
    // the cube yields no image. With `input` (what the image is made of) the result is kept
    // (the last two, for inputs up to 64 MB), so a render whose look stage input is the same
    // content (a drag of a slider that acts later) reuses it, wherever that content's pixels
    // now live; `kept` tells whether it did. Kept results are used by any caller that names
    // its input. `previewSized` (an editor preview) runs the finish filters' preview form (see
    // finishFilters); it is part of what a kept result is found by.
    static Image lookStage(const Image& image, const LookRecipe& recipe, LookInputSource source, bool reduced,
                           const LookStageInput* input = nullptr, bool previewSized = false, bool* kept = nullptr);
    static LookFinish lookFinish(PhotoLook look);
    // On the cube's output p (extent E, long side L; k = 0.35 when reduced, else 1), in order:
    // clamp to 0...1; local tone (the inverted grey blurred by 0.03 L in soft light, mixed at
    // localTone x s); clarity (unsharp mask of radius 0.012 L and intensity clarity x s x k,
    // kept off skin by the input's skin mask); sharpening (unsharp mask of radius
    // max(0.0005 L, 1) and intensity (0.5 s + 0.5) sharpen x k, only its luminance added);
    // vignette (centre of E, radius 0.62 L, intensity s x vignette, falloff 0.6); crop to E.
    // `previewSized`: the clarity's wide blur (sigma 0.012 L, 8 pixels and more from 667
    // pixels on) is worked on a reduced copy, which keeps an editor preview within 2 levels
    // of the full form at a fraction of its cost; full-size and export renders never use it.
    // `skinMask`, when given, is the input's skin mask (LookLUT::colorCubeFilter) made before.
    static Image finishFilters(const Image& output, const Image& input, bool reduced, double strength,
                               const LookFinish& finish, bool previewSized = false, const Image* skinMask = nullptr);
    // a at 0, b at 1, linear between; amount clamped to 0...1.
    static Image mix(const Image& a, const Image& b, double amount);
    // a - b per colour channel (may be negative), a's extent.
    static Image difference(const Image& a, const Image& b);
    // base + the Rec. 709 luminance of d in every colour channel, base's extent.
    static Image addLuminance(const Image& detail, const Image& base);
    // Mean of the red channel quantised to 1/255: a mask's coverage. Nothing for an empty image.
    static std::optional<double> areaAverage(const Image& image);
    // The capture's mattes brought into the render's geometry: read from the original when
    // it is a processed image, else from the processed preview (never from RAW data);
    // stretched over the upright size, given the recipe's crop (or frame aspect), then
    // stretched onto `extent`. Missing or unreadable mattes are absent; never fails.
    static DepthMattes depthMattes(const CapturedPhoto& photo, const LookRecipe& recipe, double uprightWidth,
                                   double uprightHeight, const Rect& extent, const MatteReader& reader);
    static DepthMattes depthMattes(const CapturedPhoto& photo, const LookRecipe& recipe, double uprightWidth,
                                   double uprightHeight, const Rect& extent);

private:
    // The look stage keeps its last two preview-sized results (see its source).
    static void forgetLookStageResults();

    std::shared_ptr<RawDecoder> rawDecoder_;
};

}  // namespace quorvel
