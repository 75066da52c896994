#include "support/VisionFixtures.hpp"

#include "platform/codecs/ImageDecoder.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

namespace quorvel::testing {

std::string skimageDataFolder() { return QUORVEL_SKIMAGE_DATA; }

Image loadSample(const std::string& fileName) {
    const std::string folder = skimageDataFolder();
    if (folder.empty()) return {};
    std::ifstream in(folder + "/" + fileName, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) return {};
    try {
        const Image decoded = decodeImage(bytes);
        // Grey samples come as one channel; the vision layer takes pictures.
        if (decoded.channels() == 3) return decoded.placedAt(0, 0);
        ImageBuilder b(decoded.width(), decoded.height(), 3);
        for (int y = 0; y < decoded.height(); ++y)
            for (int x = 0; x < decoded.width(); ++x)
                for (int c = 0; c < 3; ++c) b.row(y)[x * 3 + c] = decoded.at(x, y, decoded.channels() == 1 ? 0 : c);
        return std::move(b).build(0, 0);
    } catch (...) {
        return {};
    }
}

Image scaledToLongSide(const Image& picture, int longSide) {
    const double k = double(longSide) / std::max(picture.width(), picture.height());
    if (k == 1) return picture;
    return imaging::scale(picture.placedAt(0, 0), k, k < 1 ? imaging::ScaleQuality::area : imaging::ScaleQuality::lanczos)
        .placedAt(0, 0);
}

Image mirrored(const Image& picture) { return imaging::oriented(picture, 2); }

namespace {

// Bilinear sample at pixel-centre coordinates (x across, y up), edges extended.
void sample(const Image& image, double x, double y, float* out) {
    const int w = image.width(), h = image.height(), n = image.channels();
    x = std::clamp(x - 0.5, 0.0, double(w - 1));
    y = std::clamp(y - 0.5, 0.0, double(h - 1));
    const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const double fx = x - x0, fy = y - y0;
    for (int c = 0; c < n; ++c) {
        const double top = image.at(x0, y0, c) * (1 - fx) + image.at(x1, y0, c) * fx;
        const double bottom = image.at(x0, y1, c) * (1 - fx) + image.at(x1, y1, c) * fx;
        out[c] = float(top * (1 - fy) + bottom * fy);
    }
}

struct Lid {
    double left, right;  // corners across
    double lower;        // the lower lid's height (y up)
    double upper;        // the upper lid's height
};

// Six outline points: corner, two upper-lid points, corner, two lower-lid points (y up, so
// the upper lid is the pair with the larger heights).
Lid lidOf(const std::vector<VisionPoint>& eye, const Rect& origin) {
    double left = eye[0].x, right = eye[0].x;
    for (const VisionPoint& p : eye) left = std::min(left, p.x), right = std::max(right, p.x);
    const double upper = std::max((eye[1].y + eye[2].y) / 2, (eye[4].y + eye[5].y) / 2);
    const double lower = std::min((eye[1].y + eye[2].y) / 2, (eye[4].y + eye[5].y) / 2);
    return {left - origin.x, right - origin.x, lower - origin.y, upper - origin.y};
}

}  // namespace

Image eyesShut(const Image& picture, const VisionFace& face) {
    if (face.leftEye.size() != 6 || face.rightEye.size() != 6) return picture;
    const Rect e = picture.extent();
    const int w = picture.width(), h = picture.height(), n = picture.channels();
    ImageBuilder b(w, h, n);
    for (int y = 0; y < h; ++y) std::copy_n(picture.row(y), std::size_t(w) * n, b.row(y));
    const Image source = picture.placedAt(0, 0);
    for (const Lid& lid : {lidOf(face.leftEye, e), lidOf(face.rightEye, e)}) {
        const double width = lid.right - lid.left;
        const double opening = std::max(lid.upper - lid.lower, 1.0);
        // The lid's skin: a band above the upper lid (clear of the lashes) as tall as 0.6 of
        // the eye's width, stretched down over the eye to just below the lower lid, where the
        // lashes of a closed eye make a dark line.
        const double skinFrom = lid.upper + 0.35 * opening, skin = 0.6 * width;
        const double top = skinFrom + skin, bottom = lid.lower - 0.2 * opening;
        const double lashes = lid.lower + 0.05 * opening, lashWidth = std::max(0.12 * opening, 0.8);
        const double pad = 0.3 * width, half = width / 2 + pad, centre = (lid.left + lid.right) / 2;
        for (int y = std::max(0, int(bottom)); y < std::min(h, int(std::ceil(top))); ++y) {
            for (int x = std::max(0, int(centre - half)); x < std::min(w, int(std::ceil(centre + half))); ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                if (cy < bottom || cy > top) continue;
                // Full pull over the eye, easing off beyond its corners.
                const double u = std::abs(cx - centre) / half;
                const double plateau = width / 2 / half;
                const double weight = u <= plateau ? 1.0 : 0.5 + 0.5 * std::cos(M_PI * (u - plateau) / (1 - plateau));
                const double t = (cy - bottom) / (top - bottom);
                const double sy = cy + weight * (skinFrom + t * skin - cy);
                float* out = b.row(y) + std::size_t(x) * n;
                sample(source, cx, sy, out);
                const double line = std::exp(-0.5 * std::pow((cy - lashes) / lashWidth, 2)) * weight;
                for (int c = 0; c < n; ++c) out[c] *= float(1 - 0.6 * line);
            }
        }
    }
    return std::move(b).build(e.x, e.y);
}

namespace {

using Shape = bool (*)(double u, double v);  // unit coordinates, v down from the top

Image rasterise(int width, int height, const std::vector<Shape>& shapes) {
    ImageBuilder b(width, height, 1);
    // Four samples per pixel, so the outline is soft by a pixel as a hand-drawn mask is.
    for (int r = 0; r < height; ++r) {
        float* out = b.scanline(r);
        for (int c = 0; c < width; ++c) {
            int inside = 0;
            for (const auto& [dx, dy] : std::array<std::pair<double, double>, 4>{{{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}}) {
                const double u = (c + dx) / width, v = (r + dy) / height;
                if (std::any_of(shapes.begin(), shapes.end(), [&](Shape s) { return s(u, v); })) ++inside;
            }
            out[c] = float(inside) / 4;
        }
    }
    return std::move(b).build(0, 0);
}

bool inEllipse(double u, double v, double cu, double cv, double ru, double rv) {
    const double a = (u - cu) / ru, b = (v - cv) / rv;
    return a * a + b * b <= 1;
}

// Inside the polygon (even-odd rule).
template <std::size_t N>
bool inPolygon(double u, double v, const std::array<std::pair<double, double>, N>& p) {
    bool in = false;
    for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
        const auto [ui, vi] = p[i];
        const auto [uj, vj] = p[j];
        if ((vi > v) != (vj > v) && u < (uj - ui) * (v - vi) / (vj - vi) + ui) in = !in;
    }
    return in;
}

}  // namespace

Image cupMask(int width, int height) {
    // Traced on the 600 x 400 original, in its pixels divided by its size.
    return rasterise(width, height,
                     {
                         // The saucer.
                         [](double u, double v) { return inEllipse(u, v, 278.0 / 600, 231.0 / 400, 202.0 / 600, 157.0 / 400); },
                         // The cup's rim and body.
                         [](double u, double v) { return inEllipse(u, v, 290.0 / 600, 112.0 / 400, 119.0 / 600, 95.0 / 400); },
                         // The spoon's handle, up to its end by the rim.
                         [](double u, double v) {
                             static constexpr std::array<std::pair<double, double>, 4> handle{
                                 {{360.0 / 600, 240.0 / 400}, {402.0 / 600, 68.0 / 400}, {424.0 / 600, 72.0 / 400}, {384.0 / 600, 244.0 / 400}}};
                             return inPolygon(u, v, handle);
                         },
                     });
}

Image catMask(int width, int height) {
    // Traced on the 451 x 300 original: everything but the backdrop right of the head and
    // the bright corner above the left ear.
    return rasterise(width, height, {[](double u, double v) {
                         static constexpr std::array<std::pair<double, double>, 10> cat{
                             {{0.0, 1.0}, {0.0, 60.0 / 300}, {40.0 / 451, 0.0}, {400.0 / 451, 0.0}, {388.0 / 451, 60.0 / 300},
                              {372.0 / 451, 120.0 / 300}, {362.0 / 451, 180.0 / 300}, {358.0 / 451, 230.0 / 300},
                              {372.0 / 451, 270.0 / 300}, {385.0 / 451, 1.0}}};
                         return inPolygon(u, v, cat);
                     }});
}

Image composite(const Image& subject, const Image& mask, const Image& backdrop) {
    const int w = backdrop.width(), h = backdrop.height();
    ImageBuilder b(w, h, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float m = mask.at(x, y);
            for (int c = 0; c < 3; ++c) b.row(y)[x * 3 + c] = m * subject.at(x, y, c) + (1 - m) * backdrop.at(x, y, c);
        }
    return std::move(b).build(0, 0);
}

Image plainBackdrop(int width, int height) { return Image::filled(Rect{0, 0, double(width), double(height)}, 3, {0.32f, 0.36f, 0.42f, 1}); }

Image busyBackdrop(int width, int height) {
    std::mt19937 random(20'240'601);
    std::uniform_real_distribution<double> unit(0, 1);
    ImageBuilder b(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) b.row(y)[x * 3 + c] = float(0.15 + 0.1 * unit(random));
    // Overlapping blotches of many colours and sizes, as leaves, books or a crowd make.
    const double side = std::max(width, height);
    for (int i = 0; i < 160; ++i) {
        const double cx = unit(random) * width, cy = unit(random) * height;
        const double r = (0.02 + 0.07 * unit(random)) * side;
        const std::array<float, 3> colour{float(unit(random)), float(unit(random)), float(unit(random))};
        for (int y = std::max(0, int(cy - r)); y < std::min(height, int(cy + r) + 1); ++y)
            for (int x = std::max(0, int(cx - r)); x < std::min(width, int(cx + r) + 1); ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d > r) continue;
                for (int c = 0; c < 3; ++c) {
                    float& v = b.row(y)[x * 3 + c];
                    v = 0.3f * v + 0.7f * colour[c] * float(0.8 + 0.2 * std::sin(0.9 * (x + y)));
                }
            }
    }
    return imaging::srgbDecoded(std::move(b).build(0, 0));
}

double intersectionOverUnion(const Image& a, const Image& b) {
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    long both = 0, either = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool p = a.at(x, y) >= 0.5f, q = b.at(x, y) >= 0.5f;
            both += p && q;
            either += p || q;
        }
    return either == 0 ? 1.0 : double(both) / double(either);
}

double shareInside(const Image& mask, const Image& truth) {
    const int w = std::min(mask.width(), truth.width()), h = std::min(mask.height(), truth.height());
    long inside = 0, all = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (mask.at(x, y) < 0.5f) continue;
            ++all;
            inside += truth.at(x, y) >= 0.5f;
        }
    return all == 0 ? 1.0 : double(inside) / double(all);
}

}  // namespace quorvel::testing
