/*
 * Forwards render calls to a shared render service and its renderer, handing over the stop token
 * except for the photo capture, which tests it beforehand. The base class supplies throwing bodies
 * for heal search and mask overlay, so a renderer without them fails loudly and does not pass for
 * one that found nothing. shareDraft stands apart: it wraps a finished preview in a shared pointer
 * whose deleter hands the pixel memory on for reuse.
 */
#include "views/editor/EditorRenderer.hpp"

#include <stdexcept>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "render/DraftPixels.hpp"
#include "render/RenderService.hpp"

namespace quorvel {

SharedDraft shareDraft(DraftPreview draft) {
    // The deleter runs on whichever thread drops the last reference, so the hand-over to
    // DraftPixels is not tied to one thread.
    return SharedDraft(new DraftPreview(std::move(draft)), [](const DraftPreview* shared) {
        // Made non-const above; nobody holds it any more.
        auto* owned = const_cast<DraftPreview*>(shared);
        // Moved out before the delete, which would otherwise free the bitmap along with the
        // preview.
        DraftPixels::give(std::move(owned->rgba));
        delete owned;
    });
}

std::vector<HealSpot> EditorRenderer::healSpot(const CapturedPhoto&, const LookRecipe&, std::span<const ImagePoint>,
                                               double, std::stop_token) const {
    throw std::runtime_error("This renderer can't search for heal sources.");
}

ServiceEditorRenderer::ServiceEditorRenderer(std::shared_ptr<const RenderService> service)
    : service_(std::move(service)) {
    // Tests the member, as the parameter has been moved from. The forwarding methods rely on this
    // and use the service without a null test.
    if (!service_) throw std::invalid_argument("ServiceEditorRenderer needs a render service");
}

std::shared_ptr<EditorRenderer> ServiceEditorRenderer::of(AppModel& model) {
    // The result shares ownership of the service and keeps no reference to the model.
    return std::make_shared<ServiceEditorRenderer>(model.render().renderService());
}

CapturedPhoto ServiceEditorRenderer::capturedPhoto(const CatalogPhoto& photo, std::stop_token stop) const {
    // The service call below takes no stop token, so a stop is noticed here only before it starts;
    // a later one has to wait for the next call that looks at the token.
    throwIfCancelled(stop);
    return service_->capturedPhoto(photo);
}

DraftPreview ServiceEditorRenderer::draftPreview(const CapturedPhoto& photo, const LookRecipe& recipe,
                                                 double maximumEdge, bool interactive, std::stop_token stop) const {
    return service_->renderer->draftPreview(photo, recipe, maximumEdge, interactive, stop);
}

DraftPreview ServiceEditorRenderer::fullImagePreview(const CapturedPhoto& photo, const LookRecipe& recipe,
                                                     std::stop_token stop) const {
    // The empty optional fills a parameter that this interface does not offer its callers.
    return service_->renderer->fullImagePreview(photo, recipe, std::nullopt, stop);
}

std::vector<std::uint8_t> ServiceEditorRenderer::thumbnailJPEG(const CapturedPhoto& photo, const LookRecipe& recipe,
                                                               double maximumEdge, std::stop_token stop) const {
    return service_->renderer->thumbnailJPEG(photo, recipe, maximumEdge, stop);
}

std::optional<Bitmap> EditorRenderer::maskOverlay(const CapturedPhoto&, const UserMask&, const LookRecipe&, double,
                                                  double, std::stop_token) const {
    throw std::runtime_error("This renderer draws no mask overlay.");
}

std::optional<Bitmap> ServiceEditorRenderer::maskOverlay(const CapturedPhoto& photo, const UserMask& mask,
                                                         const LookRecipe& recipe, double width, double height,
                                                         std::stop_token stop) const {
    return service_->renderer->maskOverlay(photo, mask, recipe, width, height, stop);
}

std::vector<HealSpot> ServiceEditorRenderer::healSpot(const CapturedPhoto& photo, const LookRecipe& recipe,
                                                      std::span<const ImagePoint> points, double radius,
                                                      std::stop_token stop) const {
    // The span only views the caller's points, so they must stay alive and unchanged until this
    // call returns.
    return service_->renderer->healSpot(photo, recipe, points, radius, stop);
}

}  // namespace quorvel
