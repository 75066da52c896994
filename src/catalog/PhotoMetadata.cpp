#include "catalog/PhotoMetadata.hpp"

#include "catalog/ImageFileCompleteness.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/codecs/EmbeddedThumbnail.hpp"
#include "platform/codecs/ImageDecoder.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/codecs/ImageType.hpp"
#include "platform/codecs/RawDecoder.hpp"
#include "platform/imaging/Geometry.hpp"
#include "platform/imaging/MemoryBudget.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

namespace quorvel::PhotoMetadata {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z in seconds since 1970.
constexpr std::time_t kFirstStorableSecond = -62135596800;
constexpr std::time_t kLastStorableSecond = 253402300799;

bool readFully(int fd, std::uint8_t* to, std::uint64_t length, std::uint64_t offset) {
    while (length > 0) {
        const ssize_t n = ::pread(fd, to, std::size_t(std::min<std::uint64_t>(length, std::uint64_t(1) << 30)), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        // A file that shrank meanwhile reads short and counts as unreadable, not as a read error.
        if (n == 0) errno = 0;
        if (n <= 0) return false;
        to += n;
        offset += std::uint64_t(n);
        length -= std::uint64_t(n);
    }
    return true;
}

// A regular file's bytes as one span of its full size. A file up to kMaxFileBytes is read
// whole. A larger classic TIFF (a panorama, say) is read by ranges: the span is an
// anonymous reservation of the file's size, whose untouched pages cost nothing, and
// `fetch` copies the ranges the readers need into it with pread. The file itself is never
// memory-mapped, so a card pulled out mid-read fails a read instead of killing the process.
// At most kMaxFileBytes are ever read, which bounds what a hostile file can cost.
class FileBytes {
public:
    // `readError` receives the system's error when the file could not be opened or read.
    static std::optional<FileBytes> open(const std::filesystem::path& file, std::error_code* readError = nullptr) {
        auto failed = [readError] {
            if (readError && errno != 0) *readError = std::error_code(errno, std::generic_category());
            return std::nullopt;
        };
        FileBytes f;
        f.fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (f.fd_ < 0) return failed();
        struct stat st {};
        if (::fstat(f.fd_, &st) != 0) return failed();
        if (!S_ISREG(st.st_mode) || st.st_size <= 0) return std::nullopt;
        f.size_ = std::uint64_t(st.st_size);
        if (f.size_ <= kMaxFileBytes) {
            f.whole_.resize(std::size_t(f.size_));
            if (!readFully(f.fd_, f.whole_.data(), f.size_, 0)) return failed();
            ::close(std::exchange(f.fd_, -1));
            return f;
        }
        std::uint8_t header[8];
        if (f.size_ > kMaxRangedFileBytes || !readFully(f.fd_, header, sizeof header, 0) ||
            !walkTiff(std::span<const std::uint8_t>(header, sizeof header)))
            return std::nullopt;
        void* reserved = ::mmap(nullptr, std::size_t(f.size_), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (reserved == MAP_FAILED) return std::nullopt;
        f.reserved_ = static_cast<std::uint8_t*>(reserved);
        f.pageFetched_.assign(std::size_t((f.size_ + kPage - 1) / kPage), false);
        if (!f.fetch(0, sizeof header)) return std::nullopt;
        return f;
    }

    FileBytes(FileBytes&& o) noexcept
        : fd_(std::exchange(o.fd_, -1)), size_(o.size_), whole_(std::move(o.whole_)), reserved_(std::exchange(o.reserved_, nullptr)),
          pageFetched_(std::move(o.pageFetched_)), bytesFetched_(o.bytesFetched_) {}
    FileBytes& operator=(FileBytes&&) = delete;
    ~FileBytes() {
        if (reserved_) ::munmap(reserved_, std::size_t(size_));
        if (fd_ >= 0) ::close(fd_);
    }

    std::span<const std::uint8_t> span() const {
        return reserved_ ? std::span<const std::uint8_t>(reserved_, std::size_t(size_)) : std::span<const std::uint8_t>(whole_);
    }
    bool byRanges() const { return reserved_ != nullptr; }

    // Makes the span hold the file's bytes at [offset, offset + length), whole pages at a time.
    bool fetch(std::uint64_t offset, std::uint64_t length) {
        if (!reserved_ || length == 0) return true;
        if (offset > size_ || length > size_ - offset) return false;
        const std::uint64_t lastPage = (offset + length - 1) / kPage;
        for (std::uint64_t page = offset / kPage; page <= lastPage;) {
            if (pageFetched_[std::size_t(page)]) {
                ++page;
                continue;
            }
            std::uint64_t end = page;
            while (end <= lastPage && !pageFetched_[std::size_t(end)]) ++end;
            const std::uint64_t from = page * kPage, to = std::min(end * kPage, size_);
            bytesFetched_ += to - from;
            if (bytesFetched_ > kMaxFileBytes || !readFully(fd_, reserved_ + from, to - from, from)) return false;
            std::fill(pageFetched_.begin() + std::ptrdiff_t(page), pageFetched_.begin() + std::ptrdiff_t(end), true);
            page = end;
        }
        return true;
    }
    bool fetch(const std::vector<FileRange>& ranges) {
        return std::all_of(ranges.begin(), ranges.end(), [this](const FileRange& r) { return fetch(r.offset, r.length); });
    }

private:
    static constexpr std::uint64_t kPage = 4096;
    // Classic TIFF offsets are 32-bit.
    static constexpr std::uint64_t kMaxRangedFileBytes = std::uint64_t(1) << 32;

    FileBytes() = default;

    int fd_ = -1;
    std::uint64_t size_ = 0;
    Bytes whole_;
    std::uint8_t* reserved_ = nullptr;
    std::vector<bool> pageFetched_;
    std::uint64_t bytesFetched_ = 0;
};

std::string lowerExtension(const std::filesystem::path& file) {
    std::string e = file.extension().string();
    if (!e.empty() && e.front() == '.') e.erase(0, 1);
    return asciiLowercased(e);
}

// An opened picture file whose structure is complete, with its properties.
struct Source {
    FileBytes file;
    ImageProperties properties;
    std::optional<TiffWalk> layout;  // where the pixel data lie, for a file read by ranges
};

std::optional<Source> openSource(const std::filesystem::path& file, std::error_code* readError = nullptr) {
    try {
        auto bytes = FileBytes::open(file, readError);
        if (!bytes) return std::nullopt;
        Source source{std::move(*bytes), {}, std::nullopt};
        const auto span = source.file.span();
        if (source.file.byRanges()) {
            // The structure is fetched as the walk finds it, before anything else reads it.
            source.layout = walkTiff(span, [&](std::uint64_t offset, std::uint64_t length) { return source.file.fetch(offset, length); });
            if (!source.layout || !source.layout->complete) return std::nullopt;
        }
        source.properties = readImageProperties(span, lowerExtension(file));
        if (!source.layout && !isCompleteImageFile(span, source.properties.type)) return std::nullopt;
        return source;
    } catch (...) {
        // Outside data: any failure (including running out of memory) is an unreadable file.
        return std::nullopt;
    }
}

const PropertyValue* find(const PropertyDictionary& dictionary, std::string_view key) {
    const auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// Numbers only: a value stored as text (or a list) does not count.
std::optional<double> number(const PropertyDictionary& dictionary, std::string_view key) {
    const PropertyValue* v = find(dictionary, key);
    if (!v) return std::nullopt;
    if (auto i = std::get_if<std::int64_t>(v)) return double(*i);
    if (auto d = std::get_if<double>(v)) return *d;
    return std::nullopt;
}

// The integer part of a number that fits an int; nothing for NaN, infinities and overflow.
std::optional<int> integerOf(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    const double t = std::trunc(*value);
    if (t < double(std::numeric_limits<int>::min()) || t > double(std::numeric_limits<int>::max())) return std::nullopt;
    return int(t);
}

std::optional<double> finiteNumber(const PropertyDictionary& dictionary, std::string_view key) {
    const auto v = number(dictionary, key);
    if (v && !std::isfinite(*v)) return std::nullopt;
    return v;
}

// Spaces and tabs at either end are dropped; newlines and inner spaces stay.
std::optional<std::string> trimmedText(const PropertyDictionary& dictionary, std::string_view key) {
    const PropertyValue* v = find(dictionary, key);
    const auto* s = v ? std::get_if<std::string>(v) : nullptr;
    if (!s) return std::nullopt;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    auto begin = std::find_if_not(s->begin(), s->end(), isBlank);
    auto end = std::find_if_not(s->rbegin(), std::string::const_reverse_iterator(begin), isBlank).base();
    return std::string(begin, end);
}

// The first ISO speed of the list.
std::optional<int> isoOf(const PropertyDictionary& exif) {
    const PropertyValue* v = find(exif, property::isoSpeedRatings);
    if (!v) return std::nullopt;
    if (auto list = std::get_if<std::vector<double>>(v)) return list->empty() ? std::nullopt : integerOf(list->front());
    return integerOf(number(exif, property::isoSpeedRatings));
}

std::optional<Image> fitted(std::optional<Image> image, int maxEdge) {
    if (!image || image->isEmpty()) return std::nullopt;
    const int longEdge = std::max(image->width(), image->height());
    if (longEdge <= maxEdge) return image;
    const double s = double(maxEdge) / double(longEdge);
    const int w = std::clamp(int(std::lround(image->width() * s)), 1, maxEdge);
    const int h = std::clamp(int(std::lround(image->height() * s)), 1, maxEdge);
    return imaging::resize(*image, w, h, imaging::ScaleQuality::area);
}

// The main picture at the smallest reduced scale that still covers `maxEdge`, upright.
std::optional<Image> decodeFull(std::span<const std::uint8_t> bytes, const ImageProperties& properties, int maxEdge,
                                const FullImageDecoders& decoders) {
    const int longEdge = std::max(properties.pixelWidth, properties.pixelHeight);
    if (isRawType(properties.type)) {
        if (!decoders.raw) return std::nullopt;
        auto filter = decoders.raw->makeFilter(bytes, properties.type);
        const PixelSize native = filter->nativeSize();
        const int nativeLong = std::max(native.width, native.height);
        filter->settings.draftMode = true;
        filter->settings.scaleFactor = nativeLong > 0 ? std::clamp(double(maxEdge) / nativeLong, 1e-3, 1.0) : 1.0;
        if (auto version = chooseDecoderVersion(filter->supportedDecoderVersions(), true, properties.type == ImageType::dng))
            filter->settings.decoderVersion = *version;
        return filter->outputImage();
    }
    if (!decoders.processed) return std::nullopt;
    DecodeOptions options;
    options.applyOrientation = true;
    options.scaleDenominator = dctScaleDenominator(longEdge, maxEdge);
    return decoders.processed(bytes, options);
}

// What a reduced decode of the picture holds at its peak, roughly: a RAW's mosaic and its
// half-size draft, a JPEG's scaled output, a PNG's averaged output (its rows stream), and
// for the other formats the decoder's buffer beside the full float picture.
std::size_t decodeBytes(const ImageProperties& properties, int maxEdge) {
    const double pixels = double(std::max(properties.pixelWidth, 0)) * double(std::max(properties.pixelHeight, 0));
    const int d = dctScaleDenominator(std::max(properties.pixelWidth, properties.pixelHeight), maxEdge);
    double bytes = pixels * 20;
    if (isRawType(properties.type)) bytes = pixels * 8;
    else if (properties.type == ImageType::jpeg || properties.type == ImageType::png) bytes = pixels / (double(d) * d) * 16;
    return std::size_t(std::min(bytes, 1e15));
}

std::optional<Image> thumbnailOf(Source& source, int maxEdge, const FullImageDecoders& decoders) {
    if (maxEdge < 1) return std::nullopt;
    const auto bytes = source.file.span();
    if (source.layout && !source.file.fetch(source.layout->previewData)) return std::nullopt;
    if (auto embedded = readEmbeddedThumbnail(bytes, source.properties, maxEdge)) return fitted(std::move(embedded), maxEdge);
    if (source.layout && !source.file.fetch(source.layout->pictureData)) return std::nullopt;
    try {
        MemoryBudget& memory = decoders.memory ? *decoders.memory : MemoryBudget::shared();
        const MemoryBudget::Token held = memory.acquire(decodeBytes(source.properties, maxEdge));
        return fitted(decodeFull(bytes, source.properties, maxEdge, decoders), maxEdge);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

const ExtensionSet& rawExtensions() {
    static const ExtensionSet set = [] {
        ExtensionSet s;
        for (std::string_view e : quorvel::rawExtensions()) s.emplace(e);
        return s;
    }();
    return set;
}

const ExtensionSet& imageExtensions() {
    static const ExtensionSet set{"jpg", "jpeg", "heic", "heif", "hif", "tif", "tiff", "png", "avif", "webp"};
    return set;
}

const FullImageDecoders& standardDecoders() {
    static const FullImageDecoders decoders{
        [](std::span<const std::uint8_t> bytes, const DecodeOptions& options) { return decodeImage(bytes, options); },
        std::shared_ptr<RawDecoder>(makeLibRawDecoder()),
    };
    return decoders;
}

std::optional<Date> exifDate(std::string_view text) {
    // Exactly "dddd:dd:dd dd:dd:dd".
    static constexpr std::string_view shape = "0000:00:00 00:00:00";
    if (text.size() != shape.size()) return std::nullopt;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
        if (shape[i] == '0' ? !digit : text[i] != shape[i]) return std::nullopt;
    }
    const auto field = [&](std::size_t at, std::size_t length) {
        int v = 0;
        for (std::size_t i = at; i < at + length; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    static constexpr int monthDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > monthDays[month - 1] || (month == 2 && day == 29 && !leap) ||
        hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // the zone's own rule for that day
    tm.tm_wday = -1;   // set by a successful mktime; -1 is also a valid result time
    const std::time_t t = std::mktime(&tm);
    if (tm.tm_wday == -1) return std::nullopt;
    // The zone's offset can carry a wall-clock time at either end of the four-digit years
    // into year 0 or 10000 in UTC, which no stored date form can hold.
    if (t < kFirstStorableSecond || t > kLastStorableSecond) return std::nullopt;
    return Date::fromSecondsSince1970(double(t));
}

Read parse(const ImageProperties& properties, const std::filesystem::path& file) {
    Read r;
    const PropertyDictionary& exif = properties.metadata.exif;
    const PropertyDictionary& tiff = properties.metadata.tiff;
    const PropertyDictionary& gps = properties.metadata.gps;

    r.format = rawExtensions().count(lowerExtension(file)) > 0 || isRawType(properties.type) ? CaptureFormat::bayerRAW
                                                                                            : CaptureFormat::processed;
    r.pixelWidth = std::max(properties.pixelWidth, 0);
    r.pixelHeight = std::max(properties.pixelHeight, 0);
    if (properties.orientation >= 5 && properties.orientation <= 8) std::swap(r.pixelWidth, r.pixelHeight);

    PhotoInfo& info = r.info;
    info.make = trimmedText(tiff, property::make);
    info.model = trimmedText(tiff, property::model);
    info.lens = trimmedText(exif, property::lensModel);
    info.iso = isoOf(exif);
    info.exposureTime = finiteNumber(exif, property::exposureTime);
    info.fNumber = finiteNumber(exif, property::fNumber);
    info.focalLength = finiteNumber(exif, property::focalLength);
    info.focalLength35 = integerOf(number(exif, property::focalLenIn35mmFilm));
    const auto latitude = finiteNumber(gps, property::latitude);
    const auto longitude = finiteNumber(gps, property::longitude);
    if (latitude && longitude) {
        const auto ref = [&](std::string_view key) {
            const PropertyValue* v = find(gps, key);
            const auto* s = v ? std::get_if<std::string>(v) : nullptr;
            return s ? *s : std::string();
        };
        info.latitude = ref(property::latitudeRef) == "S" ? -*latitude : *latitude;
        info.longitude = ref(property::longitudeRef) == "W" ? -*longitude : *longitude;
    }

    // The original date when it is text, else the file's date; an original date that does
    // not parse gives no date rather than the other one.
    const PropertyValue* original = find(exif, property::dateTimeOriginal);
    const PropertyValue* modified = find(tiff, property::dateTime);
    if (const auto* s = original ? std::get_if<std::string>(original) : nullptr) r.captureDate = exifDate(*s);
    else if (const auto* s2 = modified ? std::get_if<std::string>(modified) : nullptr) r.captureDate = exifDate(*s2);
    return r;
}

std::optional<Read> read(const std::filesystem::path& file) {
    const auto source = openSource(file);
    if (!source) return std::nullopt;
    return parse(source->properties, file);
}

ReadWithThumbnail readWithThumbnail(const std::filesystem::path& file, int maxThumbnailEdge,
                                    const FullImageDecoders& decoders) {
    ReadWithThumbnail out;
    auto source = openSource(file, &out.readError);
    if (!source) return out;
    Read r = parse(source->properties, file);
    out.captureDate = r.captureDate;
    out.pixelWidth = r.pixelWidth;
    out.pixelHeight = r.pixelHeight;
    out.info = std::move(r.info);
    if (auto image = thumbnailOf(*source, maxThumbnailEdge, decoders)) out.thumbnail = jpegData(*image, kThumbnailQuality);
    return out;
}

std::optional<Date> captureDate(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // One buffer per reading thread: a card's worth of files costs no allocation each.
    thread_local Bytes head;
    head.resize(kCaptureDateBytes);
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::pread(fd, head.data() + got, head.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += std::size_t(n);
    }
    ::close(fd);
    try {
        const MetadataDictionaries metadata = readMetadata(std::span<const std::uint8_t>(head.data(), got));
        // The same rule as a full read: the original date when it is text, else the file's.
        const PropertyValue* original = find(metadata.exif, property::dateTimeOriginal);
        const PropertyValue* modified = find(metadata.tiff, property::dateTime);
        if (const auto* text = original ? std::get_if<std::string>(original) : nullptr) return exifDate(*text);
        if (const auto* text = modified ? std::get_if<std::string>(modified) : nullptr) return exifDate(*text);
    } catch (...) {
        // Outside data: metadata that does not parse gives no date.
    }
    return std::nullopt;
}

std::optional<Image> thumbnail(const std::filesystem::path& file, int maxEdge, const FullImageDecoders& decoders) {
    if (maxEdge < 1) return std::nullopt;
    auto source = openSource(file);
    if (!source) return std::nullopt;
    return thumbnailOf(*source, maxEdge, decoders);
}

std::optional<std::vector<std::uint8_t>> jpegData(const Image& image, double quality) {
    if (image.isEmpty() || !std::isfinite(quality)) return std::nullopt;
    try {
        return encodeJPEG(image, std::clamp(quality, 0.0, 1.0));
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace quorvel::PhotoMetadata
