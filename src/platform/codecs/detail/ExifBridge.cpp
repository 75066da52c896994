/*
 * Translates between Exiv2's tags and the program's property dictionaries in both directions, and
 * carries other EXIF entries as raw bytes. Readers decode a buffer or file into Exiv2 data, then
 * hand it to extractFields for typed fields or to carriedEntries for raw ones. Writers go the
 * other way through applyTo, which merges both kinds into one set of tags. The functions that call
 * Exiv2 from outside run initializeExiv2 first. Readers turn exceptions into empty results, while
 * writers turn them into CodecError. The ICC description reader at the end uses lcms2 instead and
 * shares no state with the rest.
 */
#include "platform/codecs/detail/ExifBridge.hpp"

#include "platform/codecs/CodecError.hpp"

#include <exiv2/exiv2.hpp>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace quorvel::codecs::detail {
namespace {

// The shape of a field's value in the dictionary, which selects both the decoding in valueOf and
// the encoding in exivText, so a new kind needs a case in each. A gpsCoordinate is one double in
// degrees, a gpsTime is a string, and reals is a list even when the tag holds a single number.
enum class Kind { text, integer, real, reals, gpsCoordinate, gpsTime };
enum class Dict { exif, tiff, gps };

struct Field {
    Dict dict;
    std::string_view name;
    const char* exivKey;
    Kind kind;
};

// extractFields and applyTo loop over this same table, so one new row makes a field both readable
// and writable. The GPS references are rows of their own: a coordinate and its hemisphere are
// separate fields.
constexpr Field kFields[] = {
    {Dict::tiff, property::make, "Exif.Image.Make", Kind::text},
    {Dict::tiff, property::model, "Exif.Image.Model", Kind::text},
    {Dict::tiff, property::software, "Exif.Image.Software", Kind::text},
    {Dict::tiff, property::dateTime, "Exif.Image.DateTime", Kind::text},
    {Dict::tiff, property::orientation, "Exif.Image.Orientation", Kind::integer},
    {Dict::tiff, property::artist, "Exif.Image.Artist", Kind::text},
    {Dict::tiff, property::copyright, "Exif.Image.Copyright", Kind::text},
    {Dict::exif, property::exposureTime, "Exif.Photo.ExposureTime", Kind::real},
    {Dict::exif, property::fNumber, "Exif.Photo.FNumber", Kind::real},
    {Dict::exif, property::isoSpeedRatings, "Exif.Photo.ISOSpeedRatings", Kind::reals},
    {Dict::exif, property::dateTimeOriginal, "Exif.Photo.DateTimeOriginal", Kind::text},
    {Dict::exif, property::dateTimeDigitized, "Exif.Photo.DateTimeDigitized", Kind::text},
    {Dict::exif, property::offsetTimeOriginal, "Exif.Photo.OffsetTimeOriginal", Kind::text},
    {Dict::exif, property::subsecTimeOriginal, "Exif.Photo.SubSecTimeOriginal", Kind::text},
    {Dict::exif, property::focalLength, "Exif.Photo.FocalLength", Kind::real},
    {Dict::exif, property::focalLenIn35mmFilm, "Exif.Photo.FocalLengthIn35mmFilm", Kind::integer},
    {Dict::exif, property::lensModel, "Exif.Photo.LensModel", Kind::text},
    {Dict::exif, property::lensMake, "Exif.Photo.LensMake", Kind::text},
    {Dict::exif, property::lensSpecification, "Exif.Photo.LensSpecification", Kind::reals},
    {Dict::exif, property::exposureBiasValue, "Exif.Photo.ExposureBiasValue", Kind::real},
    {Dict::exif, property::exposureProgram, "Exif.Photo.ExposureProgram", Kind::integer},
    {Dict::exif, property::meteringMode, "Exif.Photo.MeteringMode", Kind::integer},
    {Dict::exif, property::flash, "Exif.Photo.Flash", Kind::integer},
    {Dict::exif, property::whiteBalance, "Exif.Photo.WhiteBalance", Kind::integer},
    {Dict::exif, property::pixelXDimension, "Exif.Photo.PixelXDimension", Kind::integer},
    {Dict::exif, property::pixelYDimension, "Exif.Photo.PixelYDimension", Kind::integer},
    {Dict::exif, property::bodySerialNumber, "Exif.Photo.BodySerialNumber", Kind::text},
    {Dict::gps, property::latitudeRef, "Exif.GPSInfo.GPSLatitudeRef", Kind::text},
    {Dict::gps, property::latitude, "Exif.GPSInfo.GPSLatitude", Kind::gpsCoordinate},
    {Dict::gps, property::longitudeRef, "Exif.GPSInfo.GPSLongitudeRef", Kind::text},
    {Dict::gps, property::longitude, "Exif.GPSInfo.GPSLongitude", Kind::gpsCoordinate},
    {Dict::gps, property::altitudeRef, "Exif.GPSInfo.GPSAltitudeRef", Kind::integer},
    {Dict::gps, property::altitude, "Exif.GPSInfo.GPSAltitude", Kind::real},
    {Dict::gps, property::gpsTimeStamp, "Exif.GPSInfo.GPSTimeStamp", Kind::gpsTime},
    {Dict::gps, property::gpsDateStamp, "Exif.GPSInfo.GPSDateStamp", Kind::text},
    {Dict::gps, property::imgDirectionRef, "Exif.GPSInfo.GPSImgDirectionRef", Kind::text},
    {Dict::gps, property::imgDirection, "Exif.GPSInfo.GPSImgDirection", Kind::real},
};

PropertyDictionary& dictOf(MetadataDictionaries& m, Dict d) {
    return d == Dict::exif ? m.exif : d == Dict::tiff ? m.tiff : m.gps;
}
const PropertyDictionary& dictOf(const MetadataDictionaries& m, Dict d) {
    return d == Dict::exif ? m.exif : d == Dict::tiff ? m.tiff : m.gps;
}

// A zero denominator becomes NaN, which the isfinite checks in valueOf then drop. NaN also spreads
// through a sum, so one bad part of a GPS coordinate rejects the whole coordinate.
double rationalAt(const Exiv2::Exifdatum& d, long i) {
    const Exiv2::Rational r = d.toRational(i);
    if (r.second == 0) return std::nan("");
    return double(r.first) / double(r.second);
}

// Only the end is stripped; leading spaces stay. Text made of nothing but padding ends up empty,
// which valueOf treats as absent.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    return s;
}

