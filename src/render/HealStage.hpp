#pragma once
// Heal spots: covering a small round blemish with a patch copied from nearby. Two halves:
// `spotFromStroke` turns one brush stroke on the displayed picture into spots (finding, per
// stroke point, the best-matching source nearby), and `apply` composites a recipe's spots
// onto the upright working image on every render.
//
// A `HealSpot` lives in the upright, uncropped original: x and y in 0...1 from the top-left
// corner, radius a fraction of the shorter side, so it survives later crops and turns. The
// displayed picture is mapped back through the renderer's own `CropGeometry`.
//
// Bitmaps here are images at the origin whose `row(y)` is the row y pixels above the bottom
// edge, the same vertical direction as image coordinates; the search and the colour match
// read rows that way, never top-first, or they would compare mirrored surroundings.
//
// Both operations run inside the caller's task and stop with TaskCancelled between points
// and between spots when `stop` is requested. Failures: `HealStage::HealError::noSource()`.
#include "model/CropBox.hpp"
#include "model/FrameAspect.hpp"
#include "model/HealSpot.hpp"
#include "platform/imaging/Image.hpp"
#include "render/CropGeometry.hpp"
#include "render/RenderErrors.hpp"

#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace quorvel::HealStage {

inline constexpr double kMaxStrokeRadius = 0.25;  // of the displayed picture's shorter side
inline constexpr double kSearchBitmapEdge = 640;
inline constexpr double kColorMatchBitmapEdge = 64;

// `image` moved to the origin and reduced (area average) to fit `maxEdge`: with
// s = min(maxEdge / long side, 1), max(floor(w s), 1) x max(floor(h s), 1) pixels. An empty
// image gives an empty bitmap.
Image renderBitmap(const Image& image, double maxEdge);

// How badly the surroundings of a source centred at `c` would fit a destination at `p`,
// radius `r` (bitmap pixels): three rings (1.05, 1.2, 1.35 r) of 32 sample pairs each; with
// d the colour difference of a pair, E/n - 3 mu^2 + 0.5 D/n + 0.15 mu^2, where E sums |d|^2,
// mu is the mean of d's components, D sums |d - d_prev|^2 along each ring. Pairs outside the
// bitmap or not finite do not count; fewer than 24 counted pairs give infinity.
double ringScore(const Image& bitmap, ImagePoint p, ImagePoint c, double r);

// Mean Rec. 709 luma on a ring of 1.2 r around (x, y), read from the square of side 2.8 r
// (edges extended) rendered at most 64 pixels across; 0 when no sample is usable.
double ringLuma(const Image& image, double x, double y, double r);

// One spot per stroke point (points normalised to the displayed picture, origin top-left;
// points outside 0...1 or not finite are dropped), each with the best source found on the
// displayed picture, mapped back to the upright uprightWidth x uprightHeight original through
// the geometry of `aspect` and `crop`. Throws noSource for a radius that is not finite, > 0 and
// <= kMaxStrokeRadius, and for any point without an acceptable source or whose spot is not
// valid; then no spot of the stroke is returned.
std::vector<HealSpot> spotFromStroke(const Image& image, std::span<const ImagePoint> points, double radius,
                                     FrameAspect aspect, const std::optional<CropBox>& crop, double uprightWidth,
                                     double uprightHeight, std::stop_token stop = {});

// The spots composited in list order onto `image`, whose frame is the aspect frame of the
// width x height upright image the spots refer to (the pipeline passes native and the working
// image's own size). Each spot's source, shifted onto the destination and raised or lowered to
// its ring luma (by at most 0.25), is blended through a soft round mask (full inside 0.7 of
// the radius, none from the radius on). Later spots see earlier ones. Spots whose patch lies
// outside the image cost nothing. No spots: the input itself. An invalid spot throws noSource.
Image apply(const Image& image, std::span<const HealSpot> spots, FrameAspect aspect, double width, double height,
            std::stop_token stop = {});

}  // namespace quorvel::HealStage
