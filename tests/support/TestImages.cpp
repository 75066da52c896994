/*
 * Builds image files in memory for tests: ordinary ones in several formats, and deliberately odd
 * TIFF and JPEG files. The ordinary builders compute their pixels, hand them to the format's
 * library and return the encoded bytes; for JPEG, TIFF and DNG, Exiv2 can then add metadata in a
 * second pass over the finished file. The odd files are assembled byte by byte or made by editing
 * the headers and offsets of a good one. TIFF and DNG pass through a temporary file that is
 * removed again. Encoder failures surface as std::runtime_error.
 */
#include "support/TestImages.hpp"

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace quorvel::testing {
namespace {

// Red rises from left to right, green from top to bottom, and blue is 192 in the top left quarter
// and 64 elsewhere, so a flip, a turn or swapped channels changes the picture. In a picture 32
// wide, column 10 has red 10 * 255 / 31 = 82 and column 31 has 255. A side of one pixel gives 0
// instead of dividing by zero.
std::uint8_t pattern8(int column, int row, int width, int height, int channel) {
    switch (channel) {
    case 0: return std::uint8_t(width > 1 ? column * 255 / (width - 1) : 0);
    case 1: return std::uint8_t(height > 1 ? row * 255 / (height - 1) : 0);
    default: return std::uint8_t((column < width / 2 && row < height / 2) ? 192 : 64);
    }
}

// Scales and rounds to the given denominator: 2.8 over 10 becomes 28/10. The sign is dropped
// because the type is unsigned; a caller that needs it must store it in a separate tag.
Exiv2::URational rationalOf(double value, std::uint32_t denominator) {
    return {std::uint32_t(std::llround(std::fabs(value) * denominator)), denominator};
}

// Times under a second become one over a whole number, as cameras write them: 0.004 gives 1/250.
// The reciprocal is rounded, so 0.3 is stored as 1/3. Longer times are kept in tenths: 2.5 gives
// 25/10. The time must be above zero.
Exiv2::URational exposureRational(double seconds) {
    if (seconds < 1.0) return {1, std::uint32_t(std::llround(1.0 / seconds))};
    return rationalOf(seconds, 10);
}

// Gives the three rationals of an EXIF coordinate as text that Exiv2 can parse, with seconds kept
// to a ten-thousandth. For 2.5125 the degrees are 2, the remaining 30.75 minutes give 30, and the
// last 0.75 minute is 45 seconds: "2/1 30/1 450000/10000". The sign is lost here and has to go
// into the reference tag.
std::string degreesMinutesSeconds(double degrees) {
    degrees = std::fabs(degrees);
    const int d = int(degrees);
    const double minutesAll = (degrees - d) * 60.0;
    const int m = int(minutesAll);
    const long s = std::lround((minutesAll - m) * 60.0 * 10000.0);
    return std::to_string(d) + "/1 " + std::to_string(m) + "/1 " + std::to_string(s) + "/10000";
}

// Owns the compressor, so it is released when an encoding error throws as well.
struct TjHandle {
    tjhandle h = tjInitCompress();
    ~TjHandle() { if (h) tjDestroy(h); }
};

// Expects packed RGB rows, since a pitch of 0 means width * 3 bytes. Sampling 4:4:4 keeps colour
// at full resolution, so the hard edge in the blue channel isn't averaged away. The library
// allocates the output because it gets a null pointer, and that buffer must go back through tjFree
// after the copy.
Bytes compressJpeg(const std::uint8_t* rgb, int width, int height, int quality) {
    TjHandle tj;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.h, rgb, width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT) != 0)
        throw std::runtime_error(std::string("jpeg encode: ") + tjGetErrorStr2(tj.h));
    Bytes bytes(out, out + size);
    tjFree(out);
    return bytes;
}