// GCC 12 with AddressSanitizer takes the inactive string and vector members of the variant
// moved into the optional for uninitialised reads (a false -Wmaybe-uninitialized); the
// warning is off for this one function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// Decodes one datum into the variant member its kind calls for. Nothing is returned for an empty
// datum, blank text or a number that is not finite, so extractFields adds no NaN and no empty
// string to the dictionaries.
std::optional<PropertyValue> valueOf(const Exiv2::Exifdatum& d, Kind kind) {
    if (d.count() == 0) return std::nullopt;
    switch (kind) {
    case Kind::text: {
        std::string s = trimmed(d.toString());
        if (s.empty()) return std::nullopt;
        return PropertyValue(std::move(s));
    }
    case Kind::integer: return PropertyValue(std::int64_t(d.toLong(0)));
    case Kind::real: {
        // Rationals are divided in double precision by rationalAt, which also catches a zero
        // denominator; toFloat gives only single precision and serves the other types.
        const double v = d.typeId() == Exiv2::unsignedRational || d.typeId() == Exiv2::signedRational ? rationalAt(d, 0) : double(d.toFloat(0));
        if (!std::isfinite(v)) return std::nullopt;
        return PropertyValue(v);
    }
    case Kind::reals: {
        std::vector<double> list;
        for (long i = 0; i < long(d.count()); ++i) {
            const double v = d.typeId() == Exiv2::unsignedRational || d.typeId() == Exiv2::signedRational ? rationalAt(d, i) : double(d.toFloat(i));
            // Unlike a single real, a list survives an element that is not finite: that element is
            // dropped, and the field is absent only when none remain.
            if (std::isfinite(v)) list.push_back(v);
        }
        if (list.empty()) return std::nullopt;
        return PropertyValue(std::move(list));
    }
    case Kind::gpsCoordinate: {
        if (d.count() < 3) return std::nullopt;
        // Degrees, minutes and seconds become decimal degrees: 48/1 30/1 36/1 gives 48 + 0.5 +
        // 0.01 = 48.51. No sign is applied, because the hemisphere stays in the matching reference
        // field.
        const double v = rationalAt(d, 0) + rationalAt(d, 1) / 60.0 + rationalAt(d, 2) / 3600.0;
        if (!std::isfinite(v)) return std::nullopt;
        return PropertyValue(v);
    }
    case Kind::gpsTime: {
        if (d.count() < 3) return std::nullopt;
        const double h = rationalAt(d, 0), m = rationalAt(d, 1), s = rationalAt(d, 2);
        if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s)) return std::nullopt;
        char buf[32];
        // The parts 13/1 5/1 750/100 become 13:05:07.50; the width of 5 pads the seconds to two
        // whole digits. exivText parses this same shape back, so the two must change together.
        std::snprintf(buf, sizeof buf, "%02d:%02d:%05.2f", int(h), int(m), s);
        return PropertyValue(std::string(buf));
    }
    }
    return std::nullopt;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// A fraction close to `v` whose parts fit in 32 bits.
