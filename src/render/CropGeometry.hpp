#pragma once
// The renderer's one image geometry: what turns an upright, uncropped image into the framed
// picture a recipe asks for, and the same map for points, both ways. The pipeline, the heal
// stage and the depth mattes all use it, so a point the user touches on the rendered picture
// maps back to the pixel it shows.
//
// Order (fixed): quarter turns and horizontal flip; then the straighten rotation about the
// centre, zoomed by the cover scale so no empty corner shows; then the crop rectangle, which
// refers to the turned and straightened frame (y counted from its top edge). Without a crop
// box the recipe's frame aspect crops instead: the largest centred rectangle of that ratio.
// Coordinates are pixels, origin lower-left, y up; the rendered picture starts at the origin.
//
//   CropGeometry g(width, height, recipe.aspect, recipe.crop);
//   Image out = g.apply(upright);               // upright is width x height
//   ImagePoint p = g.map({x, y});              // upright -> out
//   ImagePoint q = g.unmap(p);                 // out -> upright
#include "model/CropBox.hpp"
#include "model/FrameAspect.hpp"
#include "platform/codecs/PixelLimits.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/Image.hpp"

#include <optional>

namespace quorvel {

struct LookRecipe;

struct ImagePoint {
    double x = 0;
    double y = 0;
};

inline ImagePoint applyTransform(const imaging::AffineTransform& t, ImagePoint p) {
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// The point form of `imaging::oriented`: maps a point of a width x height image at the origin,
// stored with orientation tag 1-8, to the same spot of its upright form (also at the origin).
// Pixel centres map to pixel centres. Other tags give the identity.
imaging::AffineTransform orientationTransform(int orientation, double width, double height);

// The orientation tag that applies a crop box's quarter turns and flip (after `clamped()`):
// not flipped, 0...3 turns give 1, 6, 3, 8; flipped give 2, 7, 4, 5.
int cropOrientation(const CropBox& box);

// The largest rectangle of the aspect's width-to-height ratio centred in `rect` (square 1,
// wide 1.6, r16x9 16/9, r185 1.85, r239 2.39); native returns `rect`. The side that shrinks is
// rounded to whole pixels (halves away from zero); the origin moves by the floor of half the
// difference on each axis.
Rect aspectFrame(const Rect& rect, FrameAspect aspect);

// The whole-pixel size of a rectangle that a render may allocate. Throws
// RenderError::invalidDimensions when a value is not finite, a side is under 1 or over
// kMaxPixelSide, or the area is over kMaxPixelCount (bounds inclusive, checked before and
// after rounding halves away from zero), so the size returned always fits the limits.
PixelSize validatedPixelSize(const Rect& rect);

class CropGeometry {
public:
    // The geometry for an upright image of width x height (pixels, at the origin). The crop box
    // is normalised with `clamped()`; with a box the aspect is not used.
    CropGeometry(double width, double height, FrameAspect aspect, const std::optional<CropBox>& crop);
    static CropGeometry of(const LookRecipe& recipe, double width, double height);

    double uprightWidth() const { return width_; }
    double uprightHeight() const { return height_; }
    // Orientation tag of the turns and flip (1 when none), the straighten angle in degrees
    // (counter-clockwise) and its cover zoom (1 without straighten).
    int orientation() const { return orientation_; }
    double angle() const { return angle_; }
    double zoom() const { return zoom_; }
    // (0, 0, Wo, Ho): the turned frame, in which the straighten rotation keeps the extent.
    Rect turnedExtent() const { return turned_; }
    // The part of the turned and straightened frame that the picture shows, whole pixels.
    Rect frame() const { return frame_; }
    // Upright points to points of the turned and straightened frame (before the crop).
    const imaging::AffineTransform& transform() const { return transform_; }
    bool isIdentity() const;

    // Upright point -> point of the rendered picture, and back.
    ImagePoint map(ImagePoint upright) const;
    ImagePoint unmap(ImagePoint rendered) const;

    // The rendered picture of an upright image of this geometry's size, placed at the origin.
    // Turns and flips move pixels exactly; only the straighten step resamples (bilinear).
    Image apply(const Image& upright) const;

private:
    double width_;
    double height_;
    FrameAspect aspect_;
    std::optional<CropBox> crop_;  // clamped
    int orientation_ = 1;
    double angle_ = 0;
    double zoom_ = 1;
    Rect turned_;
    Rect frame_;
    imaging::AffineTransform transform_;
    imaging::AffineTransform inverse_;
};

// The geometry of `recipe` (its crop box, else its aspect) on `image`, translated to the origin
// first; the result is at the origin.
Image applyGeometry(const Image& image, const LookRecipe& recipe);
// The crop box alone (turns, flip, straighten, crop rectangle).
Image applyCrop(const Image& image, const CropBox& box);

}  // namespace quorvel
