/*
 * Generates camera originals in several formats, asks the exporter for their metadata
 * dictionaries, encodes a small picture with those dictionaries and inspects the resulting files.
 * Two readers check the output: readCarriedMetadata gives raw entries that can be compared byte
 * for byte with the original's, while readBack uses Exiv2, with libheif unpacking HEIC files, to
 * show keys the first reader might pass over. The fixture's temporary folder holds originals and
 * exports alike, and exporting again with the same stem and format overwrites the earlier file, so
 * each result is read before the next one is made. The remaining tests cover a changed pixel size,
 * unreadable originals and sparse metadata.
 */
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/Exporter.hpp"
#include "platform/codecs/ImageEncoder.hpp"
#include "platform/codecs/ImageProperties.hpp"
#include "platform/imaging/Image.hpp"
#include "support/TempFolder.hpp"
#include "support/TestImages.hpp"

namespace quorvel {
namespace {

using testing::Bytes;

// The accented letter takes the second keyword outside ASCII, so the tests also exercise the
// character set mark that IPTC text needs.
const std::vector<std::string> kKeywords = {"Alps", "Caf\u00e9"};

// A tag number identifies an entry only together with its directory. These two are looked up in
// the TIFF directory, the ones on the next two lines in the Exif directory.
constexpr std::uint16_t kOrientation = 0x0112, kSoftware = 0x0131;
constexpr std::uint16_t kExposureTime = 0x829A, kExifVersion = 0x9000, kUserComment = 0x9286, kSceneType = 0xA301;
constexpr std::uint16_t kPixelX = 0xA002, kPixelY = 0xA003;

enum class Format { jpeg, heif, tiff16 };
const char* nameOf(Format f) { return f == Format::jpeg ? "JPEG" : f == Format::heif ? "HEIF" : "TIFF"; }

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
    testing::writeText(path, std::string(bytes.begin(), bytes.end()));
}

// Both lossy formats use the same quality, and the TIFF encoder takes none. The empty result after
// the switch is reached only by a value outside the enum.
Bytes encode(Format format, const Image& image, const MetadataDictionaries& metadata) {
    switch (format) {
    case Format::jpeg: return encodeJPEG(image, 0.9, &metadata);
    case Format::heif: return encodeHEIF(image, 0.9, &metadata);
    case Format::tiff16: return encodeTIFF16(image, &metadata);
    }
    return {};
}

using EntryKey = std::pair<ExifDirectory, std::uint16_t>;
// If a directory repeats a tag, the last entry replaces the earlier ones, so comparisons made
// through this map don't notice duplicates.
std::map<EntryKey, ExifEntry> byKey(const std::vector<ExifEntry>& entries) {
    std::map<EntryKey, ExifEntry> map;
    for (const ExifEntry& e : entries) map[{e.directory, e.tag}] = e;
    return map;
}

// Reads an unsigned 16-bit (type 3) or 32-bit (type 4) EXIF value with the low byte first. The
// bytes 0x70 0x17 give 112 + 23 * 256 = 6000. Another type or a value that is too short gives -1,
// which no pixel size or orientation can equal.
std::int64_t numberOf(const ExifEntry& e) {
    if (e.type == 3 && e.value.size() >= 2) return e.value[0] | e.value[1] << 8;
    // Each byte is widened before it is shifted, so a top byte of 0x80 or more can't turn the
    // result negative.
    if (e.type == 4 && e.value.size() >= 4)
        return std::int64_t(e.value[0]) | std::int64_t(e.value[1]) << 8 | std::int64_t(e.value[2]) << 16 |
               std::int64_t(e.value[3]) << 24;
    return -1;
}
// EXIF text is stored with a terminating NUL, and sometimes padded with more. They are stripped so
// that the result compares equal to a plain literal.
std::string textOf(const ExifEntry& e) {
    std::string s(e.value.begin(), e.value.end());
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// What Exiv2 sees in a written file: every EXIF key, the IPTC keywords with the character
// set, and the XMP subjects.
struct Reading {
    std::vector<std::string> exifKeys;
    bool thumbnail = false;
    // Filled only for files Exiv2 opens itself. For a .heic file, readBack collects just the EXIF
    // and XMP items, so this and the character set stay empty.
    std::vector<std::string> iptcKeywords;
    std::string iptcCharacterSet;
    std::vector<std::string> xmpSubjects;
};

// The metadata items of a HEIF's primary image, as libheif stores them ("Exif" without its
// offset prefix; XMP as "mime"), decoded by Exiv2.
void readHeifItems(const std::filesystem::path& path, Exiv2::ExifData& exif, Exiv2::XmpData& xmp) {
    // The results go out through reference parameters because the ASSERT macros need a function
    // returning void. A failed assertion leaves this function only: the caller carries on with
    // whatever was decoded so far. The handle is declared after the context and is therefore
    // released before it.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), heif_context_free);
    ASSERT_EQ(heif_context_read_from_file(ctx.get(), path.c_str(), nullptr).code, heif_error_Ok);
    heif_image_handle* raw = nullptr;
    ASSERT_EQ(heif_context_get_primary_image_handle(ctx.get(), &raw).code, heif_error_Ok);
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(raw, heif_image_handle_release);
    // The null type filter asks for metadata blocks of every kind, here and in the next call. Both
    // must use the same filter, or the vector's size would not match the list of ids.
    std::vector<heif_item_id> ids(std::size_t(heif_image_handle_get_number_of_metadata_blocks(handle.get(), nullptr)));
    heif_image_handle_get_list_of_metadata_block_IDs(handle.get(), nullptr, ids.data(), int(ids.size()));
    for (const heif_item_id id : ids) {
        std::vector<std::uint8_t> block(heif_image_handle_get_metadata_size(handle.get(), id));
        ASSERT_EQ(heif_image_handle_get_metadata(handle.get(), id, block.data()).code, heif_error_Ok);
        const std::string type = heif_image_handle_get_metadata_type(handle.get(), id);
        if (type == "Exif" && block.size() > 4) {
            // A HEIF Exif item starts with a four-byte big-endian offset, counted from the end of
            // those four bytes, to the TIFF header where Exiv2 must begin. With 00 00 00 06, which
            // skips an "Exif" marker and its two NULs, decoding starts at byte 10 and covers the
            // block's size minus 10.
            const std::size_t offset = std::size_t(block[0]) << 24 | std::size_t(block[1]) << 16 |
                                       std::size_t(block[2]) << 8 | block[3];
            Exiv2::ExifParser::decode(exif, block.data() + 4 + offset, std::uint32_t(block.size() - 4 - offset));
        } else if (type == "mime") {
            Exiv2::XmpParser::decode(xmp, std::string(block.begin(), block.end()));
        }
    }
}

// The extension alone picks the route, so a HEIC file must be named exactly ".heic" to reach the
// libheif path. Exiv2 throws on a file it can't open, which fails the calling test.
Reading readBack(const std::filesystem::path& path) {
    Reading r;
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    if (path.extension() == ".heic") {
        readHeifItems(path, exif, xmp);
    } else {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.string());
        image->readMetadata();
        exif = image->exifData();
        iptc = image->iptcData();
        xmp = image->xmpData();
    }
    for (const Exiv2::Exifdatum& d : exif) r.exifKeys.push_back(d.key());
    // Without an embedded thumbnail the copied buffer has size 0.
    r.thumbnail = Exiv2::ExifThumbC(exif).copy().size_ > 0;
    for (const Exiv2::Iptcdatum& d : iptc) {
        if (d.key() == "Iptc.Application2.Keywords") r.iptcKeywords.push_back(d.toString());
        if (d.key() == "Iptc.Envelope.CharacterSet") r.iptcCharacterSet = d.toString();
    }
    // XMP holds the subjects as one property with several values, so they are fetched by index. A
    // file without keywords has no such property, and the list stays empty.
    const auto subject = xmp.findKey(Exiv2::XmpKey("Xmp.dc.subject"));
    if (subject != xmp.end())
        for (long i = 0; i < long(subject->count()); ++i) r.xmpSubjects.push_back(subject->toString(i));
    return r;
}

bool hasKey(const Reading& r, const std::string& key) {
    return std::find(r.exifKeys.begin(), r.exifKeys.end(), key) != r.exifKeys.end();
}

struct ExportMetadataTest : ::testing::Test {
    testing::TempFolder folder;
    // The 24 by 16 size is repeated as literals in the pixel size checks below, so it can't be
    // changed here alone.
    Image picture = Image::filled({0, 0, 24, 16}, 3, {0.5f, 0.4f, 0.3f, 1});