std::string fractionText(double v) {
    // exivText turns away a lone double that is not finite, so from there only a list element
    // arrives here as one. Writing 0/1 keeps the other elements in their places.
    if (!std::isfinite(v)) return "0/1";
    const double a = std::fabs(v);
    // Values below one that lie very close to 1/n are written that way, so 0.005 becomes 1/200 and
    // 0.3333333333 becomes 1/3 instead of a long decimal fraction.
    if (a > 0 && a < 1 && std::fabs(1.0 / a - std::round(1.0 / a)) < 1e-6 * (1.0 / a))
        return std::string(v < 0 ? "-" : "") + "1/" + std::to_string(std::llround(1.0 / a));
    // A power of ten up to 10^6, exact as a double.
    double den = 1;
    while (den < 1e6 && std::fabs(a * den - std::round(a * den)) > 1e-9 * den && a * den * 10 < 2e9) den *= 10;
    // For 2.8 the loop stops at a denominator of 10 and gives 28/10. It also stops when another
    // factor of ten would bring the numerator to 2e9, just under the signed 32-bit limit. The loop
    // works on the magnitude, so the sign comes back here through `v`.
    return std::to_string(std::llround(v * den)) + "/" + std::to_string(std::llround(den));
}

// A list becomes fractions separated by spaces, which is where Exiv2's parser splits them: {24,
// 2.8} gives 24/1 28/10. exivText returns before this call when the value is a string, so the last
// line is not reached from there.
std::string numberText(const PropertyValue& v) {
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto d = std::get_if<double>(&v)) return fractionText(*d);
    if (auto l = std::get_if<std::vector<double>>(&v)) {
        std::string s;
        for (double x : *l) s += (s.empty() ? "" : " ") + fractionText(x);
        return s;
    }
    return std::get<std::string>(v);
}

