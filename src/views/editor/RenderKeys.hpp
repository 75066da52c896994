#pragma once
// What the photo canvas renders, as plain values: the render key and the before key derived
// from the editor state and the canvas's size, the edges behind them, and the preview
// request each render stamps. Qt-free and pure, so the whole derivation is one table test.
#include <cstdint>
#include <optional>

#include "catalog/ActiveEditCanvasTool.hpp"
#include "catalog/BeforeAfterMode.hpp"
#include "model/CaptureFormat.hpp"
#include "model/LookRecipe.hpp"
#include "platform/base/Uuid.hpp"
#include "render/PreviewRequest.hpp"

namespace quorvel {

// The editor state the keys read (the model's edit session, copied).
struct CanvasEditInputs {
    bool interacting = false;
    bool zoomToFit = true;
    double zoomScale = 1.0;
    BeforeAfterMode beforeAfterMode = BeforeAfterMode::off;
    bool holdBefore = false;
    ActiveEditCanvasTool canvasTool = ActiveEditCanvasTool::none;
};

// Identity of one render of the active photo.
struct RenderKey {
    Uuid id;
    LookRecipe recipe;
    double edge = 0;  // pixels
    bool full = false;
    bool interactive = false;
    bool operator==(const RenderKey&) const = default;
};

// Identity of the before (unedited) render; it holds no recipe, so edits never restart it.
struct BeforeKey {
    Uuid id;
    BeforeAfterMode mode = BeforeAfterMode::off;
    double edge = 0;  // the target edge, never capped
    // The recipe's geometry, which the before picture shares so the two halves line up.
    std::optional<CropBox> crop;
    FrameAspect aspect = FrameAspect::native;
    bool operator==(const BeforeKey&) const = default;
};

namespace CanvasKeys {

// Drafts while a recipe edit is under way are at most this long.
inline constexpr double kInteractiveEdge = 1280;
inline constexpr double kMinimumEdge = 512;
inline constexpr double kMaximumEdge = 4096;
inline constexpr double kEdgeStep = 256;
// The scale used until the canvas knows its window's.
inline constexpr double kDefaultScale = 2;
inline constexpr double kFullDeadline = 2.0;
inline constexpr double kDraftDeadline = 0.15;

// The canvas's long side in pixels, rounded up to a multiple of 256, within 512 ... 4096.
// Sizes that are not finite or not above 0 count as 0 (the smallest edge).
double targetEdge(double width, double height, double scale);
// The target edge, capped at 1280 while interacting.
double renderEdge(double targetEdge, bool interacting);

// The unedited picture replaces the recipe: the held or toggled before view, unless the crop
// tool owns the canvas.
bool showsOriginal(const CanvasEditInputs& inputs);
// The recipe the render task draws: the unedited recipe while showing the original; with the
// crop tool the native aspect and a full-frame crop keeping the recipe's angle, quarter turns
// and flip, so the crop overlay can range over the whole frame.
LookRecipe recipeToRender(const LookRecipe& photoRecipe, const CanvasEditInputs& inputs);
// A render at the photo's own pixel size: zoomed to 100 % or more, not fitted, no crop tool,
// not the original and not side by side.
bool wantsFull(const CanvasEditInputs& inputs);

RenderKey renderKey(const Uuid& id, const LookRecipe& photoRecipe, const CanvasEditInputs& inputs, double width,
                    double height, double scale);
BeforeKey beforeKey(const Uuid& id, const LookRecipe& recipe, const CanvasEditInputs& inputs, double width,
                    double height, double scale);

// What "before" shows beside or across the edited picture: the unedited look with the key's
// geometry (crop, straighten, quarter turns, flip, or the frame aspect), so the halves match.
LookRecipe beforeRecipe(const BeforeKey& key);

// The request a render of `key` stamps with the next revision and the current uptime.
PreviewRequest previewRequest(const RenderKey& key, std::uint64_t revision, double issuedAt);

// Whether a before draft of that long side, of the key's photo, covers enough of the wanted
// edge (at least the integer part of 0.75 x edge) to be kept.
bool beforeDraftCovers(int draftLongSide, double edge);

// The quick first picture of the render that follows a drag of a RAW photo: the settled recipe
// drawn as the drag drew it (interactive, at the drag's edge), from the cached neutral base
// with exposure and white balance applied after it, shown until the settled render, which
// decodes again, replaces it. None when `next` does not settle a drag of `previous`'s photo,
// is a render at full size, or the photo is not RAW (a processed base has no such cost).
std::optional<RenderKey> settlingDraftKey(const std::optional<RenderKey>& previous, const RenderKey& next,
                                          CaptureFormat format);

}  // namespace CanvasKeys
}  // namespace quorvel
