#pragma once
// Colour handling of the image layer. The working space is linear extended sRGB: sRGB
// primaries, D65 white, no transfer curve, values below 0 and above 1 allowed. Display P3
// shares sRGB's white and transfer curve but has wider primaries.
#include "platform/imaging/Image.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quorvel::imaging {

// Row-major 3x3 matrix acting on column vectors (r, g, b).
struct Matrix3 {
    std::array<double, 9> m{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<double, 3> apply(const std::array<double, 3>& v) const;
    Matrix3 operator*(const Matrix3& o) const;
    Matrix3 inverted() const;
};

namespace color {

// Luma weights of linear RGB: Rec. 709 (sRGB primaries) and Display P3 primaries.
inline constexpr std::array<double, 3> kRec709Luma{0.2126, 0.7152, 0.0722};
inline constexpr std::array<double, 3> kDisplayP3Luma{0.2289746, 0.6917385, 0.0792869};

// The sRGB transfer curve (also Display P3's), mirrored for negative values so that
// extended values survive: encode = 12.92 x below 0.0031308, else 1.055 x^(1/2.4) - 0.055.
double srgbEncode(double linear);
double srgbDecode(double encoded);

const Matrix3& linearSrgbToXyz();
const Matrix3& xyzToLinearSrgb();
const Matrix3& linearSrgbToLinearP3();
const Matrix3& linearP3ToLinearSrgb();

// CIE xy chromaticity of a light of `kelvin` shifted by `tint` across the Planckian locus
// (positive tint towards magenta: one unit is 1/3000 of uv distance; Krystek's
// approximation of the locus, temperatures clamped to 1000...25000 K).
std::array<double, 2> chromaticity(double kelvin, double tint);
// Bradford adaptation in linear sRGB that maps white `from` (xy) onto white `to` (xy).
Matrix3 bradfordAdaptation(const std::array<double, 2>& from, const std::array<double, 2>& to);

}  // namespace colour

// Image forms of the transfer curve and primaries changes (alpha untouched).
Image srgbEncoded(const Image& image);
// srgbEncoded(image).toInterleaved8(out, rowBytes, outChannels) in one pass, without the
// encoded float picture in between: the same bytes, for previews made many times a second.
void srgbEncodedInterleaved8(const Image& image, std::uint8_t* out, std::size_t rowBytes, int outChannels);
Image srgbDecoded(const Image& image);
Image convertPrimaries(const Image& image, const Matrix3& matrix);
// Working space to Display P3 with its transfer curve applied, and back.
Image toDisplayP3(const Image& image);
Image fromDisplayP3(const Image& image);

// out = R.(r,g,b,a), G.(...), B.(...), A.(...) plus bias; alpha reads as 1 without an alpha
// channel, and a grey image is read as r = g = b and keeps only the red result.
struct ColorMatrix {
    Color r{1, 0, 0, 0};
    Color g{0, 1, 0, 0};
    Color b{0, 0, 1, 0};
    Color a{0, 0, 0, 1};
    Color bias{0, 0, 0, 0};
    static ColorMatrix gain(float k) { return {{k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, k, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}}; }
};
Image colorMatrix(const Image& image, const ColorMatrix& matrix);
// One component (0 red, 1 green, 2 blue, 3 alpha) as a single-channel image with the same
// extent and edge mode: how a grey mask held in colour becomes a one-channel mask or an 8-bit
// grey buffer. Grey images read r = g = b, images without alpha read alpha 1. A component
// outside 0...3 throws std::invalid_argument.
Image extractChannel(const Image& image, int component);
// Each component clamped to min...max (the only colour op that clamps).
Image colorClamp(const Image& image, const Color& min = {0, 0, 0, 0}, const Color& max = {1, 1, 1, 1});
// rgb x 2^ev.
Image exposureAdjust(const Image& image, double ev);
// sign(v) |v|^power on rgb, so negative values keep their sign.
Image gammaAdjust(const Image& image, double power);
// Grey = Rec. 709 luma; rgb' = (grey + saturation (rgb - grey) + brightness - 0.5) contrast + 0.5.
Image colorControls(const Image& image, double saturation, double brightness = 0.0, double contrast = 1.0);
// rgb' = grey + (rgb - grey)(1 + amount (1 - s)) with s = clamp(max - min, 0, 1): weak colours gain most.
Image vibrance(const Image& image, double amount);
// Treats the picture as lit by a light of `neutral` (kelvin, tint) and adapts it to a light of
// `targetNeutral` (Bradford); a lower neutral than target makes the picture cooler.
Image temperatureAndTint(const Image& image, std::array<double, 2> neutral, std::array<double, 2> targetNeutral = {6500, 0});
// rgb' = 1 - rgb.
Image colorInvert(const Image& image);
// Each of r, g, b becomes 1 when above `threshold`, else 0.
Image colorThreshold(const Image& image, double threshold);
// r, g and b all become min(r, g, b) (respectively max).
Image minimumComponent(const Image& image);
Image maximumComponent(const Image& image);
// Each of r, g, b through the monotone cubic (Fritsch-Carlson) through the points (sorted by
// x); beyond the first and last point the end segments continue as straight lines.
struct CurvePoint {
    double x;
    double y;
};
Image toneCurve(const Image& image, const std::vector<CurvePoint>& points);

// A colour cube: dimension^3 RGBA entries, red fastest, then green, then blue.
struct ColorCube {
    int dimension = 0;
    std::vector<float> data;
    bool isValid() const;
    static ColorCube identity(int dimension);
};
// Trilinear lookup with r, g, b clamped to 0...1; alpha = image alpha x cube alpha.
// Nothing when the cube's data does not match its dimension.
std::optional<Image> colorCube(const Image& image, const ColorCube& cube);
// The same, with the cube indexed by Display P3 colours with the sRGB transfer curve:
// the working colour is converted into that space, looked up, and converted back. The
// conversions stay within 1e-5 of exact arithmetic (relative to the largest component).
std::optional<Image> colorCubeWithColorSpace(const Image& image, const ColorCube& cube);
// For interactive previews, the same lookup about three times as fast for a cube whose red
// entries depend on the red coordinate alone, green on green and blue on blue, with alpha 1
// (tone and curve adjustments make such cubes): one table per channel from the Display P3
// component to the decoded result. Within about half an 8-bit level of the lookup above.
// Nothing for an invalid or any other cube, or one whose entries reach beyond -1.5...1.5 or
// bend too sharply between lattice points for the tables to follow within that bound.
std::optional<Image> draftColorCubeWithColorSpace(const Image& image, const ColorCube& cube);
// Such a cube given by its entries along each axis: entry (r, g, b) is (red[r], green[g],
// blue[b], 1), lattice coordinate i standing for i / (n - 1). The same draft lookup without
// making the cube; nothing when the axes differ in length, have fewer than 2 entries, or
// reach or bend beyond the bounds above.
struct CubeAxes {
    std::vector<float> red, green, blue;
};
std::optional<Image> draftColorCubeWithColorSpace(const Image& image, const CubeAxes& axes);
// The same, and from the same coordinates the red of `maskCube`'s result as a one-channel
// image: a mask looked up from the colours the cube reads, at the cost of one channel.
// `maskCube` is grey (r = g = b in every entry). Nothing for an empty image, an invalid cube,
// cubes of different dimensions or a mask cube that is not grey.
std::optional<std::pair<Image, Image>> colorCubeWithColorSpaceAndMask(const Image& image, const ColorCube& cube,
                                                                      const ColorCube& maskCube);

}  // namespace quorvel::imaging
