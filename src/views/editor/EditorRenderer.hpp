#pragma once
// The renders the photo canvas asks for, as one seam: the production form goes through the
// application model's render service, the tests' form holds each call until the test ends it.
// Every call blocks its caller and is made off the main thread (from the task pool's
// user-initiated lane); a stop request asks it to end with TaskCancelled. Errors are thrown
// with their user-facing sentence as what().
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "model/CapturedPhoto.hpp"
#include "model/LookRecipe.hpp"
#include "model/UserMask.hpp"
#include "render/RendererEntryPoints.hpp"

namespace quorvel {

class AppModel;
class RenderService;

// A preview on screen: 8-bit sRGB RGBA, shared and never changed once made.
using SharedDraft = std::shared_ptr<const DraftPreview>;
// `draft` shared; once the last holder lets it go, its bitmap is kept for the next draft of
// its size (DraftPixels), so a drag's drafts are written into memory already in use.
SharedDraft shareDraft(DraftPreview draft);

class EditorRenderer {
public:
    virtual ~EditorRenderer() = default;
    // The renderer's input for the photo; throws the missing-original failure when its file is gone.
    virtual CapturedPhoto capturedPhoto(const CatalogPhoto& photo, std::stop_token stop) const = 0;
    // A draft with long edge `maximumEdge`; `interactive` while a recipe edit is under way.
    virtual DraftPreview draftPreview(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                                      bool interactive, std::stop_token stop) const = 0;
    // The whole picture at its own pixel size.
    virtual DraftPreview fullImagePreview(const CapturedPhoto& photo, const LookRecipe& recipe,
                                          std::stop_token stop) const = 0;
    // The library thumbnail's JPEG bytes, long edge `maximumEdge` (called from the utility lane).
    virtual std::vector<std::uint8_t> thumbnailJPEG(const CapturedPhoto& photo, const LookRecipe& recipe,
                                                    double maximumEdge, std::stop_token stop) const = 0;
    // The mask editor's tint of `mask` at `width` x `height` (premultiplied RGBA, at most 1024
    // pixels long); none when the mask finds no region. A renderer without one throws.
    virtual std::optional<Bitmap> maskOverlay(const CapturedPhoto& photo, const UserMask& mask,
                                              const LookRecipe& recipe, double width, double height,
                                              std::stop_token stop) const;
    // The heal spots for one brush stroke (points normalised to the shown picture, origin top
    // left; `radius` the brush fraction of its shorter side). Throws the heal stage's
    // no-source error when no patch fits. A renderer without a spot search throws a plain
    // failure, so a heal never silently finds nothing.
    virtual std::vector<HealSpot> healSpot(const CapturedPhoto& photo, const LookRecipe& recipe,
                                           std::span<const ImagePoint> points, double radius,
                                           std::stop_token stop) const;
};

// The program's renderer: the render service the model was built with.
class ServiceEditorRenderer final : public EditorRenderer {
public:
    explicit ServiceEditorRenderer(std::shared_ptr<const RenderService> service);
    // The model's render service; throws std::invalid_argument when the model has none.
    static std::shared_ptr<EditorRenderer> of(AppModel& model);

    CapturedPhoto capturedPhoto(const CatalogPhoto& photo, std::stop_token stop) const override;
    DraftPreview draftPreview(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                              bool interactive, std::stop_token stop) const override;
    DraftPreview fullImagePreview(const CapturedPhoto& photo, const LookRecipe& recipe,
                                  std::stop_token stop) const override;
    std::vector<std::uint8_t> thumbnailJPEG(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                                            std::stop_token stop) const override;
    std::optional<Bitmap> maskOverlay(const CapturedPhoto& photo, const UserMask& mask, const LookRecipe& recipe,
                                      double width, double height, std::stop_token stop) const override;
    std::vector<HealSpot> healSpot(const CapturedPhoto& photo, const LookRecipe& recipe,
                                   std::span<const ImagePoint> points, double radius,
                                   std::stop_token stop) const override;

private:
    std::shared_ptr<const RenderService> service_;
};

}  // namespace quorvel
