#include "platform/codecs/CodecError.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/codecs/WhiteBalance.hpp"
#include "platform/codecs/detail/ExifBridge.hpp"
#include "platform/codecs/detail/FormatHeaders.hpp"
#include "platform/codecs/detail/RawOpenProbe.hpp"
#include "platform/imaging/Color.hpp"
#include "platform/imaging/Geometry.hpp"

#include <libraw/libraw.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <omp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

namespace quorvel {
namespace {

[[noreturn]] void fail(CodecErrorKind kind, const std::string& what) { throw CodecError(kind, what); }

// dcraw's flip code to the EXIF orientation it stands for.
int orientationOfFlip(int flip) {
    static constexpr int table[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? table[flip] : 1;
}

struct DataErrors {
    bool any = false;
};

void recordDataError(void* data, const char*, const int) { static_cast<DataErrors*>(data)->any = true; }

// Opens `bytes` in `raw`, which must be fresh or recycled. LibRaw reads from the buffer
// in place, without copying or writing to it.
void openLibRaw(LibRaw& raw, std::span<const std::uint8_t> bytes, DataErrors* errors) {
    raw.set_dataerror_handler(recordDataError, errors);
    const int rc = raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size());
    if (rc != LIBRAW_SUCCESS) fail(CodecErrorKind::rawUnavailable, std::string("RAW: ") + libraw_strerror(rc));
}

// Shared buffers whose bytes a checking process has opened: a filter made again from the same
// live buffer (every decode of a known original makes one) needs no second check, since the
// bytes cannot change while shared. Known by the buffer's owner, not its address, so a new
// buffer at a freed one's address is checked again. The last few buffers only.
class CheckedBuffers {
public:
    static CheckedBuffers& shared() {
        static CheckedBuffers buffers;
        return buffers;
    }
    bool contains(const SharedBytes& bytes) const {
        std::lock_guard lock(mutex_);
        for (const auto& known : known_)
            if (!known.expired() && !known.owner_before(bytes) && !bytes.owner_before(known)) return true;
        return false;
    }
    void add(const SharedBytes& bytes) {
        std::lock_guard lock(mutex_);
        std::erase_if(known_, [](const auto& known) { return known.expired(); });
        known_.push_front(bytes);
        if (known_.size() > kLimit) known_.pop_back();
    }

private:
    static constexpr std::size_t kLimit = 32;
    mutable std::mutex mutex_;
    std::deque<std::weak_ptr<const ByteBuffer>> known_;
};

// LibRaw with its black-level step reachable: the half-size path below folds the black
// levels exactly as LibRaw's own processing would before it reads the raw values.
class LibRawProcessor final : public LibRaw {
public:
    LibRawProcessor() : LibRaw(LIBRAW_OPTIONS_NONE) {}
    using LibRaw::adjust_bl;
};

// LibRaw processors kept between files. A LibRaw is a 750 KB object whose constructor
// clears it and builds its tables, every page of it faulted in afresh when it is made per
// file; a batch of thumbnails or an import's header reads takes the few a worker pool
// needs over and over instead. A processor comes back emptied (recycle) with the options
// a new one has, so no setting of one file reaches the next.
class ProcessorPool {
public:
    static ProcessorPool& shared() {
        static ProcessorPool* pool = new ProcessorPool;  // never destroyed: decodes may run at exit
        return *pool;
    }
    LibRawProcessor* take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                LibRawProcessor* raw = idle_.back().release();
                idle_.pop_back();
                return raw;
            }
        }
        return new LibRawProcessor;
    }
    void give(LibRawProcessor* raw) {
        std::unique_ptr<LibRawProcessor> owned(raw);
        owned->recycle();
        owned->imgdata.params = defaults_;
        std::lock_guard lock(mutex_);
        if (idle_.size() < kIdleLimit) idle_.push_back(std::move(owned));
    }

private:
    ProcessorPool() {
        const auto fresh = std::make_unique<LibRawProcessor>();
        defaults_ = fresh->imgdata.params;
    }
    static constexpr std::size_t kIdleLimit = 8;
    std::mutex mutex_;
    std::vector<std::unique_ptr<LibRawProcessor>> idle_;
    libraw_output_params_t defaults_{};
};

struct GiveBack {
    void operator()(LibRawProcessor* raw) const { ProcessorPool::shared().give(raw); }
};
using Processor = std::unique_ptr<LibRawProcessor, GiveBack>;

std::atomic<bool> directHalfSize{true};

// The first open of outside bytes: checked in a child process first (see RawOpenProbe),
// unless `checked` says these very bytes passed that check before.
Processor openLibRaw(std::span<const std::uint8_t> bytes, DataErrors* errors, bool checked = false) {
    if (!checked && codecs::detail::probeRawOpen(bytes) == codecs::detail::RawProbeResult::crashed)
        fail(CodecErrorKind::rawUnavailable, "RAW: the file crashed the RAW reader in a checking process");
    Processor raw(ProcessorPool::shared().take());
    openLibRaw(*raw, bytes, errors);
    return raw;
}

// What a filter reads from a file's header: kept with an unpacked file so that a decode of
// the same bytes neither opens them again nor reads their metadata again.
struct HeaderFacts {
    PixelSize native;
    PixelSize rawArea;
    ImageProperties properties;
    imaging::Matrix3 rgbCam;
    imaging::Matrix3 xyzToCamera;
    std::array<double, 3> asShotMul{1, 1, 1};
    whitebalance::TemperatureTint asShot;
};