// Turns the fields that are set into Exiv2 entries. An unset field leaves no tag at all, and an
// orientation of 0 counts as unset, so a test can tell a missing tag from a stored value.
Exiv2::ExifData exifDataOf(const ExifFields& f) {
    Exiv2::ExifData d;
    if (f.make) d["Exif.Image.Make"] = *f.make;
    if (f.model) d["Exif.Image.Model"] = *f.model;
    if (f.orientation != 0) d["Exif.Image.Orientation"] = std::uint16_t(f.orientation);
    if (f.lensModel) d["Exif.Photo.LensModel"] = *f.lensModel;
    // The tag is written as a 16-bit value, so the ISO has to stay at or below 65535.
    if (f.iso) d["Exif.Photo.ISOSpeedRatings"] = std::uint16_t(*f.iso);
    if (f.exposureTime) d["Exif.Photo.ExposureTime"] = exposureRational(*f.exposureTime);
    if (f.fNumber) d["Exif.Photo.FNumber"] = rationalOf(*f.fNumber, 10);
    if (f.focalLength) d["Exif.Photo.FocalLength"] = rationalOf(*f.focalLength, 10);
    if (f.focalLength35mm) d["Exif.Photo.FocalLengthIn35mmFilm"] = std::uint16_t(*f.focalLength35mm);
    if (f.dateTimeOriginal) d["Exif.Photo.DateTimeOriginal"] = *f.dateTimeOriginal;
    // Any one of the position fields brings in the GPS version tag. It is built as a byte value
    // explicitly, and add copies it, so the local value may go out of scope.
    if (f.latitude || f.longitude || f.altitude) {
        Exiv2::Value::AutoPtr version = Exiv2::Value::create(Exiv2::unsignedByte);
        version->read("2 2 0 0");
        d.add(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"), version.get());
    }
    // Stating the type and parsing the text lets one entry hold all three rationals of a
    // coordinate.
    auto setRationals = [&d](const char* key, const std::string& text) {
        Exiv2::Value::AutoPtr v = Exiv2::Value::create(Exiv2::unsignedRational);
        v->read(text);
        d.add(Exiv2::ExifKey(key), v.get());
    };
    // The hemisphere letter carries the sign, since the rationals are unsigned: -2.5 is stored as
    // "S" with 2/1 30/1 0/10000.
    if (f.latitude) {
        d["Exif.GPSInfo.GPSLatitudeRef"] = std::string(*f.latitude < 0 ? "S" : "N");
        setRationals("Exif.GPSInfo.GPSLatitude", degreesMinutesSeconds(*f.latitude));
    }
    if (f.longitude) {
        d["Exif.GPSInfo.GPSLongitudeRef"] = std::string(*f.longitude < 0 ? "W" : "E");
        setRationals("Exif.GPSInfo.GPSLongitude", degreesMinutesSeconds(*f.longitude));
    }
    if (f.altitude) {
        // Reference byte 1 means below sea level and 0 above it; the height itself is stored as a
        // magnitude in hundredths, so 1204.5 becomes 120450/100.
        Exiv2::Value::AutoPtr ref = Exiv2::Value::create(Exiv2::unsignedByte);
        ref->read(*f.altitude < 0 ? "1" : "0");
        d.add(Exiv2::ExifKey("Exif.GPSInfo.GPSAltitudeRef"), ref.get());
        d["Exif.GPSInfo.GPSAltitude"] = rationalOf(*f.altitude, 100);
    }
    if (f.software) d["Exif.Image.Software"] = *f.software;
    if (f.pixelDimensions) {
        d["Exif.Photo.PixelXDimension"] = (*f.pixelDimensions)[0];
        d["Exif.Photo.PixelYDimension"] = (*f.pixelDimensions)[1];
    }
    // Stores raw bytes with the EXIF type "undefined", whose content has no text or number form of
    // its own. The length is the vector's, so zero bytes inside are kept.
    auto setUndefined = [&d](const char* key, const std::vector<std::uint8_t>& bytes) {
        Exiv2::DataValue v(bytes.data(), long(bytes.size()), Exiv2::invalidByteOrder, Exiv2::undefined);
        d.add(Exiv2::ExifKey(key), &v);
    };
    if (f.undefinedEntries) {
        setUndefined("Exif.Photo.ExifVersion", {'0', '2', '3', '2'});
        setUndefined("Exif.Photo.SceneType", {1});
        // The explicit length of 8 keeps the padding zeros, which would otherwise end the string
        // after "ASCII". EXIF wants this eight-byte character code in front of the comment text.
        const std::string comment = std::string("ASCII\0\0\0", 8) + "Taken by a test";
        setUndefined("Exif.Photo.UserComment", std::vector<std::uint8_t>(comment.begin(), comment.end()));
    }
    switch (f.makerNote) {
    case ExifFields::MakerNote::none: break;
    case ExifFields::MakerNote::opaque:
        setUndefined("Exif.Photo.MakerNote", {'Q', 'R', 'V', 'L', 0, 1, 0xDE, 0xAD, 0xBE, 0xEF, 0x42, 0x00, 0x07});
        break;
    case ExifFields::MakerNote::canon:
        // Exiv2 builds the maker note from these when the make is Canon.
        d["Exif.Canon.OwnerName"] = std::string("Quorvel Tester");
        d["Exif.Canon.FirmwareVersion"] = std::string("Firmware 1.0.0");
        break;
    }
    if (f.thumbnail) {
        // The thumbnail is kept tiny because in a JPEG all the EXIF data, thumbnail included, has
        // to fit in one segment of under 64 KB.
        const Rgb8 small = testPattern(32, 24);
        const Bytes thumb = compressJpeg(small.pixels.data(), 32, 24, 80);
        Exiv2::ExifThumb(d).setJpegThumbnail(thumb.data(), long(thumb.size()));
    }
    return d;
}

// The file with `fields` added to the EXIF it already has (a field present in both is replaced).
Bytes withMoreExif(const Bytes& file, const ExifFields& fields) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    for (const Exiv2::Exifdatum& datum : exifDataOf(fields)) {
        // Adding a key that is present would leave two entries with the same key, so the old one
        // is erased first.
        auto existing = exif.findKey(Exiv2::ExifKey(datum.key()));
        if (existing != exif.end()) exif.erase(existing);
        exif.add(datum);
    }
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    // The rewritten file lives in the image's own memory stream. Opening it again puts the read
    // position back at the start, so the read returns the whole file.
    io.open();
    Exiv2::DataBuf buf = io.read(long(io.size()));
    io.close();
    return Bytes(buf.pData_, buf.pData_ + buf.size_);
}

// Hands the file exactly the given EXIF set, without first merging in what it read, which is the
// difference from withMoreExif.
Bytes withExif(const Bytes& file, const Exiv2::ExifData& exif) {
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
    image->readMetadata();
    image->setExifData(exif);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.open();
    Exiv2::DataBuf buf = io.read(long(io.size()));
    io.close();
    return Bytes(buf.pData_, buf.pData_ + buf.size_);
}

// A file that can't be opened gives empty bytes, not an exception.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates an empty file with a unique name and returns its path; whoever calls it has to remove
// the file. TMPDIR is used when it is set and not empty, /tmp otherwise.
std::string temporaryPath(const std::string& extension) {
    std::string name = "/tmp/quorvel-test-XXXXXX";
    const char* dir = std::getenv("TMPDIR");
    if (dir && *dir) name = std::string(dir) + "/quorvel-test-XXXXXX";
    name += extension;
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    // mkstemps must know how many characters follow the X characters: 4 for ".tif". It writes the
    // chosen name into the buffer, which is why that is a mutable, zero-terminated copy.
    const int fd = mkstemps(buf.data(), int(extension.size()));
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    ::close(fd);
    return std::string(buf.data());
}

// libtiff writes through a file; the bytes are read back and the file removed.
template <class Fill>
Bytes writeTiffFile(Fill&& fill) {
    const std::string path = temporaryPath(".tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) throw std::runtime_error("cannot open tiff for writing");
    try {
        fill(tif);
    } catch (...) {
        // A throwing fill still gets its file closed and deleted before the exception goes on to
        // the caller.
        TIFFClose(tif);
        std::remove(path.c_str());
        throw;
    }
    // Closing flushes what libtiff still holds, so it has to come before the bytes are read back.
    TIFFClose(tif);
    Bytes bytes = readFile(path);
    std::remove(path.c_str());
    return bytes;
}

}  // namespace

// Pixels are packed RGB with the top row first: in a picture 4 wide, column 1 of row 2 starts at
// (2 * 4 + 1) * 3 = 27. The position isn't checked and must lie inside the picture.
std::array<std::uint8_t, 3> Rgb8::at(int column, int rowFromTop) const {
    const std::size_t i = (std::size_t(rowFromTop) * width + column) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

// Rows follow each other without padding, and the encoders here depend on that when they pass
// width * 3, or 0 for packed rows, as the row length.
Rgb8 testPattern(int width, int height) {
    Rgb8 p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int ch = 0; ch < 3; ++ch) p.pixels[(std::size_t(r) * width + c) * 3 + ch] = pattern8(c, r, width, height, ch);
    return p;
}

// Multiplying by 257 repeats the byte in both halves, so the 8-bit and 16-bit patterns describe
// the same colours: 192 becomes 49344 (0xC0C0) and 255 becomes exactly 65535.
std::vector<std::uint16_t> testPattern16(int width, int height) {
    std::vector<std::uint16_t> out(std::size_t(width) * height * 3);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int ch = 0; ch < 3; ++ch)
                out[(std::size_t(r) * width + c) * 3 + ch] = std::uint16_t(pattern8(c, r, width, height, ch) * 257);
    return out;
}

