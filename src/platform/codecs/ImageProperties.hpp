#pragma once
// What a picture file says about itself, read without decoding its pixels: type, stored
// pixel size, orientation, colour profile name and the EXIF, TIFF and GPS dictionaries.
// Dictionary keys are the names below (the usual EXIF field names); numbers are int64 or
// double, texts strings, and multi-valued fields (ISO speeds, lens specification) lists.
#include "platform/codecs/ImageType.hpp"

#include <cstdint>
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

// Metadata that can be written into an encoded file.
struct MetadataDictionaries {
    PropertyDictionary exif;
    PropertyDictionary tiff;
    PropertyDictionary gps;
    bool operator==(const MetadataDictionaries&) const = default;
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

}  // namespace quorvel