// Whether the system has too little memory left to keep `bytes` more: less than a GiB
// besides them. Unknown counts as enough.
bool memoryIsShort(std::size_t bytes) {
    std::FILE* meminfo = std::fopen("/proc/meminfo", "re");
    if (!meminfo) return false;
    char line[256];
    unsigned long long availableKiB = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, meminfo))
        found = std::sscanf(line, "MemAvailable: %llu kB", &availableKiB) == 1;
    std::fclose(meminfo);
    return found && availableKiB * 1024ULL < (1ULL << 30) + bytes;
}

// Unpacked files kept for the next decode of the same bytes with other settings (a settled
// preview after a drag of the exposure or white balance): LibRaw processes again from its
// raw buffer after one unpack, so such a decode skips opening, reading and unpacking the
// file. Known by the shared buffer itself, held here so it cannot change or go. An entry's
// processor is out while a decode uses it (take, then put back), so each is used by one
// decode at a time; a decode that finds it out reads the file afresh. The most recent
// `kLimit` files only; released whole by `releaseKeptRawData` and not kept while the
// system's memory is short.
class KeptUnpacks {
public:
    static KeptUnpacks& shared() {
        static KeptUnpacks* kept = new KeptUnpacks;  // never destroyed: decodes may run at exit
        return *kept;
    }
    std::shared_ptr<const HeaderFacts> header(const SharedBytes& bytes) const {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.bytes == bytes) return e.header;
        return nullptr;
    }
    // The unpacked processor of `bytes`, if one is kept and not in use.
    Processor take(const SharedBytes& bytes) {
        std::lock_guard lock(mutex_);
        for (Entry& e : entries_)
            if (e.bytes == bytes && e.raw) {
                heldBytes_ -= e.rawBytes;
                e.rawBytes = 0;
                return std::move(e.raw);
            }
        return nullptr;
    }
    // Keeps `raw`, unpacked from `bytes`, as the most recent entry; the least recent beyond
    // the limit go.
    void put(const SharedBytes& bytes, std::shared_ptr<const HeaderFacts> header, Processor raw, std::size_t rawBytes) {
        std::vector<Processor> dropped;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.bytes == bytes; });
            if (it == entries_.end()) {
                entries_.push_front(Entry{bytes, std::move(header), nullptr, 0});
            } else {
                entries_.splice(entries_.begin(), entries_, it);
            }
            Entry& e = entries_.front();
            heldBytes_ -= e.rawBytes;
            dropped.push_back(std::move(e.raw));
            e.raw = std::move(raw);
            e.rawBytes = rawBytes;
            heldBytes_ += rawBytes;
            while (entries_.size() > kLimit) {
                heldBytes_ -= entries_.back().rawBytes;
                dropped.push_back(std::move(entries_.back().raw));
                entries_.pop_back();
            }
        }
        // The dropped processors give their buffers back outside the lock.
    }
    void release() {
        std::list<Entry> dropped;
        std::lock_guard lock(mutex_);
        dropped.swap(entries_);
        heldBytes_ = 0;
    }
    std::size_t heldBytes() const {
        std::lock_guard lock(mutex_);
        return heldBytes_;
    }

private:
    static constexpr std::size_t kLimit = 2;
    struct Entry {
        SharedBytes bytes;
        std::shared_ptr<const HeaderFacts> header;
        Processor raw;  // null while a decode has it out
        std::size_t rawBytes = 0;
    };
    mutable std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
    std::size_t heldBytes_ = 0;
};

// LibRaw's parallel steps are OpenMP loops run by the calling thread's team; its size is a
// per-thread setting, so it is set for the decode and put back afterwards, leaving the
// thread as it was for whatever else runs on it.
class OpenMPThreadCap {
public:
    explicit OpenMPThreadCap(int threads) : previous_(omp_get_max_threads()) { omp_set_num_threads(threads); }
    ~OpenMPThreadCap() { omp_set_num_threads(previous_); }
    OpenMPThreadCap(const OpenMPThreadCap&) = delete;
    OpenMPThreadCap& operator=(const OpenMPThreadCap&) = delete;

private:
    int previous_;
};

// Hands the whole pages inside [begin, end) back to the system; they read as zeros from
// then on. Used on LibRaw's processed buffer once its rows are converted, so that the
// float picture grows into memory the processed one gives up rather than beside all of
// it (up to 8 bytes a pixel less at the peak). Only pages strictly inside the
// allocation are touched, so the allocator's own bookkeeping is never lost; LibRaw does
// not read the buffer again before freeing it. Only for large buffers, where it pays.
void releasePages(const void* begin, const void* end) {
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t b = (std::uintptr_t(begin) + page - 1) & ~(page - 1);
    const std::uintptr_t e = std::uintptr_t(end) & ~(page - 1);
    if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_DONTNEED);
}

constexpr std::size_t kReleaseMinBytes = std::size_t(16) << 20;

void fillFallbackMetadata(const LibRaw& raw, MetadataDictionaries& m) {
    const auto& other = raw.imgdata.other;
    const auto& id = raw.imgdata.idata;
    if (other.iso_speed > 0) m.exif[std::string(property::isoSpeedRatings)] = std::vector<double>{double(other.iso_speed)};
    if (other.shutter > 0) m.exif[std::string(property::exposureTime)] = double(other.shutter);
    if (other.aperture > 0) m.exif[std::string(property::fNumber)] = double(other.aperture);
    if (other.focal_len > 0) m.exif[std::string(property::focalLength)] = double(other.focal_len);
    if (id.make[0]) m.tiff[std::string(property::make)] = std::string(id.make);
    if (id.model[0]) m.tiff[std::string(property::model)] = std::string(id.model);
}