// The value in the text form Exiv2's parser reads for the tag's own type.
std::optional<std::string> exivText(const PropertyValue& v, Kind kind, Exiv2::TypeId type) {
    // The choice between fractions and whole numbers follows the tag's Exiv2 type, not the kind or
    // the variant member held.
    const bool rational = type == Exiv2::unsignedRational || type == Exiv2::signedRational;
    switch (kind) {
    // A value whose variant member does not fit the kind gives nothing, here and in the cases
    // below. applyTo then skips the field and leaves whatever the tag already held.
    case Kind::text:
        if (auto s = std::get_if<std::string>(&v)) return *s;
        return std::nullopt;
    case Kind::integer:
    case Kind::real:
    case Kind::reals: {
        if (std::holds_alternative<std::string>(v)) return std::nullopt;
        if (!rational) {
            // Integer-typed tags take whole numbers.
            std::vector<double> values;
            if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
            if (auto d = std::get_if<double>(&v)) values = {*d};
            if (auto l = std::get_if<std::vector<double>>(&v)) values = *l;
            std::string s;
            // Doubles are rounded to the nearest whole number, so {100.4, 200.6} gives 100 201.
            // One element that is not finite rejects the whole field.
            for (double x : values) {
                if (!std::isfinite(x)) return std::nullopt;
                s += (s.empty() ? "" : " ") + std::to_string(std::llround(x));
            }
            return s;
        }
        if (auto d = std::get_if<double>(&v); d && !std::isfinite(*d)) return std::nullopt;
        return numberText(v);
    }
    case Kind::gpsCoordinate: {
        const auto* d = std::get_if<double>(&v);
        if (!d || !std::isfinite(*d)) return std::nullopt;
        // The sign is dropped because the tag stores unsigned rationals. A southern or western
        // position therefore needs its reference field set in the dictionary as well.
        double a = std::fabs(*d);
        const int deg = int(a);
        const double minutes = (a - deg) * 60.0;
        const int min = int(minutes);
        // Seconds are kept in ten-thousandths. For 48.51 the remainder is 30.6 minutes, so min is
        // 30 and 0.6 * 60 * 10000 = 360000, giving 48/1 30/1 360000/10000.
        const long sec = std::lround((minutes - min) * 60.0 * 10000.0);
        return std::to_string(deg) + "/1 " + std::to_string(min) + "/1 " + std::to_string(sec) + "/10000";
    }
    case Kind::gpsTime: {
        const auto* s = std::get_if<std::string>(&v);
        int h = 0, m = 0;
        double sec = 0;
        // All three numbers must parse or the field is skipped. Seconds may have a fraction and
        // are kept to hundredths: 13:05:07.5 gives 13/1 5/1 750/100.
        if (!s || std::sscanf(s->c_str(), "%d:%d:%lf", &h, &m, &sec) != 3) return std::nullopt;
        return std::to_string(h) + "/1 " + std::to_string(m) + "/1 " + std::to_string(std::llround(sec * 100)) + "/100";
    }
    }
    return std::nullopt;
}

// The Exiv2 group of each directory.
const char* groupOf(ExifDirectory d) {
    // These names must match the groups carriedEntries compares against, because an entry read
    // from one group is written back through this mapping.
    return d == ExifDirectory::tiff ? "Image" : d == ExifDirectory::exif ? "Photo" : "GPSInfo";
}

// IFD0 entries that describe the picture rather than lay out its pixels.
constexpr std::uint16_t kDescriptiveImageTags[] = {
    0x010E,  // ImageDescription
    0x010F,  // Make
    0x0110,  // Model
    0x0112,  // Orientation
    0x011A,  // XResolution
    0x011B,  // YResolution
    0x0128,  // ResolutionUnit
    0x0131,  // Software
    0x0132,  // DateTime
    0x013B,  // Artist
    0x013C,  // HostComputer
    0x8298,  // Copyright
};
constexpr std::uint16_t kMakerNoteTag = 0x927C;
constexpr std::uint16_t kInteroperabilityPointerTag = 0xA005;

// The TIFF type code an entry is stored with; Exiv2's own value kinds map back to theirs.
std::optional<std::uint16_t> tiffType(Exiv2::TypeId type) {
    // Exiv2 numbers its basic types with the TIFF codes themselves, so those pass through by value
    // below. Its own string, date, time, comment and directory kinds lie outside that range and
    // need mapping. Any other type gives nothing, and carriedEntries skips the entry.
    switch (type) {
    case Exiv2::string:
    case Exiv2::date:
    case Exiv2::time: return std::uint16_t(Exiv2::asciiString);
    case Exiv2::comment:
    case Exiv2::directory: return std::uint16_t(Exiv2::undefined);
    default: break;
    }
    if (type >= Exiv2::unsignedByte && type <= Exiv2::tiffDouble) return std::uint16_t(type);
    return std::nullopt;
}

