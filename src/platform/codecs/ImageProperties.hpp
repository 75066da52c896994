#pragma once
// What a picture file says about itself, read without decoding its pixels: type, stored
// pixel size, orientation, colour profile name and the EXIF, TIFF and GPS dictionaries.
// Dictionary keys are the names below (the usual EXIF field names); numbers are int64 or
// double, texts strings, and multi-valued fields (ISO speeds, lens specification) lists.
#include "platform/codecs/ImageType.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvel {

using PropertyValue = std::variant<std::int64_t, double, std::string, std::vector<double>>;
using PropertyDictionary = std::map<std::string, PropertyValue, std::less<>>;

// A number from a dictionary (an int64, a double, or the first element of a list).
std::optional<double> propertyNumber(const PropertyDictionary& dictionary, std::string_view key);
std::optional<std::string> propertyText(const PropertyDictionary& dictionary, std::string_view key);

namespace property {
// TIFF dictionary
inline constexpr std::string_view make = "Make";
inline constexpr std::string_view model = "Model";
inline constexpr std::string_view software = "Software";
inline constexpr std::string_view dateTime = "DateTime";
inline constexpr std::string_view orientation = "Orientation";
inline constexpr std::string_view artist = "Artist";
inline constexpr std::string_view copyright = "Copyright";
// EXIF dictionary
inline constexpr std::string_view exposureTime = "ExposureTime";
inline constexpr std::string_view fNumber = "FNumber";
inline constexpr std::string_view isoSpeedRatings = "ISOSpeedRatings";
inline constexpr std::string_view dateTimeOriginal = "DateTimeOriginal";
inline constexpr std::string_view dateTimeDigitized = "DateTimeDigitized";
inline constexpr std::string_view offsetTimeOriginal = "OffsetTimeOriginal";
inline constexpr std::string_view subsecTimeOriginal = "SubsecTimeOriginal";
inline constexpr std::string_view focalLength = "FocalLength";
inline constexpr std::string_view focalLenIn35mmFilm = "FocalLenIn35mmFilm";
inline constexpr std::string_view lensModel = "LensModel";
inline constexpr std::string_view lensMake = "LensMake";
inline constexpr std::string_view lensSpecification = "LensSpecification";
inline constexpr std::string_view exposureBiasValue = "ExposureBiasValue";
inline constexpr std::string_view exposureProgram = "ExposureProgram";
inline constexpr std::string_view meteringMode = "MeteringMode";
inline constexpr std::string_view flash = "Flash";
inline constexpr std::string_view whiteBalance = "WhiteBalance";
inline constexpr std::string_view pixelXDimension = "PixelXDimension";
inline constexpr std::string_view pixelYDimension = "PixelYDimension";
inline constexpr std::string_view bodySerialNumber = "BodySerialNumber";
// GPS dictionary (latitude and longitude are positive degrees; the Ref says the side)
inline constexpr std::string_view latitude = "Latitude";
inline constexpr std::string_view latitudeRef = "LatitudeRef";
inline constexpr std::string_view longitude = "Longitude";
inline constexpr std::string_view longitudeRef = "LongitudeRef";
inline constexpr std::string_view altitude = "Altitude";
inline constexpr std::string_view altitudeRef = "AltitudeRef";
inline constexpr std::string_view gpsTimeStamp = "TimeStamp";
inline constexpr std::string_view gpsDateStamp = "DateStamp";
inline constexpr std::string_view imgDirection = "ImgDirection";
inline constexpr std::string_view imgDirectionRef = "ImgDirectionRef";
}  // namespace property

// The three EXIF directories a picture's metadata dictionaries stand for: IFD0 (the TIFF
// dictionary), the EXIF directory and the GPS directory.
enum class ExifDirectory { tiff, exif, gps };

// One EXIF entry as the file stores it: its tag, TIFF type code (1-12), value count and value
// bytes in little-endian order. Entries travel from an original into an export unchanged, so
// exact rationals and undefined-type values (ExifVersion, UserComment, SceneType) survive.
struct ExifEntry {
    ExifDirectory directory = ExifDirectory::exif;
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::vector<std::uint8_t> value;
    bool operator==(const ExifEntry&) const = default;
};

// Metadata that can be written into an encoded file. The encoders write `entries` first,
// then the named values (a named value replaces an entry of the same tag), then their own
// overrides (orientation 1 and, when there is EXIF, the written pixel size).
struct MetadataDictionaries {
    PropertyDictionary exif;
    PropertyDictionary tiff;
    PropertyDictionary gps;
    std::vector<ExifEntry> entries;
    // Written as IPTC keywords (UTF-8) into JPEG and TIFF, as XMP dc:subject into HEIF; in order.
    std::vector<std::string> keywords;
    bool operator==(const MetadataDictionaries&) const = default;

    // True when a named value or an entry belongs to the directory.
    bool has(ExifDirectory directory) const;
};

struct ImageProperties {
    ImageType type = ImageType::unknown;
    int pixelWidth = 0;   // as stored, before orientation
    int pixelHeight = 0;
    int orientation = 1;  // 1-8
    bool hasAlpha = false;
    int bitsPerComponent = 8;
    std::optional<std::string> profileName;  // the embedded ICC profile's description
    MetadataDictionaries metadata;
    bool hasThumbnail = false;  // an embedded EXIF thumbnail or RAW preview

    // Exposure time x ISO speed (the first ISO value); nothing when either is missing or
    // not a positive finite number.
    std::optional<double> captureExposure() const;
};

// Reads the header and metadata of a picture. Throws CodecError: invalidSource for empty,
// unknown or unreadable data, invalidDimensions for a stored size outside the pixel limits.
// Unreadable metadata leaves the dictionaries empty rather than failing.
ImageProperties readImageProperties(std::span<const std::uint8_t> bytes, std::string_view extensionHint = {});

// The dictionaries of an encoded picture's EXIF block (JPEG, TIFF, PNG, WebP, HEIF, RAW);
// empty when there is none or it cannot be read.
MetadataDictionaries readMetadata(std::span<const std::uint8_t> bytes);

// What a developed copy may carry of the picture file at `path`, as entries (no named
// values, no keywords): every entry of the EXIF directory except the maker note and the
// interoperability pointer; the descriptive entries of IFD0 only (ImageDescription, Make,
// Model, Orientation, XResolution, YResolution, ResolutionUnit, Software, DateTime, Artist,
// HostComputer, Copyright), never the picture layout, DNG or CFA tags; every GPS entry. Maker
// groups, the interoperability directory, IFD1 (the embedded thumbnail) and the file's IPTC
// and XMP are never read. Only the file's headers are read. Empty for a missing, unreadable
// or non-image file and for an EXIF block that does not parse; never throws.
MetadataDictionaries readCarriedMetadata(const std::filesystem::path& path);

}  // namespace quorvel
