/*
 * Turns a crop box or a frame aspect into a point transform and a frame rectangle, then uses the
 * same values to cut images and to map points. The constructor derives everything in a fixed
 * order: turns and flip, straighten, crop rectangle and last the inverse; map, unmap and apply
 * read what it stored. Points and pixels follow separate code paths, so a change to one step must
 * be made in both the transform and the image path, or mapped points drift off the picture.
 */
#include "render/CropGeometry.hpp"

#include "model/LookRecipe.hpp"
#include "render/RenderErrors.hpp"

#include <cmath>
#include <numbers>

namespace quorvel {

using imaging::AffineTransform;

// The six values are a, b, c, d, tx, ty as applyTransform reads them. Tag 6 on a 300 x 200 image
// sends (10, 20) to (20, 290), inside the upright 200 x 300.
AffineTransform orientationTransform(int orientation, double w, double h) {
    // Written for y-up coordinates; each row is where (x, y) lands in the upright image.
    switch (orientation) {
    case 2: return {-1, 0, 0, 1, w, 0};   // (w - x, y)
    case 3: return {-1, 0, 0, -1, w, h};  // (w - x, h - y)
    case 4: return {1, 0, 0, -1, 0, h};   // (x, h - y)
    case 5: return {0, -1, -1, 0, h, w};  // (h - y, w - x)
    case 6: return {0, -1, 1, 0, 0, w};   // (y, w - x): a quarter turn clockwise
    case 7: return {0, 1, 1, 0, 0, 0};    // (y, x)
    case 8: return {0, 1, -1, 0, h, 0};   // (h - y, x): a quarter turn counter-clockwise
    default: return {};
    }
}

int cropOrientation(const CropBox& box) {
    static constexpr int plain[4] = {1, 6, 3, 8};
    static constexpr int mirrored[4] = {2, 7, 4, 5};
    // A turn count outside 0...3 would index past the tables, so it yields the identity tag, and
    // the flip is dropped with it.
    if (box.quarterTurns < 0 || box.quarterTurns > 3) return 1;
    return box.flipped ? mirrored[box.quarterTurns] : plain[box.quarterTurns];
}

namespace {

double aspectRatio(FrameAspect aspect) {
    switch (aspect) {
    case FrameAspect::square: return 1.0;
    case FrameAspect::wide: return 1.6;
    case FrameAspect::r16x9: return 16.0 / 9.0;
    case FrameAspect::r185: return 1.85;
    case FrameAspect::r239: return 2.39;
    case FrameAspect::native: break;
    }
    // Zero stands for no fixed ratio; aspectFrame then returns its rectangle whole.
    return 0.0;
}

}  // namespace

Rect aspectFrame(const Rect& rect, FrameAspect aspect) {
    const double ratio = aspectRatio(aspect);
    if (ratio <= 0 || rect.isEmpty()) return rect;
    double w = rect.width, h = rect.height;
    // For 4000 x 3000 at 16:9, 1.78 exceeds 1.33, so the width stays and the height becomes 2250,
    // starting at y 375. A square goes the other way: 3000 wide, starting at x 500.
    if (ratio > rect.width / rect.height)
        h = std::round(rect.width / ratio);
    else
        w = std::round(ratio * rect.height);
    return {rect.x + std::floor((rect.width - w) / 2), rect.y + std::floor((rect.height - h) / 2), w, h};
}

PixelSize validatedPixelSize(const Rect& rect) {
    for (double v : {rect.x, rect.y, rect.width, rect.height})
        if (!std::isfinite(v)) throw RenderError::invalidDimensions();
    const double side = double(kMaxPixelSide);
    // The area is multiplied in double, where two large sides cannot overflow as integers would.
    if (!(rect.width >= 1 && rect.height >= 1) || rect.width > side || rect.height > side ||
        rect.width * rect.height > double(kMaxPixelCount))
        throw RenderError::invalidDimensions();
    // Rounding may still push a size that passed just over the area limit; the size handed
    // out is what gets allocated, so it is checked too.
    const auto w = std::int64_t(std::round(rect.width)), h = std::int64_t(std::round(rect.height));
    if (!withinPixelLimits(w, h)) throw RenderError::invalidDimensions();
    return {int(w), int(h)};
}

CropGeometry::CropGeometry(double width, double height, FrameAspect aspect, const std::optional<CropBox>& crop)
    : width_(width), height_(height), aspect_(aspect) {
    if (crop) crop_ = crop->clamped();
    turned_ = Rect{0, 0, width, height};
    frame_ = turned_;
    if (!crop_) {
        frame_ = aspectFrame(turned_, aspect);
        inverse_ = transform_.inverted();
        return;
    }
    const CropBox& c = *crop_;
    orientation_ = cropOrientation(c);
    transform_ = orientationTransform(orientation_, width, height);
    // Tags 5 to 8 swap the sides, and both the cover scale and the crop rectangle below need the
    // turned size.
    if (orientation_ >= 5) turned_ = Rect{0, 0, height, width};
    frame_ = turned_;
    if (c.angle != 0) {
        angle_ = c.angle;
        zoom_ = CropBox::coverScale(turned_.width, turned_.height, c.angle);
        // Scaling and rotation act about the origin, so the centre is moved there first and moved
        // back last.
        transform_ = transform_.then(AffineTransform::translation(-turned_.midX(), -turned_.midY()))
                         .then(AffineTransform::scaling(zoom_, zoom_))
                         .then(AffineTransform::rotation(c.angle * std::numbers::pi / 180.0))
                         .then(AffineTransform::translation(turned_.midX(), turned_.midY()));
    }
    if (c.x != 0 || c.y != 0 || c.width != 1 || c.height != 1) {
        const double W = turned_.width, H = turned_.height;
        // The box counts y from the top while pixels count from the bottom. With H 3000, y 0.1 and
        // height 0.5 the rectangle starts at 1200 and ends at 2700, leaving 300 above it.
        const Rect r{std::round(c.x * W), std::round((1 - c.y - c.height) * H), std::max(1.0, std::round(c.width * W)),
                     std::max(1.0, std::round(c.height * H))};
        // Position and size are rounded separately and can overshoot: W 5 with x 0.5 and width 0.5
        // gives 3 + 3 = 6, which is cut back to 5.
        frame_ = r.intersection(turned_);
    }
    // Must come after the last change to transform_, since unmap relies on the two matching.
    inverse_ = transform_.inverted();
}

CropGeometry CropGeometry::of(const LookRecipe& recipe, double width, double height) {
    return CropGeometry(width, height, recipe.aspect, recipe.crop);
}

// The zoom needs no test, because it leaves 1 only together with a non-zero angle.
bool CropGeometry::isIdentity() const { return orientation_ == 1 && angle_ == 0 && frame_ == turned_; }

ImagePoint CropGeometry::map(ImagePoint upright) const {
    const ImagePoint p = applyTransform(transform_, upright);
    return {p.x - frame_.x, p.y - frame_.y};
}

// Undoes map in reverse order: the frame's origin is added back before the inverse transform.
ImagePoint CropGeometry::unmap(ImagePoint rendered) const {
    return applyTransform(inverse_, {rendered.x + frame_.x, rendered.y + frame_.y});
}

Image CropGeometry::apply(const Image& upright) const {
    if (upright.isEmpty()) return upright;
    // The stored frame fits one size only, so another size gets its own geometry. That one is
    // built from the image's own sides, so the call does not recurse again.
    if (upright.width() != width_ || upright.height() != height_)
        return CropGeometry(upright.width(), upright.height(), aspect_, crop_).apply(upright);
    Image image = upright.extent().x == 0 && upright.extent().y == 0 ? upright : upright.placedAt(0, 0);
    if (orientation_ != 1) image = imaging::oriented(image, orientation_);
    if (angle_ != 0) image = imaging::straighten(image, angle_, zoom_);
    if (frame_ != turned_) image = imaging::crop(image, frame_).placedAt(0, 0);
    return image;
}

Image applyGeometry(const Image& image, const LookRecipe& recipe) {
    return CropGeometry(image.width(), image.height(), recipe.aspect, recipe.crop).apply(image);
}

Image applyCrop(const Image& image, const CropBox& box) {
    return CropGeometry(image.width(), image.height(), FrameAspect::native, box).apply(image);
}

}  // namespace quorvel