// Collects entries as raw bytes with their type and count, so tags that have no row in kFields can
// still reach another file. The Image group is filtered by a list of what to keep, the Photo group
// by what to leave out, and GPSInfo is taken whole.
std::vector<ExifEntry> carriedEntries(const Exiv2::ExifData& exif) {
    std::vector<ExifEntry> entries;
    for (const Exiv2::Exifdatum& d : exif) {
        const std::string group = d.groupName();
        ExifEntry e;
        if (group == "Image") {
            if (std::find(std::begin(kDescriptiveImageTags), std::end(kDescriptiveImageTags), d.tag()) ==
                std::end(kDescriptiveImageTags))
                continue;
            e.directory = ExifDirectory::tiff;
        } else if (group == "Photo") {
            // The interoperability tag is an offset into its own block, and maker notes often hold
            // such offsets too. Copied as plain bytes, they would point to the wrong place in
            // another file.
            if (d.tag() == kMakerNoteTag || d.tag() == kInteroperabilityPointerTag) continue;
            e.directory = ExifDirectory::exif;
        } else if (group == "GPSInfo") {
            e.directory = ExifDirectory::gps;
        } else {
            continue;  // maker groups, IFD1, SubIFDs, interoperability
        }
        const auto type = tiffType(d.typeId());
        if (!type) continue;
        e.tag = d.tag();
        e.type = *type;
        e.value.resize(std::size_t(d.size()));
        // The byte order is fixed, whatever order the source used. applyEntries reads with the
        // same one, so the two must change together.
        if (!e.value.empty()) d.copy(e.value.data(), Exiv2::littleEndian);
        const long unit = Exiv2::TypeInfo::typeSize(Exiv2::TypeId(e.type));
        if (unit <= 0) continue;
        // The count is in elements, not bytes: six bytes of unsigned shorts make 3, and eight
        // bytes of an unsigned rational make 1.
        e.count = std::uint32_t(e.value.size() / std::size_t(unit));
        entries.push_back(std::move(e));
    }
    return entries;
}

void applyEntries(Exiv2::ExifData& exif, const std::vector<ExifEntry>& entries) {
    for (const ExifEntry& e : entries) {
        const Exiv2::ExifKey key(e.tag, groupOf(e.directory));
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(Exiv2::TypeId(e.type));
        if (value->read(e.value.data(), long(e.value.size()), Exiv2::littleEndian) != 0) continue;
        // ExifData::add does not check for duplicates, so the old datum is erased first or the tag
        // would appear twice. This comes after the read, so a value that fails to parse leaves the
        // old one in place.
        auto existing = exif.findKey(key);
        if (existing != exif.end()) exif.erase(existing);
        // add stores its own copy of the value, so the pointer may release this one at the end of
        // the loop body.
        exif.add(key, value.get());
    }
}

void applyTo(Exiv2::ExifData& exif, const MetadataDictionaries& metadata) {
    // Raw entries go in first so that a dictionary field for the same tag replaces them. In the
    // other order a carried Orientation, for example, would undo the one set in the dictionary.
    applyEntries(exif, metadata.entries);
    for (const Field& f : kFields) {
        const PropertyDictionary& dict = dictOf(metadata, f.dict);
        const auto it = dict.find(f.name);
        if (it == dict.end()) continue;
        const Exiv2::ExifKey key(f.exivKey);
        const auto text = exivText(it->second, f.kind, key.defaultTypeId());
        if (!text) continue;
        // Text is stored as ASCII whatever default type Exiv2 gives the key. The other kinds must
        // use the default type, because exivText formatted the text for it.
        const Exiv2::TypeId type = f.kind == Kind::text ? Exiv2::asciiString : key.defaultTypeId();
        Exiv2::Value::AutoPtr value = Exiv2::Value::create(type);
        if (value->read(*text) != 0) continue;
        auto existing = exif.findKey(key);
        if (existing != exif.end()) exif.erase(existing);
        exif.add(key, value.get());
    }
    const bool hasGps = std::any_of(std::begin(kFields), std::end(kFields), [&](const Field& f) {
        return f.dict == Dict::gps && metadata.gps.count(f.name) > 0;
    });
    // The EXIF standard requires a version tag in a GPS directory, so one is added along with
    // dictionary GPS fields. A version already there, from the file or from a carried entry, is
    // kept.
    if (hasGps && exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID")) == exif.end()) {
        Exiv2::Value::AutoPtr version = Exiv2::Value::create(Exiv2::unsignedByte);
        version->read("2 2 0 0");
        exif.add(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID"), version.get());
    }
}

void extractFields(const Exiv2::ExifData& exif, ExivReading& out) {
    for (const Field& f : kFields) {
        const auto it = exif.findKey(Exiv2::ExifKey(f.exivKey));
        if (it == exif.end()) continue;
        if (auto v = valueOf(*it, f.kind)) dictOf(out.metadata, f.dict)[std::string(f.name)] = std::move(*v);
    }
    // EXIF defines orientations 1 to 8. Another number, such as 0, stays in the tiff dictionary
    // but leaves out.orientation unset.
    if (auto o = propertyNumber(out.metadata.tiff, property::orientation); o && *o >= 1 && *o <= 8) out.orientation = int(*o);
}

}  // namespace