class LibRawFilter final : public RawFilter {
public:
    LibRawFilter(SharedBytes data, ImageType typeHint, int maxThreads)
        : data_(std::move(data)), maxThreads_(std::max(1, maxThreads)) {
        const std::span<const std::uint8_t> bytes = bytesOf(data_);
        if (auto kept = KeptUnpacks::shared().header(data_)) {
            // Opened and unpacked in this process before: its header as read then.
            native_ = kept->native;
            rawArea_ = kept->rawArea;
            props_ = kept->properties;
            props_.type = typeHint == ImageType::unknown ? probeImageType(bytes) : typeHint;
            rgbCam_ = kept->rgbCam;
            xyzToCamera_ = kept->xyzToCamera;
            asShotMul_ = kept->asShotMul;
            asShot_ = kept->asShot;
            header_ = std::move(kept);
            initialSettings();
            return;
        }
        const bool checked = CheckedBuffers::shared().contains(data_);
        raw_ = openLibRaw(bytes, &errors_, checked);
        if (!checked) CheckedBuffers::shared().add(data_);
        open_ = true;
        const auto& s = raw_->imgdata.sizes;
        native_ = {int(std::min<unsigned>(s.width, 1u << 30)), int(std::min<unsigned>(s.height, 1u << 30))};
        rawArea_ = {int(std::min<unsigned>(s.raw_width, 1u << 30)), int(std::min<unsigned>(s.raw_height, 1u << 30))};

        props_.type = typeHint == ImageType::unknown ? probeImageType(bytes) : typeHint;
        props_.pixelWidth = native_.width;
        props_.pixelHeight = native_.height;
        props_.orientation = orientationOfFlip(s.flip);
        props_.bitsPerComponent = 16;
        codecs::detail::ExivReading exiv = codecs::detail::readWithExiv2(bytes);
        props_.metadata = std::move(exiv.metadata);
        MetadataDictionaries fallback;
        fillFallbackMetadata(*raw_, fallback);
        for (const auto& [k, v] : fallback.exif) props_.metadata.exif.emplace(k, v);
        for (const auto& [k, v] : fallback.tiff) props_.metadata.tiff.emplace(k, v);
        props_.hasThumbnail = raw_->imgdata.thumbnail.tlength > 0 || exiv.hasThumbnail;

        buildColorModel();
        initialSettings();
    }

    PixelSize nativeSize() const override { return native_; }
    std::vector<std::string> supportedDecoderVersions() const override { return {"8", "9"}; }
    RawCapabilities capabilities() const override {
        RawCapabilities c;
        c.highlightRecovery = true;
        c.luminanceNoiseReduction = true;
        c.colorNoiseReduction = true;
        return c;
    }
    const ImageProperties& properties() const override { return props_; }

    Image outputImage() override {
        // Both the visible area and the stored raw area must be inside the limits before
        // LibRaw allocates for unpacking.
        checkedPixelSize(native_.width, native_.height);
        checkedPixelSize(rawArea_.width, rawArea_.height);
        if (!(settings.scaleFactor > 0) || settings.scaleFactor > 1) fail(CodecErrorKind::unsupported, "RAW scale factor must be in (0, 1]");
        const std::string version = settings.decoderVersion.empty() ? "9" : settings.decoderVersion;
        if (version != "8" && version != "9") fail(CodecErrorKind::unsupported, "unknown RAW decoder version " + version);
        // Every decode starts from a freshly opened file, or from the kept unpacked one of these
        // bytes, and leaves LibRaw empty or hands it to the kept ones, whether it succeeds or
        // throws: its buffers are as large as the picture and must not outlive the decode
        // elsewhere (a filter is often kept for its properties and settings).
        bool unpacked = false;
        if (!open_) {
            errors_ = {};
            if (Processor kept = KeptUnpacks::shared().take(data_)) {
                raw_ = std::move(kept);
                raw_->set_dataerror_handler(recordDataError, &errors_);
                raw_->raw2image_start();  // the state unpack left, undoing what the last decode changed
                unpacked = true;
            } else {
                if (!raw_) raw_ = Processor(ProcessorPool::shared().take());
                openLibRaw(*raw_, bytesOf(data_), &errors_);
            }
            open_ = true;
        }
        struct CloseOnExit {
            LibRawFilter& f;
            ~CloseOnExit() { f.close(); }
        } closeOnExit{*this};

        const std::array<double, 3> mul = multipliers();
        auto& p = raw_->imgdata.params;
        for (int c = 0; c < 3; ++c) p.user_mul[c] = float(mul[c]);
        p.user_mul[3] = float(mul[1]);
        p.use_camera_wb = 0;
        p.use_auto_wb = 0;
        p.output_color = 0;  // camera colour out; the matrix is applied below without clipping
        p.output_bps = 16;
        p.gamm[0] = 1.0;
        p.gamm[1] = 1.0;
        p.no_auto_bright = 1;
        p.bright = 1.0f;
        p.adjust_maximum_thr = 0.0f;
        p.user_flip = -1;
        const bool half = settings.scaleFactor <= 0.5;
        p.half_size = half ? 1 : 0;
        p.user_qual = version == "8" ? 0 : 3;  // bilinear, or AHD
        p.highlight = settings.highlightRecoveryEnabled ? 2 : 0;
        p.threshold = settings.luminanceNoiseReductionAmount > 0 ? std::min(1.0f, settings.luminanceNoiseReductionAmount) * 500.0f : 0.0f;
        p.med_passes = int(std::lround(std::clamp(settings.colorNoiseReductionAmount, 0.0f, 1.0f) * 3.0f));

        const OpenMPThreadCap cap(maxThreads_);
        int rc = LIBRAW_SUCCESS;
        if (!unpacked) {
            rc = raw_->unpack();
            if (rc != LIBRAW_SUCCESS) fail(CodecErrorKind::rawUnavailable, std::string("RAW unpack: ") + libraw_strerror(rc));
            if (errors_.any) fail(CodecErrorKind::invalidSource, "RAW data is truncated or damaged");
        }
        // Kept for the next decode of these bytes when asked to fill, or when it came from there.
        const bool keep = keepsUnpackedData || unpacked;

        // Highlight recovery scales by the largest multiplier so nothing clips; the gain puts
        // the picture back at the exposure the smallest multiplier gives, above 1 kept.
        const double minMul = std::min({mul[0], mul[1], mul[2]}), maxMul = std::max({mul[0], mul[1], mul[2]});
        const double gain = std::exp2(std::isfinite(settings.exposure) ? settings.exposure : 0.0) *
                            (settings.highlightRecoveryEnabled ? maxMul / minMul : 1.0) / 65535.0;
        float m[9];
        for (int i = 0; i < 9; ++i) m[i] = float(rgbCam_.m[i] * gain);

        if (half && directHalfSizeApplies()) {
            const double remaining = settings.scaleFactor / 0.5;
            Image image = halfSizeFromRaw(m, remaining < 0.999 ? remaining : 1.0);
            finish(keep);
            return image;
        }
        rc = raw_->dcraw_process();
        if (rc != LIBRAW_SUCCESS) fail(CodecErrorKind::rawUnavailable, std::string("RAW processing: ") + libraw_strerror(rc));
        const auto& sz = raw_->imgdata.sizes;
        const int colors = raw_->imgdata.idata.colors;
        const auto* pixels = raw_->imgdata.image;
        if (!pixels || sz.width == 0 || sz.height == 0) fail(CodecErrorKind::rawUnavailable, "RAW: no output image");
        if (colors != 3 && colors != 1) fail(CodecErrorKind::rawUnavailable, "RAW: unexpected output layout");

        Image image = convertProcessed(pixels, sz.width, sz.height, sz.flip, colors, m);
        finish(keep);  // LibRaw's buffers go before anything else is allocated

        const double remaining = settings.scaleFactor / (half ? 0.5 : 1.0);
        if (remaining < 0.999) image = imaging::scale(image, remaining, imaging::ScaleQuality::area);
        return image;
    }

private:
    void initialSettings() {
        settings.neutralTemperature = asShot_.temperature;
        settings.neutralTint = asShot_.tint;
        settings.decoderVersion = supportedDecoderVersions().back();
    }

