#include "platform/imaging/Image.hpp"

#include "platform/base/LargeBlocks.hpp"
#include "platform/imaging/detail/Parallel.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace quorvel {

using namespace imaging::detail;

Rect Rect::intersection(const Rect& o) const {
    const double x0 = std::max(minX(), o.minX()), y0 = std::max(minY(), o.minY());
    const double x1 = std::min(maxX(), o.maxX()), y1 = std::min(maxY(), o.maxY());
    if (!(x1 > x0) || !(y1 > y0)) return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& o) const {
    if (isEmpty()) return o;
    if (o.isEmpty()) return *this;
    const double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
    const double x1 = std::max(maxX(), o.maxX()), y1 = std::max(maxY(), o.maxY());
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

Image Image::withEdgeMode(EdgeMode mode) const {
    Image copy = *this;
    copy.edge_ = mode;
    return copy;
}

Image Image::placedAt(double x, double y) const {
    Image copy = *this;
    copy.x_ = x;
    copy.y_ = y;
    return copy;
}

Image cropView(const Image& image, int column, int topRow, int width, int height, double x, double y) {
    Image v = image;
    if (width <= 0 || height <= 0) return Image{};
    v.base_ = image.scanline(topRow) + std::ptrdiff_t(column) * image.channels();
    v.width_ = width;
    v.height_ = height;
    v.x_ = x;
    v.y_ = y;
    return v;
}

namespace {

// Large buffers freed by one render are handed to the next one of the same size: a fresh
// 300 MB allocation is mapped anew and page-faulted in on every pass, which costs more than
// many of the kernels themselves. The same holds for a slider drag's previews (a 1280-pixel
// picture is 13 MB): each tick's stages would otherwise fault in and zero a dozen fresh
// buffers, a quarter of the tick. The pool keeps at most kPoolBytes and only exact sizes.
constexpr std::size_t kPoolMinFloats = std::size_t(1) << 20;  // 4 MB and up
constexpr std::size_t kPoolBytes = std::size_t(1) << 30;

// Large buffers are mapped on their own, in plain 4 KiB pages: on the virtual machines we
// measure on, a fresh transparent huge page costs far more to fault in than its 512 small
// pages (a 24 MP decode spent 0.9 s of system time on its 288 MB picture with huge pages,
// 0.2 s without), and the pool keeps the pages of every later picture anyway.
// They are also left out of forked children (the RAW open check forks): otherwise every
// fork write-protects them, and the next picture written into a pooled buffer faults each
// of its pages in again. No child reads a picture; the check reads only the original.
std::size_t mappedBytes(std::size_t floats) {
    static const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    return (floats * sizeof(float) + page - 1) / page * page;
}

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer watches only what the allocator hands out: there, large pictures
// come from it, so reads and writes past their ends are still caught.
float* allocateLarge(std::size_t floats) {
    void* p = std::aligned_alloc(64, mappedBytes(floats));
    if (!p) throw std::bad_alloc();
    return static_cast<float*>(p);
}

void freeLarge(float* p, std::size_t) { std::free(p); }
#else
float* allocateLarge(std::size_t floats) {
    const std::size_t bytes = mappedBytes(floats);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, bytes, MADV_DONTFORK);
    return static_cast<float*>(p);
}

void freeLarge(float* p, std::size_t floats) { munmap(p, mappedBytes(floats)); }
#endif

struct BufferPool {
    struct Idle {
        std::size_t floats;
        float* buffer;
        std::chrono::steady_clock::time_point since;
    };
    std::mutex mutex;
    std::vector<Idle> free;  // oldest first
    std::size_t bytes = 0;

    float* take(std::size_t n) {
        std::lock_guard lock(mutex);
        for (auto it = free.rbegin(); it != free.rend(); ++it)
            if (it->floats == n) {
                float* p = it->buffer;
                bytes -= n * sizeof(float);
                free.erase(std::next(it).base());
                return p;
            }
        return nullptr;
    }
    void give(std::size_t n, float* p) {
        std::lock_guard lock(mutex);
        free.push_back({n, p, std::chrono::steady_clock::now()});
        bytes += n * sizeof(float);
        while (bytes > kPoolBytes) {
            bytes -= free.front().floats * sizeof(float);
            freeLarge(free.front().buffer, free.front().floats);
            free.erase(free.begin());
        }
    }
};

BufferPool& pool() {
    static BufferPool* p = new BufferPool;  // never destroyed: images may outlive statics
    return *p;
}

std::shared_ptr<float[]> allocateFloats(std::size_t n) {
    if (n < kPoolMinFloats) return std::shared_ptr<float[]>(new float[n]);
    float* p = pool().take(n);
    if (!p) p = allocateLarge(n);
    return std::shared_ptr<float[]>(p, [n](float* q) { pool().give(n, q); });
}

}  // namespace