Bytes makeJpeg(const Rgb8& picture, int quality) {
    return compressJpeg(picture.pixels.data(), picture.width, picture.height, quality);
}

Bytes makeJpeg(const JpegOptions& o) {
    const Rgb8 picture = testPattern(o.width, o.height);
    Bytes jpeg = compressJpeg(picture.pixels.data(), o.width, o.height, o.quality);
    // Without EXIF fields the file is returned as encoded, so the thumbnail option only has an
    // effect together with them.
    if (!o.exif) return jpeg;
    Exiv2::ExifData exif = exifDataOf(*o.exif);
    // A thumbnail can be asked for in the options or in the fields; when the fields ask for it,
    // exifDataOf has already stored the same picture.
    if (o.thumbnail && !o.exif->thumbnail) {
        const Rgb8 small = testPattern(32, 24);
        const Bytes thumb = compressJpeg(small.pixels.data(), 32, 24, 80);
        Exiv2::ExifThumb(exif).setJpegThumbnail(thumb.data(), long(thumb.size()));
    }
    return withExif(jpeg, exif);
}

// Uses libpng's simplified interface, which takes the whole picture in one buffer and picks the
// file's bit depth from the format flags. With alpha, each pixel is fully opaque, so the colours
// match those of the file without it.
Bytes makePng(int width, int height, bool sixteenBit, bool alpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) | (sixteenBit ? PNG_FORMAT_FLAG_LINEAR : 0u);
    const int channels = alpha ? 4 : 3;
    std::vector<std::uint8_t> buf8;
    std::vector<std::uint16_t> buf16;
    const Rgb8 p = testPattern(width, height);
    const void* data = nullptr;
    if (sixteenBit) {
        // This libpng interface writes 16-bit samples as linear light: store the pattern's
        // colours linearised so the file shows the same picture as the 8-bit one.
        buf16.resize(std::size_t(width) * height * channels);
        // Undoes the sRGB curve and scales to 16 bits. The value 64 is 0.251 encoded and about
        // 0.0513 in linear light, so 3360 is stored.
        auto linear = [](std::uint8_t v) {
            const double e = v / 255.0;
            const double l = e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
            return std::uint16_t(std::lround(l * 65535.0));
        };
        for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
            for (int c = 0; c < 3; ++c) buf16[i * channels + c] = linear(p.pixels[i * 3 + c]);
            // The linear format expects colours already multiplied by alpha; full alpha makes that
            // product equal to the colour itself.
            if (alpha) buf16[i * channels + 3] = 65535;
        }
        data = buf16.data();
    } else {
        buf8.resize(std::size_t(width) * height * channels);
        for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
            for (int c = 0; c < 3; ++c) buf8[i * channels + c] = p.pixels[i * 3 + c];
            if (alpha) buf8[i * channels + 3] = 255;
        }
        data = buf8.data();
    }
    png_alloc_size_t size = 0;
    // Called with a null buffer, libpng only reports the size needed. The second call fills a
    // buffer of that size and updates the count, to which the result is then cut.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, data, 0, nullptr))
        throw std::runtime_error("png size");
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, data, 0, nullptr))
        throw std::runtime_error(std::string("png encode: ") + image.message);
    out.resize(size);
    return out;
}


// libpng's write callback: the encoded bytes go to the Bytes given as its I/O pointer.
static void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<Bytes*>(png_get_io_ptr(png));
    sink->insert(sink->end(), data, data + length);
}

// Embeds an ICC profile, which the simplified interface used by makePng can't do, so the rows go
// through the lower-level writer. The samples are the plain pattern and are not converted into the
// profile's space: the profile only changes how a colour-managed reader shows them.
Bytes makeTaggedPng(int width, int height, bool sixteenBit, const Bytes& icc) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw std::runtime_error("png write setup");
    Bytes out;
    // Byte rows in file order: 16-bit samples big-endian.
    const Rgb8 p = testPattern(width, height);
    const std::size_t rowBytes = std::size_t(width) * 3 * (sixteenBit ? 2 : 1);
    Bytes rows(rowBytes * height);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        if (sixteenBit) rows[i * 2] = rows[i * 2 + 1] = p.pixels[i];  // v * 257
        else rows[i] = p.pixels[i];
    }
    // libpng reports errors by jumping back to this point, which then returns non-zero. The pixel
    // and output buffers are built above it, so such a jump skips no destructor; keep new C++
    // objects out of the code between here and the end of writing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png encode");
    }
    png_set_write_fn(png, &out, appendPngBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), sixteenBit ? 16 : 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The profile has to be set before png_write_info, which writes the header chunks ahead of the
    // pixels.
    png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE, icc.data(), png_uint_32(icc.size()));
    png_write_info(png, info);
    for (int r = 0; r < height; ++r) png_write_row(png, rows.data() + rowBytes * r);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Writes uncompressed RGB through libtiff and lets Exiv2 add the EXIF afterwards, so the pixel
// code doesn't depend on which fields are asked for.
Bytes makeTiff(int width, int height, bool sixteenBit, const std::optional<ExifFields>& exif) {
    Bytes tiff = writeTiffFile([&](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, sixteenBit ? 16 : 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        // One strip holds all the rows, so the pixel data is a single run with a single strip
        // offset.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
        if (sixteenBit) {
            std::vector<std::uint16_t> px = testPattern16(width, height);
            for (int r = 0; r < height; ++r)
                if (TIFFWriteScanline(tif, px.data() + std::size_t(r) * width * 3, std::uint32_t(r), 0) < 0)
                    throw std::runtime_error("tiff write");
        } else {
            Rgb8 px = testPattern(width, height);
            for (int r = 0; r < height; ++r)
                if (TIFFWriteScanline(tif, px.pixels.data() + std::size_t(r) * width * 3, std::uint32_t(r), 0) < 0)
                    throw std::runtime_error("tiff write");
        }
    });
    if (exif) tiff = withExif(tiff, exifDataOf(*exif));
    return tiff;
}