    void close() {
        if (!open_) return;
        raw_->recycle();
        open_ = false;
    }

    // After a successful decode: the unpacked file goes to the kept ones when `keep` says so
    // and it can be processed again (a plain 16-bit raw buffer) and memory allows; else
    // LibRaw's buffers go (and with short memory, every kept file's).
    void finish(bool keep) {
        const std::uint16_t* rawImage = raw_->imgdata.rawdata.raw_image;
        const auto& s = raw_->imgdata.rawdata.sizes;
        const std::size_t rawBytes = std::size_t(s.raw_pitch) * s.raw_height;
        if (!keep || !rawImage) {
            close();
            return;
        }
        if (memoryIsShort(rawBytes)) {
            // The other kept files go too: the system needs the memory more than a next decode.
            KeptUnpacks::shared().release();
            close();
            return;
        }
        raw_->free_image();
        if (!header_) {
            auto facts = std::make_shared<HeaderFacts>();
            facts->native = native_;
            facts->rawArea = rawArea_;
            facts->properties = props_;
            facts->rgbCam = rgbCam_;
            facts->xyzToCamera = xyzToCamera_;
            facts->asShotMul = asShotMul_;
            facts->asShot = asShot_;
            header_ = std::move(facts);
        }
        KeptUnpacks::shared().put(data_, header_, std::move(raw_), rawBytes);
        open_ = false;
    }

    // The processed picture, read straight from LibRaw's buffer (its bitmap copy would only
    // repeat these values, the curve being the identity for linear 16-bit, through one
    // more full-size allocation), turned upright and through the colour matrix `m` into a
    // float picture from the image layer's pool. Each band's pages of LibRaw's buffer are
    // handed back as soon as it is converted.
    Image convertProcessed(const std::uint16_t (*pixels)[4], int storedW, int storedH, int flip, int colors, const float* m) {
        const bool release = std::size_t(storedW) * storedH * sizeof(*pixels) >= kReleaseMinBytes;
        return convertBands(storedW, storedH, flip, colors, m, [&](int r0, int r1, std::vector<std::uint16_t>&) {
            return Band{pixels + std::ptrdiff_t(r0) * storedW, [=] {
                            if (release)
                                releasePages(pixels + std::ptrdiff_t(r0) * storedW, pixels + std::ptrdiff_t(r1) * storedW);
                        }};
        });
    }

    struct Band {
        const std::uint16_t (*rows)[4];
        std::function<void()> done;
    };

