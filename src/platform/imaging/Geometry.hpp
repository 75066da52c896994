#pragma once
// Placement and resampling of images. Extents are in pixels, origin lower-left, y up.
// Rectangles are snapped to the image's pixel grid by rounding each edge to the nearest
// whole pixel (halves away from zero).
#include "platform/imaging/Image.hpp"

#include <functional>

namespace quorvel::imaging {

// The part of the image inside `rect`. A transparent image is cut to the overlap (no
// copy); a clamped image is extended to fill `rect`. The result is transparent-edged.
Image crop(const Image& image, const Rect& rect);
// The usual "clamp to extent, work, crop back" preparation in one step.
inline Image clampThenCrop(const Image& image, const Rect& rect) { return crop(image.clampedToExtent(), rect); }
// Moves the image by (dx, dy); the pixels are not resampled.
Image translate(const Image& image, double dx, double dy);

// Turns an image stored with orientation tag 1-8 (the camera convention: 2 mirrored,
// 3 half turn, 4 flipped, 5 transposed, 6 needs a quarter turn clockwise, 7 transverse,
// 8 needs a quarter turn counter-clockwise) into its upright form, starting at the
// origin. Other values leave the image as it is.
Image oriented(const Image& image, int orientation);

// x' = a x + c y + tx, y' = b x + d y + ty, in y-up coordinates.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Counter-clockwise for positive angles (y up).
    static AffineTransform rotation(double radians);
    // First this, then `next`.
    AffineTransform then(const AffineTransform& next) const;
    // The identity when the transform is not invertible.
    AffineTransform inverted() const;
};

// Resamples the image through `transform` onto the pixel grid of `outputExtent`
// (bilinear; outside the source its edge mode applies: replicated when clamped,
// transparent otherwise).
Image affine(const Image& image, const AffineTransform& transform, const Rect& outputExtent);
// Rotates by `degrees` (counter-clockwise when positive) and zooms by `zoom` about the
// centre of the extent, keeping the extent; edges are replicated so no empty corners show.
Image straighten(const Image& image, double degrees, double zoom);

enum class ScaleQuality {
    area,     // high-quality downsampling (pixel-area average)
    lanczos,  // Lanczos-3; along a shrinking axis the kernel widens by the factor (antialiased),
              // enlarging both axes uses 8x8 Lanczos taps
    linear,   // bilinear sampling
};
// Scales about the coordinate origin: the extent becomes (x sx, y sy, w sx, h sy) with the
// size rounded to whole pixels (at least 1).
Image scale(const Image& image, double sx, double sy, ScaleQuality quality);
inline Image scale(const Image& image, double s, ScaleQuality quality) { return scale(image, s, s, quality); }
// Stretches the image to exactly width x height pixels, keeping its origin.
Image resize(const Image& image, int width, int height, ScaleQuality quality);

// Writes row y (top first) of a picture, `channels` interleaved floats a pixel, into `out`.
// Called from several threads at once, and for some rows more than once.
using RowSource = std::function<void(int y, float* out)>;
// What scale(picture, factor, ScaleQuality::area) gives for a width x height picture at
// the origin whose rows `source` makes on demand, without the whole picture ever being held:
// for a producer of rows (a decoder) that would otherwise fill a large picture only to shrink
// it. The factor is at most 1.
Image shrinkRows(int width, int height, int channels, double factor, const RowSource& source);

}  // namespace quorvel::imaging