// The lossless form gives back the pattern exactly, while the other is encoded at quality 90 and
// only comes close. A size of 0 is how the encoder reports failure, and its buffer must be
// released with WebPFree.
Bytes makeWebp(int width, int height, bool lossless) {
    const Rgb8 p = testPattern(width, height);
    std::uint8_t* out = nullptr;
    const std::size_t size = lossless ? WebPEncodeLosslessRGB(p.pixels.data(), width, height, width * 3, &out)
                                      : WebPEncodeRGB(p.pixels.data(), width, height, width * 3, 90.0f, &out);
    if (size == 0) throw std::runtime_error("webp encode");
    Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

namespace {

// Collects the file in memory through libheif's writer callback. The lambda captures nothing,
// since it has to convert to a C function pointer, so the output reaches it through the user data
// pointer. It appends, which stays right if the data comes in several pieces.
Bytes writtenHeif(heif_context* ctx) {
    Bytes out;
    heif_writer writer{};
    writer.writer_api_version = 1;
    writer.write = [](heif_context*, const void* data, size_t size, void* userdata) {
        auto* o = static_cast<Bytes*>(userdata);
        o->insert(o->end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
    };
    if (heif_context_write(ctx, &writer, &out).code != heif_error_Ok) throw std::runtime_error("heif write");
    return out;
}

}  // namespace

Bytes makeHeic(int width, int height, int quality, const std::optional<ExifFields>& exif) {
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
        throw std::runtime_error("no HEVC encoder");
    // Declared after the context, the holder is destroyed before it, so the encoder goes first.
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> enc(encoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, quality);
    heif_image* raw = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &raw);
    std::unique_ptr<heif_image, decltype(&heif_image_release)> img(raw, heif_image_release);
    heif_image_add_plane(raw, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    const Rgb8 p = testPattern(width, height);
    // libheif chooses the stride, which can be larger than width * 3, so rows are copied one at a
    // time and not as one block.
    for (int r = 0; r < height; ++r) std::memcpy(plane + std::size_t(r) * stride, p.pixels.data() + std::size_t(r) * width * 3, std::size_t(width) * 3);
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(ctx.get(), raw, encoder, nullptr, &handle).code != heif_error_Ok)
        throw std::runtime_error("heif encode");
    if (exif) {
        Exiv2::ExifData data = exifDataOf(*exif);
        Exiv2::Blob blob;
        // Exiv2 packs the tags into one little-endian block. It is attached through the image's
        // handle, so this has to happen before the handle is released and the context written.
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, data);
        heif_context_add_exif_metadata(ctx.get(), handle, blob.data(), int(blob.size()));
    }
    heif_image_handle_release(handle);
    return writtenHeif(ctx.get());
}

// Draws one row of square grey patches, one per level from left to right, as a 10-bit picture with
// its colour description attached. A patch size of 32 with three levels makes a picture of 96 x
// 32.
Bytes makeHdrHeic(const HdrHeicOptions& options) {
    const int patch = options.patchSize;
    const int width = patch * int(options.greyLevels.size()), height = patch;
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
        throw std::runtime_error("no HEVC encoder");
    std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> enc(encoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, 100);
    // Full-resolution chroma stops neighbouring patches from sharing colour samples across their
    // border.
    heif_encoder_set_parameter_string(encoder, "chroma", "444");
    heif_image* raw = nullptr;
    if (heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RRGGBB_LE, &raw).code != heif_error_Ok)
        throw std::runtime_error("heif image");
    std::unique_ptr<heif_image, decltype(&heif_image_release)> img(raw, heif_image_release);
    if (heif_image_add_plane(raw, heif_channel_interleaved, width, height, 10).code != heif_error_Ok)
        throw std::runtime_error("no 10-bit plane");
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(raw, heif_channel_interleaved, &stride);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            const double level = std::clamp(options.greyLevels[std::size_t(x / patch)], 0.0, 1.0);
            // The level is stored as the encoded sample and no transfer curve is applied here: the
            // tags set below say how it maps to light. A level of 0.5 gives 511.5, rounded to 512,
            // stored low byte first as 00 02. Levels outside 0 to 1 are clamped.
            const auto code = std::uint16_t(std::lround(level * 1023.0));
            const std::uint8_t le[2] = {std::uint8_t(code & 0xff), std::uint8_t(code >> 8)};
            for (int c = 0; c < 3; ++c) std::memcpy(plane + std::size_t(r) * stride + (std::size_t(x) * 3 + c) * 2, le, 2);
        }
    std::unique_ptr<heif_color_profile_nclx, decltype(&heif_nclx_color_profile_free)> nclx(heif_nclx_color_profile_alloc(),
                                                                                           heif_nclx_color_profile_free);
    heif_nclx_color_profile_set_color_primaries(nclx.get(), std::uint16_t(options.colorPrimaries));
    heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), std::uint16_t(options.transferCharacteristics));
    heif_nclx_color_profile_set_matrix_coefficients(nclx.get(), heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance);
    // Full range means that codes 0 and 1023 are black and peak, with no headroom kept at either
    // end.
    nclx->full_range_flag = 1;
    if (heif_image_set_nclx_color_profile(raw, nclx.get()).code != heif_error_Ok) throw std::runtime_error("heif nclx");
    std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> encoding(heif_encoding_options_alloc(),
                                                                                         heif_encoding_options_free);
    // The options only point at the profile. It is declared before them, so it outlives both the
    // encoding and their release.
    encoding->output_nclx_profile = nclx.get();
    // libheif leaves the nclx box out by default; without it the transfer is unknown.
    encoding->macOS_compatibility_workaround_no_nclx_profile = 0;
    heif_image_handle* handle = nullptr;
    if (heif_context_encode_image(ctx.get(), raw, encoder, encoding.get(), &handle).code != heif_error_Ok)
        throw std::runtime_error("heif encode");
    heif_image_handle_release(handle);
    return writtenHeif(ctx.get());
}

// These are linear RGB values from 0 to 1, used as shares of the range between black and white
// level. Neutral greys of several depths sit among the coloured ones, so exposure and colour can
// be checked apart.
std::vector<std::array<double, 3>> DngOptions::defaultPatches() {
    return {{0.18, 0.18, 0.18}, {0.5, 0.2, 0.1}, {0.1, 0.3, 0.6}, {0.8, 0.8, 0.8},
            {0.05, 0.05, 0.05}, {0.3, 0.6, 0.2}, {0.9, 0.5, 0.3}, {0.4, 0.4, 0.7},
            {0.02, 0.1, 0.02}, {0.6, 0.6, 0.1}, {0.25, 0.12, 0.35}, {0.7, 0.3, 0.7}};
}

static Bytes makeDngFile(const DngOptions& o);

// Exiv2 merges its fields into the finished file, so where they set an ISO or exposure time, they
// replace the one written by libtiff.
Bytes makeDng(const DngOptions& o) {
    Bytes dng = makeDngFile(o);
    if (o.exif) dng = withMoreExif(dng, *o.exif);
    return dng;
}