    // The picture, `storedW` x `storedH` 4-channel 16-bit pixels in dcraw's layout, handed
    // out in bands of source rows by `bandOf(r0, r1, scratch)`, turned upright and through the
    // colour matrix `m` into a float picture from the image layer's pool. Bands go in
    // parallel on the decode's OpenMP team.
    template <class BandOf>
    Image convertBands(int storedW, int storedH, int flip, int colors, const float* m, BandOf bandOf) {
        // dcraw's flip: bit 2 transposes, bit 1 mirrors rows, bit 0 mirrors columns.
        const bool transposed = (flip & 4) != 0;
        const int w = transposed ? storedH : storedW, h = transposed ? storedW : storedH;
        ImageBuilder builder(w, h, 3);
        float* const out = builder.data();
        // Where the source pixel (row, col) lands in the upright picture.
        auto target = [&](int row, int col) {
            const int r = (flip & 2) ? storedH - 1 - row : row;
            const int c = (flip & 1) ? storedW - 1 - col : col;
            return out + (transposed ? std::ptrdiff_t(c) * w + r : std::ptrdiff_t(r) * w + c) * 3;
        };
        auto convert = [&](const std::uint16_t* in, float* o) {
            const float a = in[0], b = colors == 3 ? in[1] : a, c = colors == 3 ? in[2] : a;
            o[0] = m[0] * a + m[1] * b + m[2] * c;
            o[1] = m[3] * a + m[4] * b + m[5] * c;
            o[2] = m[6] * a + m[7] * b + m[8] * c;
        };
        // A band of 16 source rows: a transposed band writes 16 neighbouring pixels of each
        // target row at a time.
        constexpr int kBand = 16;
        const int bands = (storedH + kBand - 1) / kBand;
#pragma omp parallel num_threads(maxThreads_)
        {
            std::vector<std::uint16_t> scratch;
#pragma omp for schedule(static)
            for (int band = 0; band < bands; ++band) {
                const int r0 = band * kBand, r1 = std::min(storedH, r0 + kBand);
                const Band source = bandOf(r0, r1, scratch);
                if (!transposed) {
                    const std::ptrdiff_t step = (flip & 1) ? -3 : 3;
                    for (int row = r0; row < r1; ++row) {
                        const std::uint16_t(*in)[4] = source.rows + std::ptrdiff_t(row - r0) * storedW;
                        float* o = target(row, 0);
                        for (int col = 0; col < storedW; ++col, o += step) convert(in[col], o);
                    }
                } else {
                    for (int col = 0; col < storedW; ++col)
                        for (int row = r0; row < r1; ++row)
                            convert(source.rows[std::ptrdiff_t(row - r0) * storedW + col], target(row, col));
                }
                if (source.done) source.done();
            }
        }
        return std::move(builder).build(0, 0);
    }