void Image::releasePooledBuffers(std::chrono::steady_clock::duration idleFor) {
    BufferPool& p = pool();
    const auto before = std::chrono::steady_clock::now() - idleFor;
    std::lock_guard lock(p.mutex);
    std::erase_if(p.free, [&](const BufferPool::Idle& idle) {
        if (idleFor.count() > 0 && idle.since > before) return false;
        p.bytes -= idle.floats * sizeof(float);
        freeLarge(idle.buffer, idle.floats);
        return true;
    });
    // The malloc pool's idle blocks (the RAW reader's sensor buffers, among others) go too.
    largeblocks::releaseIdle(idleFor);
}

ImageBuilder::ImageBuilder(int width, int height, int channels)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), channels_(channels) {
    if (channels != 1 && channels != 3 && channels != 4)
        throw std::invalid_argument("image channel count must be 1, 3 or 4");
    // Uninitialised on purpose: zero-filling a 24 MP buffer costs a full extra pass.
    data_ = allocateFloats(std::size_t(width_) * height_ * channels_);
}

Image ImageBuilder::build(double x, double y, EdgeMode mode) && {
    Image img;
    if (width_ == 0 || height_ == 0) return img;
    img.data_ = std::move(data_);
    img.base_ = img.data_.get();
    img.stride_ = stride();
    img.width_ = width_;
    img.height_ = height_;
    img.channels_ = channels_;
    img.x_ = x;
    img.y_ = y;
    img.edge_ = mode;
    return img;
}

Image Image::filled(const Rect& extent, int channels, const Color& color) {
    const double x0 = std::round(extent.minX()), y0 = std::round(extent.minY());
    const int w = int(std::round(extent.maxX()) - x0), h = int(std::round(extent.maxY()) - y0);
    if (extent.isEmpty() || w <= 0 || h <= 0) return Image{};
    ImageBuilder b(w, h, channels);
    withChannels(channels, [&]<int C>() {
        const Px px{color[0], color[1], color[2], color[3]};
        forRows(h, b.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r)
                for (int i = 0; i < w; ++i) store<C>(b.scanline(r) + i * C, px);
        });
        return 0;
    });
    return std::move(b).build(x0, y0);
}

namespace {

template <class T>
Image fromInterleaved(const T* pixels, int width, int height, int channels, std::size_t rowBytes, float maxValue) {
    if (width <= 0 || height <= 0) return Image{};
    if (!pixels) throw std::invalid_argument("no pixel buffer");
    if (rowBytes < std::size_t(width) * channels * sizeof(T)) throw std::invalid_argument("row bytes too small");
    ImageBuilder b(width, height, channels);
    const float scale = 1.0f / maxValue;
    forRows(height, b.stride(), [&](int r0, int r1) {
        for (int r = r0; r < r1; ++r) {
            const T* s = reinterpret_cast<const T*>(reinterpret_cast<const std::uint8_t*>(pixels) + r * rowBytes);
            float* d = b.scanline(r);
            for (std::ptrdiff_t i = 0; i < b.stride(); ++i) d[i] = float(s[i]) * scale;
        }
    });
    return std::move(b).build(0, 0);
}

template <class T>
void toInterleaved(const Image& img, T* out, std::size_t rowBytes, int outChannels, float maxValue) {
    if (img.isEmpty()) return;
    if (outChannels != 1 && outChannels != 3 && outChannels != 4)
        throw std::invalid_argument("output channel count must be 1, 3 or 4");
    if (outChannels == 1 && img.channels() != 1)
        throw std::invalid_argument("a colour image has no single-channel form here");
    if (rowBytes < std::size_t(img.width()) * outChannels * sizeof(T)) throw std::invalid_argument("row bytes too small");
    auto q = [maxValue](float v) {
        v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // also maps NaN to 0
        return T(v * maxValue + 0.5f);
    };
    withChannels(img.channels(), [&]<int C>() {
        forRows(img.height(), img.stride(), [&](int r0, int r1) {
            for (int r = r0; r < r1; ++r) {
                const float* s = img.scanline(r);
                T* d = reinterpret_cast<T*>(reinterpret_cast<std::uint8_t*>(out) + r * rowBytes);
                for (int i = 0; i < img.width(); ++i) {
                    const Px p = load<C>(s + i * C);
                    T* o = d + i * outChannels;
                    o[0] = q(p.r);
                    if (outChannels >= 3) { o[1] = q(p.g); o[2] = q(p.b); }
                    if (outChannels == 4) o[3] = q(p.a);
                }
            }
        });
        return 0;
    });
}

}  // namespace

Image Image::fromInterleaved8(const std::uint8_t* pixels, int width, int height, int channels, std::size_t rowBytes) {
    return fromInterleaved(pixels, width, height, channels, rowBytes, 255.0f);
}

Image Image::fromInterleaved16(const std::uint16_t* pixels, int width, int height, int channels, std::size_t rowBytes) {
    return fromInterleaved(pixels, width, height, channels, rowBytes, 65535.0f);
}

void Image::toInterleaved8(std::uint8_t* out, std::size_t rowBytes, int outChannels) const {
    toInterleaved(*this, out, rowBytes, outChannels, 255.0f);
}

void Image::toInterleaved16(std::uint16_t* out, std::size_t rowBytes, int outChannels) const {
    toInterleaved(*this, out, rowBytes, outChannels, 65535.0f);
}

}  // namespace quorvel
