#pragma once
// The canvas stage's geometry as pure functions: where the draft is drawn (fitted, or zoomed
// with a clamped pan), the pixel size a draft stands for at 100 %, the fit scale, the pan
// limit, the split line, the pinch and its end, the layers that show and the tool overlay.
// Positions are in the stage's space: origin at the canvas's top left, y down, in points.
// Qt-free, so the whole stage is one table test; the stage object applies the results.
#include <optional>

#include "catalog/ActiveEditCanvasTool.hpp"
#include "catalog/BeforeAfterMode.hpp"
#include "model/CropBox.hpp"

namespace quorvel {

struct CanvasSize {
    double width = 0;
    double height = 0;
    bool operator==(const CanvasSize&) const = default;
};

struct CanvasRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    bool operator==(const CanvasRect&) const = default;
};

// What the photo is: its pixel size and crop.
struct CanvasPhotoSize {
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::optional<CropBox> crop;
};

// The edit session's fields the stage reads.
struct CanvasStageState {
    bool zoomToFit = true;
    double zoomScale = 1;
    CanvasSize panOffset;
    BeforeAfterMode beforeAfterMode = BeforeAfterMode::off;
    bool holdBefore = false;
    ActiveEditCanvasTool canvasTool = ActiveEditCanvasTool::none;
    bool hasSelectedMask = false;
    bool showMaskOverlay = true;
    bool clippingWarnings = false;  // either switch on
    bool hasClippingOverlay = false;
};

enum class CanvasToolOverlay { none, crop, heal, masks };

// Which layers the stage shows.
struct CanvasLayers {
    bool showsOriginal = false;
    bool sideBySideActive = false;
    bool splitActive = false;
    bool panEnabled = false;
    bool gestureSurface = false;
    bool clippingOverlay = false;
    CanvasToolOverlay toolOverlay = CanvasToolOverlay::none;
    bool operator==(const CanvasLayers&) const = default;
};

namespace CanvasGeometry {

inline constexpr double kFitInset = 22;
inline constexpr double kHUDBand = 44;
inline constexpr double kFitDrop = 4;
inline constexpr double kPanMargin = 40;
inline constexpr double kMinimumZoom = 0.25;
inline constexpr double kMaximumZoom = 4;
inline constexpr double kFitSnap = 1.04;
inline constexpr double kSplitMinimum = 0.05;
inline constexpr double kSplitMaximum = 0.95;
inline constexpr double kMinimumFitScale = 0.1;
// One notch of a mouse wheel (120 units of angle delta) zooms by this factor.
inline constexpr double kWheelNotchMagnification = 1.1;
inline constexpr double kWheelNotch = 120;

// Aspect fit of a w x h pixel size into a W x H container less `inset` on every side,
// centred in the whole container; the whole container when w or h is not above 0.
CanvasRect fitRect(double w, double h, double containerWidth, double containerHeight, double inset);
// The pixel size the draft (a x b) stands for at 100 %: the draft's own for a full render;
// else the photo's (cropped, turned) size, spread by the draft's aspect when uncropped.
CanvasSize displayPixelSize(int a, int b, bool draftIsFull, const CanvasPhotoSize& photo);
// The photo's pixel size, swapped for a crop with odd quarter turns; none when not set.
std::optional<CanvasSize> originalPixelSize(const CanvasPhotoSize& photo);

// The fitted rectangle: the draft in the canvas less the HUD band, 22 pt inset, 4 pt down.
CanvasRect fittedImageRect(int a, int b, CanvasSize canvas);
// The image's size in points at the state's zoom.
CanvasSize zoomedSize(CanvasSize display, double zoomScale, double scale);
// Per axis max((image - canvas) x 0.5 + 40, 0).
CanvasSize panLimit(CanvasSize image, CanvasSize canvas);
CanvasSize clampPan(CanvasSize pan, CanvasSize limit);
// Where the draft is drawn (`imageRect`): fitted at fit or with the crop tool, else zoomed,
// centred in the whole canvas and moved by the pan clamped to its limit.
CanvasRect stageImageRect(int a, int b, CanvasSize canvas, double scale, CanvasSize display,
                          const CanvasStageState& state);
// The zoom scale at which the fitted image is shown, at least 0.1.
double fitScale(int a, int b, CanvasSize canvas, double scale, CanvasSize display);

double splitX(const CanvasRect& image, double splitPosition);
// The split position for a handle dragged to `locationX`, within 0.05 ... 0.95.
double splitPositionAt(double locationX, const CanvasRect& image);

// A pinch change: the start scale (taken at the first change) and the new zoom scale.
struct PinchStep {
    double startScale = 1;
    double zoomScale = 1;
    bool operator==(const PinchStep&) const = default;
};
PinchStep pinchChange(std::optional<double> startScale, double magnification, const CanvasStageState& state,
                      double fitScale);
// Whether the pinch's end returns to fit.
bool pinchEndReturnsToFit(double zoomScale, double fitScale);
// The magnification of one wheel event of that vertical angle delta (pro rata of a notch).
double wheelMagnification(double angleDelta);
// The pan a drag writes: its start plus the translation, clamped to the limit.
CanvasSize panForDrag(CanvasSize start, CanvasSize translation, CanvasSize limit);

CanvasLayers layers(const CanvasStageState& state);

}  // namespace CanvasGeometry
}  // namespace quorvel