    // Whether halfSizeFromRaw gives exactly what LibRaw's own half-size processing would:
    // a DNG with a plain 2 x 2 Bayer mosaic in LibRaw's raw buffer and nothing of LibRaw's
    // processing asked for beyond black levels, white balance and the green average (no
    // highlight recovery, noise reduction, bad-pixel or dark-frame maps), and black levels
    // that LibRaw folds into one per colour.
    bool directHalfSizeApplies() const {
        if (!directHalfSize.load(std::memory_order_relaxed) || props_.type != ImageType::dng) return false;
        const auto& d = raw_->imgdata;
        const auto& p = d.params;
        if (p.highlight != 0 || p.threshold > 0 || p.med_passes > 0 || p.bad_pixels || p.dark_frame || p.user_black >= 0 ||
            p.user_sat > 0)
            return false;
        for (int c = 0; c < 4; ++c)
            if (p.user_cblack[c] > -1000000) return false;
        if (!d.rawdata.raw_image || d.idata.colors != 3 || raw_->is_fuji_rotated() ||
            raw_->get_internal_data_pointer()->internal_output_params.zero_is_bad)
            return false;
        const unsigned filters = d.idata.filters;
        if (filters <= 1000 || filters != (filters & 0xffu) * 0x01010101u) return false;
        int seen = 0;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) seen |= 1 << raw_->FC(r, c);
        if (seen != 0xf) return false;  // R, G, B and the second green, once each
        const auto& cblack = d.color.cblack;
        const bool foldedPattern = (cblack[4] + 1) / 2 == 1 && (cblack[5] + 1) / 2 == 1;
        if ((cblack[4] || cblack[5]) && !foldedPattern) return false;
        const auto& s = d.sizes;
        return s.width >= 2 && s.height >= 2 && s.raw_pitch >= 2 * (unsigned(s.left_margin) + s.width) &&
               unsigned(s.top_margin) + s.height <= s.raw_height;
    }

    // The half-size picture straight from LibRaw's raw buffer: each 2 x 2 block of the
    // mosaic gives one pixel, black-subtracted, white-balanced and clipped in 16 bits and its
    // two greens averaged, exactly as LibRaw's half-size processing, but in one pass over the
    // raw values into the float picture, without LibRaw's 8-byte-a-pixel working image (its
    // copy, scaling and histogram passes and the fresh memory it faults in).
    // Below half size (factor < 1) the rows go straight into an area shrink, as the same
    // picture shrunk afterwards would give, without the whole half-size picture in between.
    Image halfSizeFromRaw(const float* m, double factor) {
        auto& d = raw_->imgdata;
        raw_->adjust_bl();  // folds the black levels into cblack[0..3], as processing would
        const auto& s = d.sizes;
        const auto& color = d.color;
        std::array<unsigned, 4> black{};
        for (int c = 0; c < 4; ++c) black[c] = color.cblack[c];
        const unsigned maximum = color.maximum > color.black ? color.maximum - color.black : 0;
        // LibRaw's scale factors, in its own precisions, so every value rounds as it would there.
        float pre[4];
        for (int c = 0; c < 4; ++c) pre[c] = d.params.user_mul[c];
        double dmin = DBL_MAX;
        for (float v : pre) dmin = std::min(dmin, double(v));
        float scale[4] = {1, 1, 1, 1};
        if (dmin > 0.00001 && maximum > 0)
            for (int c = 0; c < 4; ++c) {
                pre[c] = float(pre[c] / dmin);
                scale[c] = float(pre[c] * 65535.0 / maximum);
            }
        const int width = s.width, height = s.height;
        const int outW = (width + 1) >> 1, outH = (height + 1) >> 1;
        const std::uint16_t* raw = d.rawdata.raw_image;
        const std::ptrdiff_t pitch = s.raw_pitch / 2;
        const int top = s.top_margin, left = s.left_margin;
        int colorAt[2][2];
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c) colorAt[r][c] = raw_->FC(r, c);

        // One block of the mosaic as LibRaw's half-size processing makes it: black-subtracted,
        // white-balanced and clipped in 16 bits, its two greens averaged. For the edges of a
        // picture of odd size and for mosaics the fast rows below do not cover.
        auto block = [&](int y, int x, float* o) {
            int px[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                const int row = 2 * y + dy;
                if (row >= height) continue;
                const std::uint16_t* in = raw + std::ptrdiff_t(row + top) * pitch + left;
                for (int dx = 0; dx < 2; ++dx) {
                    const int col = 2 * x + dx;
                    if (col >= width) continue;
                    const int c = colorAt[dy][dx];
                    px[c] = level(in[col], black[c], scale[c]);
                }
            }
            convertLevels(float(px[0]), float((px[1] + px[3]) >> 1), float(px[2]), m, o);
        };
        // Where red and blue sit in the block (row-major); the greens are the other two.
        int redAt = -1, blueAt = -1;
        for (int p = 0; p < 4; ++p) {
            if (colorAt[p / 2][p % 2] == 0) redAt = p;
            if (colorAt[p / 2][p % 2] == 2) blueAt = p;
        }
        unsigned blackAt[4];
        float scaleAt[4];
        for (int p = 0; p < 4; ++p) {
            blackAt[p] = black[colorAt[p / 2][p % 2]];
            scaleAt[p] = scale[colorAt[p / 2][p % 2]];
        }
        // A whole row of blocks (both of its mosaic rows present) into `o`, interleaved.
        const int pairs = width / 2;
        using RowKernel = void (*)(const std::uint16_t*, const std::uint16_t*, int, const unsigned*, const float*,
                                   const float*, float*);
        RowKernel kernel = nullptr;
        if (redAt == 0 && blueAt == 3) kernel = &blockRow<0, 3>;
        if (redAt == 3 && blueAt == 0) kernel = &blockRow<3, 0>;
        if (redAt == 1 && blueAt == 2) kernel = &blockRow<1, 2>;
        if (redAt == 2 && blueAt == 1) kernel = &blockRow<2, 1>;
        auto row = [&](int y, float* o) {
            if (kernel && 2 * y + 1 < height) {
                const std::uint16_t* a = raw + std::ptrdiff_t(2 * y + top) * pitch + left;
                kernel(a, a + pitch, pairs, blackAt, scaleAt, m, o);
                for (int x = pairs; x < outW; ++x) block(y, x, o + std::ptrdiff_t(x) * 3);
            } else {
                for (int x = 0; x < outW; ++x) block(y, x, o + std::ptrdiff_t(x) * 3);
            }
        };

        // dcraw's flip: bit 2 transposes, bit 1 mirrors rows, bit 0 mirrors columns.
        const int flip = s.flip;
        const bool transposed = (flip & 4) != 0;
        // Row `ty` of the upright picture of a flip without a transpose, mirrored as it asks.
        auto upright = [&](int ty, float* o) {
            const int y = (flip & 2) ? outH - 1 - ty : ty;
            if (!(flip & 1)) return row(y, o);
            thread_local std::vector<float> mirrored;
            mirrored.resize(std::size_t(outW) * 3);
            row(y, mirrored.data());
            for (int x = 0; x < outW; ++x)
                std::memcpy(o + std::ptrdiff_t(outW - 1 - x) * 3, mirrored.data() + std::ptrdiff_t(x) * 3,
                            3 * sizeof(float));
        };
        if (factor < 1.0 && !transposed) return imaging::shrinkRows(outW, outH, 3, factor, upright);
        const int w = transposed ? outH : outW, h = transposed ? outW : outH;
        ImageBuilder builder(w, h, 3);
        float* const out = builder.data();
        // Bands of 16 rows: a transposed band writes 16 neighbouring pixels of each target row.
        constexpr int kBand = 16;
        const int bands = (outH + kBand - 1) / kBand;