    std::filesystem::path original(const std::string& name, const Bytes& bytes) {
        const auto path = folder / name;
        writeBytes(path, bytes);
        return path;
    }
    // The extension chosen here also decides how readBack opens the file.
    std::filesystem::path exported(Format format, const MetadataDictionaries& dict, const std::string& stem,
                                   const Image& image) {
        const auto path = folder / (stem + (format == Format::jpeg ? ".jpg" : format == Format::heif ? ".heic" : ".tiff"));
        writeBytes(path, encode(format, image, dict));
        return path;
    }
};

// Runs 4 originals through both location switches and 3 output formats, 24 exports in all. Each is
// checked in both directions: every expected entry is present, and no unexpected one is.
TEST_F(ExportMetadataTest, EveryOriginalFormatAndSwitchCarriesExactlyTheAllowedEntries) {
    testing::JpegOptions jpegOptions;
    jpegOptions.exif = testing::richCameraExif();
    testing::DngOptions dngOptions;
    dngOptions.exif = testing::richCameraExif();
    dngOptions.exif->make.reset();  // the DNG's own make, which has no maker-note decoder
    dngOptions.exif->model.reset();
    dngOptions.exif->makerNote = testing::ExifFields::MakerNote::opaque;
    const std::vector<std::pair<const char*, std::filesystem::path>> originals = {
        {"JPEG with a Canon maker note", original("camera.jpg", testing::makeJpeg(jpegOptions))},
        {"DNG with an opaque maker note", original("camera.dng", testing::makeDng(dngOptions))},
        {"TIFF with a Canon maker note", original("camera.tif", testing::makeTiff(40, 30, false, testing::richCameraExif()))},
        {"HEIC with a Canon maker note", original("camera.heic", testing::makeHeic(40, 30, 90, testing::richCameraExif()))},
    };
    for (const auto& [label, path] : originals) {
        // The generated originals hold everything an export must sort out.
        SCOPED_TRACE(label);
        // These assertions prove that the original really holds a maker note, GPS data, a software
        // name and a thumbnail. Without them, the later checks that such things are gone could
        // pass on an original that never had them.
        const Reading source = readBack(path);
        // Exiv2 lists a maker note it can decode as separate Exif.Canon keys, and an opaque one as
        // Exif.Photo.MakerNote, so either counts. The rfind call with position 0 is a "starts
        // with" test.
        const bool canon = std::any_of(source.exifKeys.begin(), source.exifKeys.end(),
                                       [](const std::string& k) { return k.rfind("Exif.Canon.", 0) == 0; });
        ASSERT_TRUE(canon || hasKey(source, "Exif.Photo.MakerNote")) << label;
        ASSERT_TRUE(hasKey(source, "Exif.GPSInfo.GPSLatitude")) << label;
        ASSERT_TRUE(hasKey(source, "Exif.Image.Software")) << label;
        ASSERT_TRUE(source.thumbnail) << label;
        // The baseline is what the carrying reader returns, not everything in the file, so
        // anything that reader leaves out must be missing from the export too.
        const std::map<EntryKey, ExifEntry> originalEntries = byKey(readCarriedMetadata(path).entries);
        for (const std::uint16_t tag : {kExposureTime, kExifVersion, kUserComment, kSceneType})
            ASSERT_TRUE(originalEntries.contains({ExifDirectory::exif, tag})) << label << " tag " << tag;

        for (const bool removeLocation : {true, false}) {
            // One dictionary serves all three formats, so differences between the outputs come
            // from the encoders.
            const MetadataDictionaries dict = Exporter::metadataDictionary(path, removeLocation, kKeywords);
            for (const Format format : {Format::jpeg, Format::heif, Format::tiff16}) {
                SCOPED_TRACE(std::string(label) + ", removeLocation " + (removeLocation ? "on" : "off") + ", " +
                             nameOf(format));
                const auto out = exported(format, dict, "export", picture);
                const std::map<EntryKey, ExifEntry> written = byKey(readCarriedMetadata(out).entries);

                // Every carried entry is there byte for byte, except the three the export sets.
                std::map<EntryKey, ExifEntry> expected;
                // With location removal on, the whole GPS directory leaves the expected set, and
                // the second loop below then reports any GPS entry that was written.
                for (const auto& [key, entry] : originalEntries)
                    if (!(removeLocation && key.first == ExifDirectory::gps)) expected[key] = entry;
                for (const auto& [key, entry] : expected) {
                    SCOPED_TRACE(key.second);
                    // An assertion rather than an expectation, because the at() calls below would
                    // throw on a missing key.
                    ASSERT_TRUE(written.contains(key));
                    // Orientation 1 means the pixels are stored upright. This and the next
                    // branches apply only when the original carried the entry; otherwise the loop
                    // never meets that key.
                    if (key == EntryKey{ExifDirectory::tiff, kOrientation})
                        EXPECT_EQ(numberOf(written.at(key)), 1);
                    else if (key == EntryKey{ExifDirectory::tiff, kSoftware})
                        EXPECT_EQ(textOf(written.at(key)), "Quorvel");
                    else if (key == EntryKey{ExifDirectory::exif, kPixelX})
                        EXPECT_EQ(numberOf(written.at(key)), 24);
                    else if (key == EntryKey{ExifDirectory::exif, kPixelY})
                        EXPECT_EQ(numberOf(written.at(key)), 16);
                    else
                        EXPECT_EQ(written.at(key), entry);
                }
                // Nothing else was added but the written pixel size.
                for (const auto& [key, entry] : written) {
                    SCOPED_TRACE(key.second);
                    const bool pixelSize = key == EntryKey(ExifDirectory::exif, kPixelX) ||
                                           key == EntryKey(ExifDirectory::exif, kPixelY);
                    // The TIFF output may have an orientation entry even when the original had
                    // none.
                    const bool tiffOwn = format == Format::tiff16 && key == EntryKey(ExifDirectory::tiff, kOrientation);
                    EXPECT_TRUE(expected.contains(key) || pixelSize || tiffOwn);
                }

                const Reading r = readBack(out);
                for (const std::string& key : r.exifKeys) {
                    SCOPED_TRACE(key);
                    // Takes the part between the first two dots. In "Exif.Image.Make" the second
                    // dot is at index 10, so 5 characters from index 5 give "Image".
                    const std::string group = key.substr(5, key.find('.', 5) - 5);
                    // Decoded maker note keys and entries of the thumbnail directory have other
                    // group names, so this one test rules out both. An undecoded maker note sits
                    // in the Photo group and needs the check that follows.
                    EXPECT_TRUE(group == "Image" || group == "Photo" || group == "GPSInfo");
                    EXPECT_NE(key, "Exif.Photo.MakerNote");
                    EXPECT_NE(key, "Exif.Image.DNGVersion");
                    EXPECT_NE(key, "Exif.Image.CFAPattern");
                    EXPECT_NE(key, "Exif.Image.CFARepeatPatternDim");
                    EXPECT_NE(key, "Exif.Image.UniqueCameraModel");
                    if (format != Format::tiff16 && group == "Image") {
                        // Nothing of the original's IFD0 but its description; the TIFF has its own layout.
                        static const std::vector<std::string> allowed = {
                            "Exif.Image.Make",      "Exif.Image.Model",  "Exif.Image.Orientation",
                            "Exif.Image.Software",  "Exif.Image.ExifTag", "Exif.Image.GPSTag"};
                        EXPECT_NE(std::find(allowed.begin(), allowed.end(), key), allowed.end());
                    }
                    if (removeLocation) {
                        EXPECT_NE(group, "GPSInfo");
                    }
                }
                EXPECT_FALSE(r.thumbnail);
                // The keywords travel differently by format: as XMP subjects in HEIF, as IPTC
                // records in JPEG and TIFF.
                if (format == Format::heif) {
                    EXPECT_EQ(r.xmpSubjects, kKeywords);
                    EXPECT_TRUE(r.iptcKeywords.empty());
                } else {
                    EXPECT_EQ(r.iptcKeywords, kKeywords);
                    // This escape sequence is how IPTC declares its text to be UTF-8. Without it,
                    // readers may garble the accented keyword.
                    EXPECT_EQ(r.iptcCharacterSet, "\x1b%G");
                }
            }
        }
    }
}

// The original claims 6000 by 4000 pixels in its EXIF data while the exported image has 2048 by
// 1365, so a size copied from the original would show at once.
TEST_F(ExportMetadataTest, TheWrittenPixelSizeReplacesTheOriginalOne) {
    testing::JpegOptions options;
    options.exif = testing::sampleCameraExif();
    options.exif->pixelDimensions = {{6000, 4000}};
    const auto path = original("big.jpg", testing::makeJpeg(options));
    const auto carried = byKey(readCarriedMetadata(path).entries);
    // Confirms that the old size is carried at all; otherwise there would be nothing to replace.
    ASSERT_EQ(numberOf(carried.at({ExifDirectory::exif, kPixelX})), 6000);

    const MetadataDictionaries dict = Exporter::metadataDictionary(path, true, {});
    const auto out = exported(Format::jpeg, dict, "small", Image::filled({0, 0, 2048, 1365}, 3, {0.2f, 0.3f, 0.4f, 1}));
    const auto written = byKey(readCarriedMetadata(out).entries);
    EXPECT_EQ(numberOf(written.at({ExifDirectory::exif, kPixelX})), 2048);
    EXPECT_EQ(numberOf(written.at({ExifDirectory::exif, kPixelY})), 1365);
}

// An unreadable original must not fail the export or leave partial metadata: the dictionary equals
// a default one holding just the requested keywords.
TEST_F(ExportMetadataTest, OriginalsThatCannotBeReadGiveOnlyTheKeywords) {
    testing::JpegOptions options;
    options.exif = testing::richCameraExif();
    const Bytes rich = testing::makeJpeg(options);
    // In a JPEG that opens with its EXIF segment, bytes 2 to 11 hold the marker, length and "Exif"
    // signature, and bytes 12 to 19 the TIFF header. Scribbling from byte 20 keeps those intact,
    // so the damage is met only once the directories are parsed. The first byte written is 20 * 37
    // = 740, stored as 228.
    Bytes garbled = rich;
    // Scribble over the EXIF block's directories (the APP1 segment starts at byte 2).
    for (std::size_t i = 20; i < std::min<std::size_t>(garbled.size(), 400); ++i) garbled[i] = std::uint8_t(i * 37);
    const std::vector<std::pair<const char*, std::filesystem::path>> cases = {
        {"missing", folder / "missing.jpg"},
        {"empty", original("empty.jpg", {})},
        {"truncated inside the EXIF block", original("cut.jpg", Bytes(rich.begin(), rich.begin() + 200))},
        {"not an image", original("notes.jpg", Bytes{'h', 'e', 'l', 'l', 'o'})},
        {"garbage in the EXIF block", original("garbled.jpg", garbled)},
        {"a folder", folder.path()},
    };
    for (const auto& [label, path] : cases) {
        SCOPED_TRACE(label);
        MetadataDictionaries expected;
        expected.keywords = kKeywords;
        // Location removal is off here, so a GPS entry rescued from a damaged file would show up
        // as a difference instead of being filtered away.
        EXPECT_EQ(Exporter::metadataDictionary(path, false, kKeywords), expected);
        EXPECT_EQ(Exporter::metadataDictionary(path, false, {}), MetadataDictionaries{});
    }
    // The keywords still reach the file.
    const auto out = exported(Format::jpeg, Exporter::metadataDictionary(folder / "missing.jpg", true, kKeywords),
                              "keywords-only", picture);
    // The software name is missing because it is written only along with a TIFF dictionary, which
    // an unreadable original doesn't provide.
    const Reading r = readBack(out);
    EXPECT_EQ(r.iptcKeywords, kKeywords);
    EXPECT_FALSE(hasKey(r, "Exif.Image.Software"));
}

TEST_F(ExportMetadataTest, NoTIFFDictionaryMeansNoSoftwareAndNoKeywordsMeansNoKeywordBlock) {
    testing::ExifFields exifOnly;
    // Orientation 0, with nothing else set but two exposure values, leaves the original without
    // TIFF entries to carry, as the first check on the dictionary confirms.
    exifOnly.orientation = 0;
    exifOnly.exposureTime = 1.0 / 60.0;
    exifOnly.iso = 100;
    testing::JpegOptions options;
    options.exif = exifOnly;
    const auto path = original("exif-only.jpg", testing::makeJpeg(options));
    const MetadataDictionaries dict = Exporter::metadataDictionary(path, true, {});
    EXPECT_FALSE(dict.has(ExifDirectory::tiff));
    EXPECT_TRUE(dict.has(ExifDirectory::exif));
    for (const Format format : {Format::jpeg, Format::heif, Format::tiff16}) {
        SCOPED_TRACE(nameOf(format));
        // The exposure time shows that metadata was written at all, so the missing software name
        // and keywords aren't just the result of an empty block.
        const Reading r = readBack(exported(format, dict, "plain", picture));
        EXPECT_FALSE(hasKey(r, "Exif.Image.Software"));
        EXPECT_TRUE(hasKey(r, "Exif.Photo.ExposureTime"));
        EXPECT_TRUE(r.iptcKeywords.empty());
        EXPECT_TRUE(r.xmpSubjects.empty());
    }
}

}  // namespace
}  // namespace quorvel