static Bytes makeDngFile(const DngOptions& o) {
    // The raw value of a patch in channel c is black + gain[c] x value[c] x (white - black).
    const int width = o.width, height = o.height;
    std::vector<std::uint16_t> cfa(std::size_t(width) * height);
    // The patches form a grid over the sensor. With a width of 100 and 8 columns each patch is 12
    // wide, and pixels 96 to 99 would fall in a ninth column, so the index is held at the last
    // one. The minimum of 1 avoids a division by zero when there are more columns than pixels.
    const int patchW = std::max(1, width / o.patchColumns), patchH = std::max(1, height / o.patchRows);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            const int pc = std::min(c / patchW, o.patchColumns - 1), pr = std::min(r / patchH, o.patchRows - 1);
            // When the grid has more cells than there are patches, the list starts over.
            const auto& v = o.patches[std::size_t(pr * o.patchColumns + pc) % o.patches.size()];
            // Each sensor pixel records one channel, chosen by its place in the repeating 2 x 2
            // pattern, read row by row.
            const int channel = o.cfaPattern[std::size_t((r % 2) * 2 + c % 2)];
            // With black 1000, white 11000, gain 0.5 and value 0.18 this gives 1000 + 0.5 * 0.18 *
            // 10000 = 1900. Anything above the white level is cut to it below.
            const double raw = o.blackLevel + o.cameraGain[channel] * v[channel] * (o.whiteLevel - o.blackLevel);
            cfa[std::size_t(r) * width + c] = std::uint16_t(std::clamp(std::lround(raw), 0L, long(o.whiteLevel)));
        }

    return writeTiffFile([&](TIFF* tif) {
        static const std::uint8_t dngVersion[4] = {1, 4, 0, 0};
        static const std::uint8_t backwardVersion[4] = {1, 1, 0, 0};
        // Camera-wide tags belong to the file's first directory, whichever layout is used. The
        // tags of the sensor data are kept apart in rawTags, because with a preview they go into a
        // sub-directory.
        auto commonTags = [&]() {
            TIFFSetField(tif, TIFFTAG_MAKE, "Quorvel");
            TIFFSetField(tif, TIFFTAG_MODEL, "Test Bayer");
            TIFFSetField(tif, TIFFTAG_DNGVERSION, dngVersion);
            TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backwardVersion);
            TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Quorvel Test Bayer");
            // XYZ -> camera: the XYZ -> linear sRGB matrix with each row scaled by the gain.
            static const double xyzToSrgb[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                                   {-0.9692660, 1.8760108, 0.0415560},
                                                   {0.0556434, -0.2040259, 1.0572252}};
            float colorMatrix[9];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) colorMatrix[i * 3 + j] = float(o.cameraGain[i] * xyzToSrgb[i][j]);
            TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
            TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);  // D65
            // A neutral patch reads as the gains in the camera's channels, so white balancing with
            // this tag brings its red, green and blue back to equal values.
            float neutral[3] = {float(o.cameraGain[0]), float(o.cameraGain[1]), float(o.cameraGain[2])};
            TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
            TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(o.orientation));
        };
        auto rawTags = [&]() {
            // A declared size changes only what the header says; the sample buffer keeps the real
            // width and height.
            const std::uint32_t w = o.declaredSize ? (*o.declaredSize)[0] : std::uint32_t(width);
            const std::uint32_t h = o.declaredSize ? (*o.declaredSize)[1] : std::uint32_t(height);
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
            static const std::uint16_t repeat[2] = {2, 2};
            TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
            TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, o.cfaPattern.data());
            float black[1] = {float(o.blackLevel)};
            TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, black);
            std::uint32_t white[1] = {std::uint32_t(o.whiteLevel)};
            TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, white);
        };
        auto writeRaw = [&]() {
            if (o.declaredSize) {
                // A single short strip: enough for a header parser, far from the declared size.
                if (TIFFWriteRawStrip(tif, 0, cfa.data(), tmsize_t(std::min<std::size_t>(cfa.size(), 256) * 2)) < 0)
                    throw std::runtime_error("dng strip");
                return;
            }
            for (int r = 0; r < height; ++r)
                if (TIFFWriteScanline(tif, cfa.data() + std::size_t(r) * width, std::uint32_t(r), 0) < 0)
                    throw std::runtime_error("dng write");
        };

        // The EXIF directory is written last, so its offset isn't known yet. The first directory
        // carries a 0 in that tag until the offset is filled in at the end.
        std::uint64_t exifOffset = 0;
        const bool hasExif = o.iso || o.exposureTime;
        if (!o.preview) {
            commonTags();
            rawTags();
            if (hasExif) TIFFSetField(tif, TIFFTAG_EXIFIFD, std::uint64_t(0));
            writeRaw();
            if (!TIFFWriteDirectory(tif)) throw std::runtime_error("dng directory");
        } else {
            // IFD0: an 8-bit RGB preview (reduced resolution); SubIFDs: the raw data, then
            // any further previews.
            auto previewDirectory = [&](int pw, int ph) {
                const Rgb8 preview = testPattern(pw, ph);
                TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
                TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(pw));
                TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(ph));
                TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
                TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
                TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
                TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
                // Lets rows be handed over as RGB while the codec converts them to the YCbCr
                // stored in the file. This setting belongs to the JPEG codec, so it only exists
                // once the compression tag is set.
                TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
                TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
                // JPEG strips must hold whole coding blocks, which are 16 rows high with the usual
                // halved chroma.
                TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(16));
                return preview;
            };
            const int pw = std::max(1, width / 4), ph = std::max(1, height / 4);
            commonTags();
            const Rgb8 preview = previewDirectory(pw, ph);
            // Announcing N sub-directories makes libtiff treat the next N directories written as
            // these and fill in their offsets. The writes below must match that count: the raw
            // data first, then one per extra preview.
            std::vector<std::uint64_t> subIfds(1 + o.subIfdPreviewEdges.size(), 0);
            TIFFSetField(tif, TIFFTAG_SUBIFD, std::uint16_t(subIfds.size()), subIfds.data());
            if (hasExif) TIFFSetField(tif, TIFFTAG_EXIFIFD, std::uint64_t(0));
            for (int r = 0; r < ph; ++r)
                if (TIFFWriteScanline(tif, const_cast<std::uint8_t*>(preview.pixels.data()) + std::size_t(r) * pw * 3, std::uint32_t(r), 0) < 0)
                    throw std::runtime_error("dng preview");
            if (!TIFFWriteDirectory(tif)) throw std::runtime_error("dng directory");
            rawTags();
            writeRaw();
            if (!TIFFWriteDirectory(tif)) throw std::runtime_error("dng sub directory");
            for (const int edge : o.subIfdPreviewEdges) {
                // The sensor's aspect, its long side `edge`.
                const bool wide = width >= height;
                // For a sensor of 4000 x 3000 an edge of 1024 gives 1024 x 768; turned upright, it
                // gives 768 x 1024. The short side never drops below one pixel.
                const int sw = wide ? edge : std::max(1, int(std::lround(double(edge) * width / height)));
                const int sh = wide ? std::max(1, int(std::lround(double(edge) * height / width))) : edge;
                const Rgb8 larger = previewDirectory(sw, sh);
                for (int r = 0; r < sh; ++r)
                    if (TIFFWriteScanline(tif, const_cast<std::uint8_t*>(larger.pixels.data()) + std::size_t(r) * sw * 3, std::uint32_t(r), 0) < 0)
                        throw std::runtime_error("dng sub preview");
                if (!TIFFWriteDirectory(tif)) throw std::runtime_error("dng sub preview directory");
            }
        }
        if (hasExif) {
            if (TIFFCreateEXIFDirectory(tif) != 0) throw std::runtime_error("exif directory");
            if (o.iso) {
                std::uint16_t iso[1] = {std::uint16_t(*o.iso)};
                TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
            }
            if (o.exposureTime) TIFFSetField(tif, EXIFTAG_EXPOSURETIME, *o.exposureTime);
            // The custom directory stays outside the main chain, and its offset comes back here.
            // The first directory is then loaded again, given that offset and rewritten, since
            // nothing else leads a reader to the EXIF data.
            if (!TIFFWriteCustomDirectory(tif, &exifOffset)) throw std::runtime_error("exif write");
            TIFFSetDirectory(tif, 0);
            TIFFSetField(tif, TIFFTAG_EXIFIFD, exifOffset);
            if (!TIFFRewriteDirectory(tif)) throw std::runtime_error("dng rewrite");
        }
    });
}