#pragma omp parallel num_threads(maxThreads_)
        {
            std::vector<float> scratch;
#pragma omp for schedule(static)
            for (int band = 0; band < bands; ++band) {
                const int r0 = band * kBand, r1 = std::min(outH, r0 + kBand);
                if (!transposed) {
                    for (int ty = r0; ty < r1; ++ty) upright(ty, out + std::ptrdiff_t(ty) * w * 3);
                } else {
                    scratch.resize(std::size_t(r1 - r0) * outW * 3);
                    for (int y = r0; y < r1; ++y) row(y, scratch.data() + std::ptrdiff_t(y - r0) * outW * 3);
                    for (int x = 0; x < outW; ++x) {
                        const int tr = (flip & 1) ? outW - 1 - x : x;
                        float* target = out + std::ptrdiff_t(tr) * w * 3;
                        for (int y = r0; y < r1; ++y) {
                            const int tc = (flip & 2) ? outH - 1 - y : y;
                            std::memcpy(target + std::ptrdiff_t(tc) * 3,
                                        scratch.data() + (std::ptrdiff_t(y - r0) * outW + x) * 3, 3 * sizeof(float));
                        }
                    }
                }
            }
        }
        Image image = std::move(builder).build(0, 0);
        if (factor < 1.0) image = imaging::scale(image, factor, imaging::ScaleQuality::area);
        return image;
    }

    // A raw value black-subtracted, scaled and clipped to 16 bits as LibRaw does it, without a
    // branch so that rows of them vectorise: clipped before the conversion to an integer, since
    // a file's levels can scale a value past what an int holds (and a NaN factor reads as white,
    // as a failed comparison with the limit does in LibRaw); nothing at or below the black level.
    static int level(unsigned v, unsigned black, float scale) {
        const float scaled = float(int(v - black)) * scale;
        const float high = scaled < 65535.0f ? scaled : 65535.0f;
        const float clipped = high > 0.0f ? high : 0.0f;
        return v > black ? int(clipped) : 0;
    }

    static void convertLevels(float r, float g, float b, const float* m, float* o) {
        o[0] = m[0] * r + m[1] * g + m[2] * b;
        o[1] = m[3] * r + m[4] * g + m[5] * b;
        o[2] = m[6] * r + m[7] * g + m[8] * b;
    }

    // `pairs` blocks of the mosaic rows `a` and `b` into interleaved float pixels, red at block
    // position `kRed` and blue at `kBlue` (row-major), the greens at the other two.
    template <int kRed, int kBlue>
    static void blockRow(const std::uint16_t* a, const std::uint16_t* b, int pairs, const unsigned* blackAt,
                         const float* scaleAt, const float* m, float* o) {
        constexpr int kGreen1 = (kRed == 0 || kBlue == 0) ? ((kRed == 1 || kBlue == 1) ? 2 : 1) : 0;
        constexpr int kGreen2 = 6 - kRed - kBlue - kGreen1;
        const float m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7], m8 = m[8];
        const unsigned blackR = blackAt[kRed], blackB = blackAt[kBlue], blackG1 = blackAt[kGreen1], blackG2 = blackAt[kGreen2];
        const float scaleR = scaleAt[kRed], scaleB = scaleAt[kBlue], scaleG1 = scaleAt[kGreen1], scaleG2 = scaleAt[kGreen2];
        // In pieces: the converted pixels of a piece into planes, then interleaved into the row.
        constexpr int kPiece = 256;
        alignas(64) float p0[kPiece], p1[kPiece], p2[kPiece];
        for (int x0 = 0; x0 < pairs; x0 += kPiece) {
            const int n = std::min(kPiece, pairs - x0);
            const std::uint16_t* pa = a + 2 * x0;
            const std::uint16_t* pb = b + 2 * x0;
#pragma omp simd
            for (int x = 0; x < n; ++x) {
                const unsigned v[4] = {pa[2 * x], pa[2 * x + 1], pb[2 * x], pb[2 * x + 1]};
                const float r = float(level(v[kRed], blackR, scaleR));
                const float bl = float(level(v[kBlue], blackB, scaleB));
                const float g = float((level(v[kGreen1], blackG1, scaleG1) + level(v[kGreen2], blackG2, scaleG2)) >> 1);
                p0[x] = m0 * r + m1 * g + m2 * bl;
                p1[x] = m3 * r + m4 * g + m5 * bl;
                p2[x] = m6 * r + m7 * g + m8 * bl;
            }
            interleave3(p0, p1, p2, n, o + std::ptrdiff_t(x0) * 3);
        }
    }

    // o = p0[0], p1[0], p2[0], p0[1], ...
    static void interleave3(const float* p0, const float* p1, const float* p2, int n, float* o) {
        int x = 0;
#if defined(__SSE2__)
        for (; x + 4 <= n; x += 4) {
            const __m128 a = _mm_loadu_ps(p0 + x), b = _mm_loadu_ps(p1 + x), c = _mm_loadu_ps(p2 + x);
            const __m128 lo = _mm_unpacklo_ps(a, b);  // a0 b0 a1 b1
            const __m128 hi = _mm_unpackhi_ps(a, b);  // a2 b2 a3 b3
            const __m128 c0a1 = _mm_shuffle_ps(c, lo, _MM_SHUFFLE(2, 2, 0, 0));  // c0 c0 a1 a1
            const __m128 b1c1 = _mm_shuffle_ps(lo, c, _MM_SHUFFLE(1, 1, 3, 3));  // b1 b1 c1 c1
            const __m128 c2a3 = _mm_shuffle_ps(c, hi, _MM_SHUFFLE(2, 2, 2, 2));  // c2 c2 a3 a3
            const __m128 b3c3 = _mm_shuffle_ps(hi, c, _MM_SHUFFLE(3, 3, 3, 3));  // b3 b3 c3 c3
            _mm_storeu_ps(o + 3 * x, _mm_shuffle_ps(lo, c0a1, _MM_SHUFFLE(2, 0, 1, 0)));      // a0 b0 c0 a1
            _mm_storeu_ps(o + 3 * x + 4, _mm_shuffle_ps(b1c1, hi, _MM_SHUFFLE(1, 0, 2, 0)));  // b1 c1 a2 b2
            _mm_storeu_ps(o + 3 * x + 8, _mm_shuffle_ps(c2a3, b3c3, _MM_SHUFFLE(2, 0, 2, 0)));  // c2 a3 b3 c3
        }
#endif
        for (; x < n; ++x) {
            o[3 * x] = p0[x];
            o[3 * x + 1] = p1[x];
            o[3 * x + 2] = p2[x];
        }
    }

    // A = diag(1 / daylight multipliers) . inverse(camera -> sRGB) . (XYZ -> sRGB): LibRaw
    // normalises its camera matrix so that daylight white is (1, 1, 1) after the daylight
    // multipliers, which this undoes.
    void buildColorModel() {
        const auto& col = raw_->imgdata.color;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) rgbCam_.m[i * 3 + j] = col.rgb_cam[i][j];
        bool identity = true;
        for (double v : rgbCam_.m) identity = identity && std::isfinite(v);
        if (!identity) rgbCam_ = imaging::Matrix3{};
        std::array<double, 3> daylight{};
        for (int c = 0; c < 3; ++c) daylight[c] = col.pre_mul[c] > 0 ? col.pre_mul[c] : 1.0;
        const imaging::Matrix3 invDaylight{{1 / daylight[0], 0, 0, 0, 1 / daylight[1], 0, 0, 0, 1 / daylight[2]}};
        xyzToCamera_ = invDaylight * rgbCam_.inverted() * imaging::color::xyzToLinearSrgb();
        bool asShotValid = true;
        for (int c = 0; c < 3; ++c) asShotValid = asShotValid && col.cam_mul[c] > 0 && std::isfinite(col.cam_mul[c]);
        for (int c = 0; c < 3; ++c) asShotMul_[c] = asShotValid ? col.cam_mul[c] : daylight[c];
        asShot_ = whitebalance::lightOfNeutral(xyzToCamera_, {1 / asShotMul_[0], 1 / asShotMul_[1], 1 / asShotMul_[2]});
    }

    std::array<double, 3> multipliers() const {
        std::array<double, 3> mul = asShotMul_;
        const bool changed = std::fabs(settings.neutralTemperature - asShot_.temperature) > 1e-6 ||
                             std::fabs(settings.neutralTint - asShot_.tint) > 1e-9;
        if (changed && std::isfinite(settings.neutralTemperature) && std::isfinite(settings.neutralTint)) {
            const auto n = whitebalance::cameraNeutral(xyzToCamera_, {settings.neutralTemperature, settings.neutralTint});
            if (n[0] > 0 && n[1] > 0 && n[2] > 0) mul = {1 / n[0], 1 / n[1], 1 / n[2]};
        }
        const double g = mul[1];
        for (double& v : mul) v /= g;
        return mul;
    }

    SharedBytes data_;
    int maxThreads_;
    DataErrors errors_;
    Processor raw_;  // none when the header came from a kept file
    bool open_ = false;  // raw_ holds the opened file, ready to unpack
    std::shared_ptr<const HeaderFacts> header_;  // once kept or read from a kept file
    PixelSize native_;
    PixelSize rawArea_;
    ImageProperties props_;
    imaging::Matrix3 rgbCam_;
    imaging::Matrix3 xyzToCamera_;
    std::array<double, 3> asShotMul_{1, 1, 1};
    whitebalance::TemperatureTint asShot_;
};