void initializeExiv2() {
    // These Exiv2 settings are global to the process. Threads that arrive during the first call
    // wait until it has finished, so none goes on with a half-initialised library.
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::enableBMFF(true);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

ExivReading readWithExiv2(std::span<const std::uint8_t> bytes) {
    initializeExiv2();
    ExivReading out;
    if (bytes.empty()) return out;
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(bytes.data(), long(bytes.size()));
        if (!image.get()) return out;
        image->readMetadata();
        out.pixelWidth = image->pixelWidth();
        out.pixelHeight = image->pixelHeight();
        if (image->iccProfileDefined()) {
            const Exiv2::DataBuf* icc = image->iccProfile();
            // The buffer belongs to the image, which is destroyed on return, so the bytes are
            // copied out.
            if (icc && icc->pData_ && icc->size_ > 0) out.iccProfile.assign(icc->pData_, icc->pData_ + icc->size_);
        }
        const Exiv2::ExifData& exif = image->exifData();
        extractFields(exif, out);
        Exiv2::ExifThumbC thumb(exif);
        // The thumbnail is extracted only to see whether it has any bytes; the copy is then
        // discarded.
        out.hasThumbnail = thumb.copy().size_ > 0;
    } catch (...) {
        // Exiv2 reports malformed metadata by throwing; such a file simply has none.
        return ExivReading{};
    }
    return out;
}

// Fills the dictionaries, the orientation and the thumbnail flag. The pixel size and ICC profile
// keep their defaults, since only EXIF data is decoded here.
ExivReading readExifBlock(std::span<const std::uint8_t> block) {
    initializeExiv2();
    ExivReading out;
    // A TIFF header alone takes eight bytes: byte order, magic number and the offset of the first
    // directory. A shorter block cannot hold an entry.
    if (block.size() < 8) return out;
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, block.data(), std::uint32_t(block.size()));
        extractFields(exif, out);
        Exiv2::ExifThumbC thumb(exif);
        out.hasThumbnail = thumb.copy().size_ > 0;
    } catch (...) {
        return ExivReading{};
    }
    return out;
}

std::vector<ExifEntry> readCarriedEntries(const std::filesystem::path& path) {
    initializeExiv2();
    try {
        std::error_code ec;
        // When file_size fails it returns the largest value of its type, not zero, so the test of
        // `ec` after it is what catches that case.
        if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) == 0 || ec) return {};
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.string());
        if (!image.get()) return {};
        image->readMetadata();
        return carriedEntries(image->exifData());
    } catch (...) {
        // Exiv2 reports files it cannot read, and malformed metadata, by throwing.
        return {};
    }
}

// Does for a block in memory what readCarriedEntries does for a file. Both end in carriedEntries,
// so the same choice of tags applies.
std::vector<ExifEntry> carriedEntriesOfBlock(std::span<const std::uint8_t> block) {
    initializeExiv2();
    if (block.size() < 8) return {};
    try {
        Exiv2::ExifData exif;
        Exiv2::ExifParser::decode(exif, block.data(), std::uint32_t(block.size()));
        return carriedEntries(exif);
    } catch (...) {
        return {};
    }
}