// The file stays on disk for the caller to use and remove. The stream closes on return, so the
// bytes can be read by path straight away.
std::string writeTemporaryFile(const Bytes& bytes, const std::string& extension) {
    const std::string path = temporaryPath(extension);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Same layout as the 8-bit makeTiff with a profile embedded; the pixels stay the plain pattern and
// are not converted to that profile.
Bytes makeTaggedTiff(int width, int height, const Bytes& icc) {
    return writeTiffFile([&](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, std::uint32_t(icc.size()), icc.data());
        Rgb8 px = testPattern(width, height);
        for (int r = 0; r < height; ++r)
            if (TIFFWriteScanline(tif, px.pixels.data() + std::size_t(r) * width * 3, std::uint32_t(r), 0) < 0)
                throw std::runtime_error("tiff write");
    });
}

// Chroma is stored at half resolution in both directions, as in many camera files, so colours near
// the edges of the blue square differ from the pattern. The progressive form spreads the
// coefficients over several scans.
Bytes makeJpeg420(int width, int height, bool progressive) {
    const Rgb8 p = testPattern(width, height);
    TjHandle tj;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int flags = TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
    if (tjCompress2(tj.h, p.pixels.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 90, flags) != 0)
        throw std::runtime_error(std::string("jpeg encode: ") + tjGetErrorStr2(tj.h));
    Bytes bytes(out, out + size);
    tjFree(out);
    return bytes;
}

namespace {

// Little-endian writes into a buffer that must already be large enough, as the positions are not
// checked. put32 does the same for four bytes.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v), b[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Just enough of a classic TIFF reader for the edits below.
class TiffEditor {
public:
    // Edits the caller's buffer in place and keeps only a reference, so the buffer must outlive
    // the editor. Reads and writes use at(), so an offset outside the file throws
    // std::out_of_range.
    explicit TiffEditor(Bytes& b) : b_(b), little_(b.at(0) == 'I') {}

    std::uint32_t u16(std::size_t at) const { return little_ ? b_.at(at) | b_.at(at + 1) << 8 : b_.at(at) << 8 | b_.at(at + 1); }
    std::uint32_t u32(std::size_t at) const {
        return little_ ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    }
    // Follows the file's own byte order: the shifts run 0, 8, 16, 24 for little-endian and 24, 16,
    // 8, 0 for big-endian.
    void set32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b_.at(at + std::size_t(i)) = std::uint8_t(v >> (little_ ? 8 * i : 24 - 8 * i));
    }
    std::size_t entries(std::size_t ifd) const { return u16(ifd); }
    // A directory is a two-byte count, twelve bytes per entry, then the offset of the next one. At
    // offset 8 with 3 entries that offset sits at 8 + 2 + 36 = 46.
    std::size_t nextPointerAt(std::size_t ifd) const { return ifd + 2 + entries(ifd) * 12; }
    // The entry of `tag` in `ifd`, or 0.
    std::size_t entry(std::size_t ifd, std::uint32_t tag) const {
        for (std::size_t i = 0; i < entries(ifd); ++i)
            if (u16(ifd + 2 + i * 12) == tag) return ifd + 2 + i * 12;
        return 0;
    }
    // The LONG values of an entry (SubIFDs, strip offsets).
    std::size_t valuesAt(std::size_t entry) const { return u32(entry + 4) > 1 ? u32(entry + 8) : entry + 8; }
    std::vector<std::size_t> mainChain() const {
        std::vector<std::size_t> chain;
        // Starts from the offset in the file header and stops at a zero pointer. The cap of 16
        // also ends the walk when the pointers form a loop.
        for (std::size_t ifd = u32(4); ifd != 0 && chain.size() < 16; ifd = u32(nextPointerAt(ifd))) chain.push_back(ifd);
        return chain;
    }
    // Looks at tag 330 (SubIFDs) of the main directories only; sub-directories nested deeper are
    // not followed.
    std::vector<std::size_t> subIfds() const {
        std::vector<std::size_t> out;
        for (std::size_t ifd : mainChain())
            if (const std::size_t e = entry(ifd, 330))
                for (std::size_t i = 0; i < u32(e + 4); ++i) out.push_back(u32(valuesAt(e) + i * 4));
        return out;
    }

private:
    Bytes& b_;
    bool little_;
};

}  // namespace