class LibRawDecoder final : public RawDecoder {
public:
    explicit LibRawDecoder(int maxThreads) : maxThreads_(maxThreads) {}
    std::unique_ptr<RawFilter> makeFilter(SharedBytes data, ImageType typeHint) override {
        if (!data || data->empty()) fail(CodecErrorKind::rawUnavailable, "no RAW data");
        return std::make_unique<LibRawFilter>(std::move(data), typeHint, maxThreads_);
    }

private:
    int maxThreads_;
};

}  // namespace

std::unique_ptr<RawDecoder> makeLibRawDecoder(int maxThreads) { return std::make_unique<LibRawDecoder>(maxThreads); }

void releaseKeptRawData() { KeptUnpacks::shared().release(); }

std::size_t keptRawDataBytes() { return KeptUnpacks::shared().heldBytes(); }

ImageProperties readSharedImageProperties(const SharedBytes& data, std::string_view extensionHint) {
    ImageProperties properties = readImageProperties(bytesOf(data), extensionHint);
    // A RAW header is only read once the checking process opened the bytes (readRawHeader).
    if (isRawType(properties.type)) CheckedBuffers::shared().add(data);
    return properties;
}

std::optional<std::string> chooseDecoderVersion(const std::vector<std::string>& supported, bool previewSized, bool isDNG) {
    if (supported.empty()) return std::nullopt;
    const std::string& newest = supported.back();
    if (previewSized && !isDNG && newest == "9" && std::find(supported.begin(), supported.end(), "8") != supported.end())
        return std::string("8");
    return newest;
}

namespace codecs::detail {

void setDirectHalfSizeRaw(bool enabled) { directHalfSize.store(enabled); }

HeaderInfo readRawHeader(std::span<const std::uint8_t> bytes) {
    DataErrors errors;
    Processor raw;
    try {
        raw = openLibRaw(bytes, &errors);
    } catch (const CodecError& e) {
        throw CodecError(CodecErrorKind::invalidSource, e.what());
    }
    HeaderInfo info;
    const auto& s = raw->imgdata.sizes;
    info.width = int(std::min<unsigned>(s.width, unsigned(kMaxPixelSide + 1)));
    info.height = int(std::min<unsigned>(s.height, unsigned(kMaxPixelSide + 1)));
    info.bitsPerComponent = 16;
    info.orientation = orientationOfFlip(s.flip);
    info.hasThumbnail = raw->imgdata.thumbnail.tlength > 0;
    fillFallbackMetadata(*raw, info.fallbackMetadata);
    return info;
}

}  // namespace codecs::detail
}  // namespace quorvel
