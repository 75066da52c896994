#pragma once
// The facade through which the rest of the program renders catalog photos: it turns a
// catalog photo into the renderer's input (reading the original through `OriginalCache`) and
// offers a sized rendition, a full-resolution rendition, small previews of film looks and
// the automatic film choice. It never touches the catalog.
//
// Rules:
// - Holds no mutable state of its own; every operation may run on any thread, at the same
//   time as the others. Operations block their caller; call them from a task.
// - `stop` is the caller's cancellation: renditions and drafts run as user-initiated tasks
//   of the shared pool that a stop request cancels.
// - `capturedPhoto` and the renditions throw; the look previews and the automatic film
//   choice swallow every failure (an empty map, no look).
#include "catalog/CatalogPhoto.hpp"
#include "model/CapturedPhoto.hpp"
#include "model/LookRecipe.hpp"
#include "model/PhotoLook.hpp"
#include "model/RenderedPhoto.hpp"
#include "render/LookRenderer.hpp"
#include "render/OriginalCache.hpp"
#include "render/RenderErrors.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string_view>

namespace quorvel {

class UserDefaults;
class VisionService;

class RenderService {
public:
    using RenderFailure = quorvel::RenderFailure;
    // 8-bit RGBA sRGB bitmaps, one per look.
    using LookPreviews = std::map<PhotoLook, Bitmap>;
    // Receives each batch of finished look previews (at most 4) on the calling thread, before
    // the next look is rendered; a receiver that wants them elsewhere posts them itself.
    using BatchReceiver = std::function<void(const LookPreviews&)>;

    // The user default that turns on the HDR gain map of full-resolution renditions.
    static constexpr std::string_view kAdaptiveHDRKey = "export.adaptiveHDR";
    static constexpr double kLookPreviewEdge = 360;
    static constexpr double kLookPreviewLookEdge = 1280;
    static constexpr std::size_t kLookPreviewBatch = 4;
    static constexpr double kAutoFilmEdge = 512;

    // `vision` finds faces for the automatic film choice (null: no faces); `defaults` holds
    // "export.adaptiveHDR" and "dialFilms.v3" and is read on every call.
    RenderService(std::shared_ptr<const LookRenderer> renderer, std::shared_ptr<const VisionService> vision,
                  std::shared_ptr<const UserDefaults> defaults,
                  std::shared_ptr<OriginalCache> originals = std::make_shared<OriginalCache>());

    const std::shared_ptr<const LookRenderer> renderer;
    const std::shared_ptr<OriginalCache> originals;

    // The renderer's input for the photo: its original's bytes, id, capture time (the import
    // time when there is none), format and lower-cased extension. Throws
    // RenderFailure::missingOriginal when no file is at the photo's path, or the read's
    // std::system_error.
    CapturedPhoto capturedPhoto(const CatalogPhoto& photo) const;

    // A rendition with long edge `maximumEdge`, no HEIF, no gain map. Throws what
    // `capturedPhoto` and the renderer throw, TaskCancelled when stopped.
    RenderedPhoto render(const CatalogPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                         std::stop_token stop = {}) const;
    // A full-resolution rendition with HEIF; the gain map is asked for when
    // "export.adaptiveHDR" is true (this system writes none yet).
    RenderedPhoto renderFullResolution(const CatalogPhoto& photo, const LookRecipe& recipe,
                                       std::stop_token stop = {}) const;

    // Small previews of `looks` on one 360-pixel draft of the photo with the recipe's look
    // set to natural, in the given order, handed to `receiver` in batches of four (the rest
    // after the last look). Stops between looks when `stop` is requested; the previews made
    // so far are returned and the unfinished batch is not handed over. `natural` is the
    // draft itself; a look that cannot be applied is left out.
    LookPreviews lookPreviews(const CatalogPhoto& photo, const LookRecipe& recipe, std::span<const PhotoLook> looks,
                              const BatchReceiver& receiver = {}, std::stop_token stop = {}) const;

    // The film look the scene analysis picks for the photo (its recipe with natural look and
    // no adjustments, drafted at 512 pixels and analysed upright as drafted), avoiding the
    // user's dial films through the look's sibling. Nothing when the photo cannot be drafted.
    std::optional<PhotoLook> autoFilm(const CatalogPhoto& photo, std::stop_token stop = {}) const;

private:
    RenderedPhoto rendition(const CatalogPhoto& photo, const LookRecipe& recipe, std::optional<double> maximumEdge,
                            bool encodesHEIF, bool exportHDR, std::stop_token stop) const;
    DraftPreview draft(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                       std::stop_token stop) const;

    std::shared_ptr<const VisionService> vision_;
    std::shared_ptr<const UserDefaults> defaults_;
};

}  // namespace quorvel