// Makes a small file whose directories all name one another. Each directory has several SubIFDs
// tags, and each tag points at the same list of all directories, so a reader that follows
// references without remembering where it has been multiplies its work at every level. Ten
// directories with three tags take 8 + 40 + 10 * 42 = 468 bytes, yet each one offers 30
// references.
Bytes makeTiffSubDirectoryFlood(int directories, int subIfdTagsPerDirectory) {
    const std::size_t n = std::size_t(directories), tags = std::size_t(subIfdTagsPerDirectory);
    const std::size_t directoryBytes = 2 + tags * 12 + 4;
    const std::size_t list = 8;  // every directory's offset, once
    const std::size_t first = list + n * 4;
    Bytes b(first + n * directoryBytes);
    b[0] = b[1] = 'I';
    put16(b, 2, 42);
    put32(b, 4, std::uint32_t(first));
    for (std::size_t d = 0; d < n; ++d) put32(b, list + d * 4, std::uint32_t(first + d * directoryBytes));
    for (std::size_t d = 0; d < n; ++d) {
        const std::size_t ifd = first + d * directoryBytes;
        put16(b, ifd, std::uint32_t(tags));
        for (std::size_t t = 0; t < tags; ++t) {
            const std::size_t e = ifd + 2 + t * 12;
            put16(b, e, 330);
            put16(b, e + 2, 4);  // LONG
            // With two or more directories the list doesn't fit in the entry's four value bytes,
            // so the entry holds the list's offset. That is why all tags can share one copy.
            put32(b, e + 4, std::uint32_t(n));
            put32(b, e + 8, std::uint32_t(list));
        }
        // The directories are linked as a main chain too, ending in 0, so a reader meets each of
        // them even without the tags.
        put32(b, ifd + 2 + tags * 12, d + 1 < n ? std::uint32_t(ifd + directoryBytes) : 0);
    }
    return b;
}

// Makes the last main directory, the sub-directories and the EXIF directories name a next
// directory 64 KB past the end of the file. Links between main directories stay intact, so the
// real content can still be reached. The argument is a copy, so the caller's bytes don't change.
Bytes withStrayNextPointers(Bytes tiff) {
    TiffEditor t(tiff);
    const std::uint32_t past = std::uint32_t(tiff.size() + 0x10000);
    std::vector<std::size_t> directories = t.subIfds();
    // Offsets are gathered before anything is written: once the last pointer is changed, walking
    // the main chain would run off the file. Tag 34665 leads to the EXIF directory.
    for (std::size_t ifd : t.mainChain())
        if (const std::size_t e = t.entry(ifd, 34665)) directories.push_back(t.u32(e + 8));
    directories.push_back(t.mainChain().back());
    for (std::size_t ifd : directories) t.set32(t.nextPointerAt(ifd), past);
    return tiff;
}

// Finds the first directory holding a full-resolution image, main ones before sub-directories, and
// moves its first strip far beyond the end. The rest of the file, previews included, stays
// readable.
Bytes withMainStripPastTheEnd(Bytes tiff) {
    TiffEditor t(tiff);
    std::vector<std::size_t> directories = t.mainChain();
    const std::vector<std::size_t> subs = t.subIfds();
    directories.insert(directories.end(), subs.begin(), subs.end());
    for (std::size_t ifd : directories) {
        const std::size_t kind = t.entry(ifd, 254), strips = t.entry(ifd, 273);
        // Tag 254 marks the kind of image; a missing tag or 0 means full resolution. Directories
        // without strip offsets (tag 273) have nothing to move.
        if ((kind && t.u32(kind + 8) != 0) || !strips) continue;
        t.set32(t.valuesAt(strips), 0xFFFFFF00u);
        return tiff;
    }
    throw std::runtime_error("no full-resolution strips");
}

namespace {

// The counterpart of compressJpeg for progressive files, whose separate scans the builders below
// cut out and repeat.
Bytes compressProgressiveJpeg(const Rgb8& picture, int quality) {
    TjHandle tj;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj.h, picture.pixels.data(), picture.width, 0, picture.height, TJPF_RGB, &out, &size, TJSAMP_444, quality,
                    TJFLAG_ACCURATEDCT | TJFLAG_PROGRESSIVE) != 0)
        throw std::runtime_error(std::string("jpeg encode: ") + tjGetErrorStr2(tj.h));
    Bytes bytes(out, out + size);
    tjFree(out);
    return bytes;
}

// Offset of the first segment with `marker` among the header segments before the first scan.
std::size_t jpegSegment(const Bytes& jpeg, std::uint8_t marker) {
    // Starts after the two-byte start marker. A segment's length counts its own two bytes but not
    // the marker, so a segment at 2 with length 16 is followed by one at 20. The search ends at
    // the first scan header, because the coded data after it carries no length.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        if (jpeg[at + 1] == marker) return at;
        if (jpeg[at + 1] == 0xDA) break;
        at += 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
    }
    throw std::runtime_error("jpeg segment not found");
}

std::size_t jpegSegmentEnd(const Bytes& jpeg, std::size_t at) { return at + 2 + (std::size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]); }

// Writes a new picture size into the frame header (baseline or progressive).
void claimJpegSize(Bytes& jpeg, std::uint16_t width, std::uint16_t height) {
    std::size_t sof = 0;
    // Baseline files have frame marker 0xC0 and progressive ones 0xC2; if neither is found, the
    // second search throws.
    try {
        sof = jpegSegment(jpeg, 0xC0);
    } catch (const std::runtime_error&) {
        sof = jpegSegment(jpeg, 0xC2);
    }
    // After the marker, length and precision byte come the height and then the width, both high
    // byte first. The coded data isn't touched, so the header may claim far more than the file
    // holds.
    jpeg[sof + 5] = std::uint8_t(height >> 8);
    jpeg[sof + 6] = std::uint8_t(height);
    jpeg[sof + 7] = std::uint8_t(width >> 8);
    jpeg[sof + 8] = std::uint8_t(width);
}

// Where the coded data of the scan whose header starts at `sos` ends: the next marker.
std::size_t jpegScanEnd(const Bytes& jpeg, std::size_t sos) {
    std::size_t at = jpegSegmentEnd(jpeg, sos);
    // 0xFF 0x00 is a stuffed byte and 0xFF 0xD0-0xD7 a restart marker, both inside the data.
    while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0 && (jpeg[at + 1] < 0xD0 || jpeg[at + 1] > 0xD7))) ++at;
    return at;
}

}  // namespace

// Column v holds grey value v, so one row covers each 8-bit code once, and a tone curve can be
// read off pixel by pixel. The 16-bit file has the same 256 greys, spread over the full range.
Bytes makeGreyRampPng(bool sixteenBit) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) throw std::runtime_error("png write setup");
    Bytes out;
    const int width = 256, height = 2;
    const std::size_t rowBytes = std::size_t(width) * (sixteenBit ? 2 : 1);
    Bytes row(rowBytes);
    for (int v = 0; v < width; ++v) {
        if (sixteenBit) row[std::size_t(v) * 2] = row[std::size_t(v) * 2 + 1] = std::uint8_t(v);  // v * 257, big-endian
        else row[std::size_t(v)] = std::uint8_t(v);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("png encode");
    }
    png_set_write_fn(png, &out, appendPngBytes, nullptr);
    png_set_IHDR(png, info, width, height, sixteenBit ? 16 : 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int r = 0; r < height; ++r) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes makeProgressiveJpeg(int width, int height, int quality) {
    return compressProgressiveJpeg(testPattern(width, height), quality);
}

