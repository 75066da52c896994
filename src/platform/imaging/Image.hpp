#pragma once
// The image value every rendering stage passes around: an immutable, shared float32 pixel
// buffer with a placement in a y-up coordinate space. Operations return new images; the
// buffer behind an image is never written once the image exists, so images are cheap to
// copy and safe to share between threads.
#include <array>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <memory>

namespace quorvel {

// A rectangle in image coordinates: pixels, origin lower-left, y up.
struct Rect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2.0; }
    double midY() const { return y + height / 2.0; }
    bool isEmpty() const { return !(width > 0.0) || !(height > 0.0); }
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    bool operator==(const Rect&) const = default;
};

// What an image holds outside its extent: nothing (transparent black), or its edge
// pixels extended to infinity (a clamped image).
enum class EdgeMode { transparent, clamped };

// RGBA components; images with fewer channels read alpha as 1 and grey as r = g = b.
using Color = std::array<float, 4>;

class Image {
public:
    Image() = default;

    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // 3 for pictures, 1 for masks, 4 where alpha matters.
    int channels() const { return channels_; }
    Rect extent() const { return Rect{x_, y_, double(width_), double(height_)}; }
    EdgeMode edgeMode() const { return edge_; }
    std::size_t bytes() const { return std::size_t(width_) * height_ * channels_ * sizeof(float); }

    // Row y counted from the bottom of the extent (y up), channels interleaved.
    const float* row(int y) const { return base_ + std::ptrdiff_t(height_ - 1 - y) * stride_; }
    // Row r counted from the top, the order codecs and OpenCV use.
    const float* scanline(int r) const { return base_ + std::ptrdiff_t(r) * stride_; }
    // Floats between the starts of two consecutive rows.
    std::ptrdiff_t stride() const { return stride_; }
    // Component c of the pixel in column `column`, row `y` from the bottom.
    float at(int column, int y, int c = 0) const { return row(y)[column * channels_ + c]; }

    // Same pixels and place, other edge behaviour. `clampedToExtent()` is the usual
    // preparation for a blur or a resampling whose result is then cropped back.
    Image withEdgeMode(EdgeMode mode) const;
    Image clampedToExtent() const { return withEdgeMode(EdgeMode::clamped); }
    // Same pixels moved so that the extent starts at (x, y).
    Image placedAt(double x, double y) const;

    // A solid colour over `extent` (rounded to whole pixels).
    static Image filled(const Rect& extent, int channels, const Color& color);

    // Interleaved 8- or 16-bit buffers, top row first as codecs deliver them. Values map
    // 0...max to 0...1 with no transfer curve; the image starts at the origin.
    static Image fromInterleaved8(const std::uint8_t* pixels, int width, int height, int channels,
                                  std::size_t rowBytes);
    static Image fromInterleaved16(const std::uint16_t* pixels, int width, int height, int channels,
                                   std::size_t rowBytes);
    // Writes `outChannels` (1, 3 or 4) per pixel, clamped to 0...1 and rounded to nearest;
    // alpha is filled with the maximum when the image has none, grey is repeated into
    // colour. Asking for 1 channel of a colour image throws std::invalid_argument.
    void toInterleaved8(std::uint8_t* out, std::size_t rowBytes, int outChannels) const;
    void toInterleaved16(std::uint16_t* out, std::size_t rowBytes, int outChannels) const;

    // Frees the large buffers kept for reuse by later images of the same size (the layer
    // keeps up to 1 GB of them); for cache purges and memory warnings. With `idleFor`, only
    // those no image has taken back for at least that long.
    static void releasePooledBuffers(std::chrono::steady_clock::duration idleFor = {});

private:
    friend class ImageBuilder;
    std::shared_ptr<const float[]> data_;
    const float* base_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    double x_ = 0.0;
    double y_ = 0.0;
    EdgeMode edge_ = EdgeMode::transparent;

    friend Image cropView(const Image&, int column, int topRow, int width, int height, double x, double y);
};

// Fills a fresh buffer and then hands it over as an immutable Image. The buffer is
// uninitialised: every pixel must be written before `build`.
class ImageBuilder {
public:
    ImageBuilder(int width, int height, int channels);
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    std::ptrdiff_t stride() const { return std::ptrdiff_t(width_) * channels_; }
    float* data() { return data_.get(); }
    float* scanline(int r) { return data_.get() + std::ptrdiff_t(r) * stride(); }
    float* row(int y) { return scanline(height_ - 1 - y); }
    Image build(double x, double y, EdgeMode mode = EdgeMode::transparent) &&;

private:
    std::shared_ptr<float[]> data_;
    int width_;
    int height_;
    int channels_;
};

// A view of a pixel region of `image` (no copy), placed at (x, y).
Image cropView(const Image& image, int column, int topRow, int width, int height, double x, double y);

}  // namespace quorvel