std::string xmpKeywordPacket(const std::vector<std::string>& keywords) {
    initializeExiv2();
    try {
        Exiv2::XmpData xmp;
        Exiv2::Value::AutoPtr subject = Exiv2::Value::create(Exiv2::xmpBag);
        // Each read appends an item to the bag, so two keywords become two list items rather than
        // one joined string.
        for (const std::string& k : keywords) subject->read(k);
        xmp.add(Exiv2::XmpKey("Xmp.dc.subject"), subject.get());
        std::string packet;
        if (Exiv2::XmpParser::encode(packet, xmp) != 0) throw CodecError(CodecErrorKind::encodingFailed, "XMP packet");
        return packet;
    } catch (const CodecError&) {
        throw;
    } catch (const std::exception& e) {
        throw CodecError(CodecErrorKind::encodingFailed, std::string("XMP packet: ") + e.what());
    }
}

std::vector<std::uint8_t> exifBlock(const MetadataDictionaries& metadata) {
    initializeExiv2();
    try {
        Exiv2::ExifData exif;
        // The data starts empty, so the tags come from `metadata` alone. applyTo does not look at
        // the keywords, so they are not part of the block; xmpKeywordPacket encodes keywords
        // separately.
        applyTo(exif, metadata);
        Exiv2::Blob blob;
        Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
        return std::vector<std::uint8_t>(blob.begin(), blob.end());
    } catch (const std::exception& e) {
        throw CodecError(CodecErrorKind::encodingFailed, std::string("EXIF block: ") + e.what());
    }
}

void mergeMetadataInto(std::vector<std::uint8_t>& file, const MetadataDictionaries& metadata) {
    initializeExiv2();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.data(), long(file.size()));
        image->readMetadata();
        // This is a copy, edited and then set back on the image, so tags that applyTo does not
        // touch are still there when the file is written.
        Exiv2::ExifData exif = image->exifData();
        applyTo(exif, metadata);
        image->setExifData(exif);
        // With no keywords this step is skipped and the file's own IPTC data stays as it is.
        if (!metadata.keywords.empty()) {
            // One Keywords dataset per keyword, marked as UTF-8 (ESC % G).
            Exiv2::IptcData iptc;
            iptc["Iptc.Envelope.CharacterSet"] = std::string("\x1b%G");
            // Keywords is a repeatable dataset, so each one is added. Indexing by key, as done for
            // the character set, would overwrite the keyword before it.
            for (const std::string& k : metadata.keywords) {
                Exiv2::StringValue value(k);
                iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &value);
            }
            image->setIptcData(iptc);
        }
        image->writeMetadata();
        Exiv2::BasicIo& io = image->io();
        io.open();
        // Exiv2 writes to the image's own io object, so the finished file has to be read back from
        // there. `file` is assigned only once the result is known not to be empty.
        Exiv2::DataBuf buf = io.read(long(io.size()));
        io.close();
        if (buf.size_ <= 0) throw CodecError(CodecErrorKind::encodingFailed, "metadata write produced nothing");
        file.assign(buf.pData_, buf.pData_ + buf.size_);
    } catch (const CodecError&) {
        throw;
    } catch (const std::exception& e) {
        throw CodecError(CodecErrorKind::encodingFailed, std::string("metadata write: ") + e.what());
    }
}

std::optional<std::string> iccDescription(std::span<const std::uint8_t> profile) {
    // An ICC profile begins with a 128-byte header, so anything shorter is turned away before
    // lcms2 sees it.
    if (profile.size() < 128) return std::nullopt;
    cmsHPROFILE p = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    if (!p) return std::nullopt;
    char buf[256] = {};
    // A description longer than the buffer is cut. isSrgbProfile still works then, as it compares
    // only the first four characters.
    const cmsUInt32Number n = cmsGetProfileInfoASCII(p, cmsInfoDescription, "en", "US", buf, sizeof buf);
    cmsCloseProfile(p);
    if (n == 0) return std::nullopt;
    std::string s(buf);
    while (!s.empty() && (s.back() == '\0' || s.back() == ' ')) s.pop_back();
    // A blank description counts as none, so isSrgbProfile answers false and the profile itself is
    // used for the conversion.
    if (s.empty()) return std::nullopt;
    return s;
}

}  // namespace quorvel::codecs::detail