// The coded data covers 16 x 16 pixels while the header claims another size, so a decoder runs out
// of data early. JPEG stores sizes in 16 bits, so claims must not exceed 65535.
Bytes makeJpegEndingEarly(int claimedWidth, int claimedHeight) {
    Bytes jpeg = compressJpeg(testPattern(16, 16).pixels.data(), 16, 16, 50);
    claimJpegSize(jpeg, std::uint16_t(claimedWidth), std::uint16_t(claimedHeight));
    return jpeg;
}

// Repeats only the header of the first scan, with no coded data behind it. Each copy costs a few
// bytes, but a decoder that goes over the claimed picture once per scan does that work again every
// time.
Bytes makeJpegWithEmptyScans(int scans, int claimedWidth, int claimedHeight) {
    const Bytes source = compressProgressiveJpeg(testPattern(16, 16), 50);
    const std::size_t sos = jpegSegment(source, 0xDA);
    Bytes jpeg(source.begin(), source.begin() + std::ptrdiff_t(sos));
    claimJpegSize(jpeg, std::uint16_t(claimedWidth), std::uint16_t(claimedHeight));
    for (int i = 0; i < scans; ++i) jpeg.insert(jpeg.end(), source.begin() + std::ptrdiff_t(sos), source.begin() + std::ptrdiff_t(jpegSegmentEnd(source, sos)));
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// Repeats the first scan complete with its coded data, at the true size of 16 x 16. Everything
// before that scan, including the tables it needs, is kept once at the front.
Bytes makeJpegWithRepeatedScans(int scans) {
    const Bytes source = compressProgressiveJpeg(testPattern(16, 16), 50);
    const std::size_t begin = jpegSegment(source, 0xDA), end = jpegScanEnd(source, begin);
    Bytes jpeg(source.begin(), source.begin() + std::ptrdiff_t(begin));
    for (int i = 0; i < scans; ++i) jpeg.insert(jpeg.end(), source.begin() + std::ptrdiff_t(begin), source.begin() + std::ptrdiff_t(end));
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// Builds a progressive file whose single scan says in very few bits that block after block has
// nothing to add. A claim of 65535 x 65535 is 8192 * 8192 blocks, which takes 2049 codes of 15
// bits, under 4 KB before byte stuffing. The last run may reach past the final block.
Bytes makeJpegOfEndOfBandRuns(int claimedWidth, int claimedHeight) {
    Bytes jpeg{0xFF, 0xD8};
    auto segment = [&jpeg](std::uint8_t marker, const Bytes& body) {
        const std::size_t length = body.size() + 2;
        jpeg.insert(jpeg.end(), {0xFF, marker, std::uint8_t(length >> 8), std::uint8_t(length)});
        jpeg.insert(jpeg.end(), body.begin(), body.end());
    };
    Bytes quantisation{0x00};  // table 0, 8-bit steps, all 1
    quantisation.resize(65, 1);
    segment(0xDB, quantisation);
    const auto w = std::uint16_t(claimedWidth), h = std::uint16_t(claimedHeight);
    // Progressive frame, one grey component with table 0.
    segment(0xC2, {8, std::uint8_t(h >> 8), std::uint8_t(h), std::uint8_t(w >> 8), std::uint8_t(w), 1, 1, 0x11, 0});
    // AC table 0 with a single one-bit code "0" for symbol 0xE0: a run of 2^14 + (14 bits) blocks.
    Bytes huffman{0x10, 1};
    // A table starts with its class and number, then sixteen counts of codes per length, and only
    // then the symbols. That makes 17 bytes before 0xE0, with a single code of length one.
    huffman.resize(17, 0);
    huffman.push_back(0xE0);
    segment(0xC4, huffman);
    // One AC scan (coefficients 1-63) of the grey component.
    segment(0xDA, {1, 1, 0x00, 1, 63, 0});
    // Sides are rounded up to whole blocks of 8, so 17 pixels take 3. The 64-bit product can't
    // overflow for large claims.
    const std::uint64_t blocks = std::uint64_t((claimedWidth + 7) / 8) * std::uint64_t((claimedHeight + 7) / 8);
    std::uint32_t bits = 0;
    int count = 0;
    auto put = [&](std::uint32_t value, int n) {
        // Bits go out highest first, as JPEG requires, and a byte is stored as soon as eight have
        // gathered.
        for (int i = n - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                jpeg.push_back(std::uint8_t(bits));
                if (std::uint8_t(bits) == 0xFF) jpeg.push_back(0x00);  // byte stuffing
                bits = 0;
                count = 0;
            }
        }
    };
    for (std::uint64_t covered = 0; covered < blocks; covered += 32767) put(0x3FFF, 15);  // "0" then 14 ones
    if (count > 0) put(0xFF, 8 - count);  // pad with ones
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

// Builds on sampleCameraExif, whose make the maker note depends on: with another make, Exiv2 would
// not write those entries as that kind of note.
ExifFields richCameraExif() {
    ExifFields exif = sampleCameraExif();
    exif.altitude = 1204.5;
    exif.software = "EOS R5 Firmware 1.8.1";
    exif.makerNote = ExifFields::MakerNote::canon;
    exif.undefinedEntries = true;
    exif.thumbnail = true;
    return exif;
}

ExifFields sampleCameraExif() {
    ExifFields exif;
    exif.make = "Canon";
    exif.model = "EOS R5";
    exif.lensModel = "RF24-70mm F2.8 L IS USM";
    exif.iso = 400;
    // Stored as exactly 1/250, since exposureRational rounds the reciprocal to a whole number.
    exif.exposureTime = 1.0 / 250.0;
    exif.fNumber = 2.8;
    exif.focalLength = 35.0;
    exif.focalLength35mm = 35;
    // Both coordinates are negative, so the "S" and "W" references get used and a reader that
    // ignores them lands in the wrong place.
    exif.latitude = -48.85;
    exif.longitude = -2.35;
    exif.dateTimeOriginal = "2024:06:01 14:30:00";
    return exif;
}

}  // namespace quorvel::testing

// libx265 keeps one small allocation for the life of the process after its first encode;
// it is the library's, not ours, so the leak checker of the sanitizer build is told.
extern "C" const char* __lsan_default_suppressions() { return "leak:x265_malloc\n"; }
