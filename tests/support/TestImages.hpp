#pragma once
// Generates small image files in memory for tests: JPEG with chosen EXIF and an embedded
// thumbnail, Bayer DNG with known patch values, HEIC, PNG, TIFF and WebP. Nothing here is
// shipped; everything is made at test time so no binary fixture is committed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::testing {

using Bytes = std::vector<std::uint8_t>;

// The EXIF a generated file carries. Unset fields are left out of the file.
struct ExifFields {
    std::optional<std::string> make;
    std::optional<std::string> model;
    std::optional<std::string> lensModel;
    std::optional<int> iso;
    std::optional<double> exposureTime;  // seconds
    std::optional<double> fNumber;
    std::optional<double> focalLength;   // millimetres
    std::optional<int> focalLength35mm;
    std::optional<double> latitude;      // degrees, negative south
    std::optional<double> longitude;     // degrees, negative west
    std::optional<double> altitude;      // metres, negative below sea level
    std::optional<std::string> dateTimeOriginal;  // "YYYY:MM:DD HH:MM:SS"
    int orientation = 1;                  // 1-8; 0 leaves the tag out
    std::optional<std::string> software;  // IFD0 Software
    // A maker note: an opaque blob Exiv2 keeps as Exif.Photo.MakerNote (use it with a make
    // Exiv2 has no maker-note decoder for), or a Canon one Exiv2 decodes into Exif.Canon.*
    // entries (needs make "Canon").
    enum class MakerNote { none, opaque, canon };
    MakerNote makerNote = MakerNote::none;
    // ExifVersion "0232", SceneType 1 and an ASCII UserComment: entries of undefined type.
    bool undefinedEntries = false;
    // A 32x24 JPEG thumbnail in IFD1.
    bool thumbnail = false;
    // PixelXDimension and PixelYDimension (LONG), the size a camera says it took.
    std::optional<std::array<std::uint32_t, 2>> pixelDimensions;
};

// sampleCameraExif() with everything an export must sort out: IFD0 Software, a Canon maker
// note, the undefined-type entries, a GPS block with altitude and an EXIF thumbnail.
ExifFields richCameraExif();

// What a camera writes: Canon EOS R5 with an RF24-70mm F2.8 L IS USM lens, ISO 400, 1/250 s,
// f/2.8, 35 mm (35 mm in 35 mm terms), at 48.85 S 2.35 W, taken "2024:06:01 14:30:00".
ExifFields sampleCameraExif();

// An 8-bit RGB picture whose every orientation is distinguishable: red grows to the
// right, green grows downward, and the top-left quadrant has a blue bias.
struct Rgb8 {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // top row first, RGB interleaved
    std::array<std::uint8_t, 3> at(int column, int rowFromTop) const;
};
Rgb8 testPattern(int width, int height);
// The same pattern at 16 bits per channel.
std::vector<std::uint16_t> testPattern16(int width, int height);

struct JpegOptions {
    JpegOptions() = default;
    JpegOptions(int w, int h, int q) : width(w), height(h), quality(q) {}
    int width = 64;
    int height = 48;
    int quality = 95;
    std::optional<ExifFields> exif;
    bool thumbnail = false;  // adds a 32x24 JPEG thumbnail to the EXIF (needs exif), as exif->thumbnail does
};
Bytes makeJpeg(const JpegOptions& options);
// A JPEG from given pixels (no metadata), for large benchmark inputs.
Bytes makeJpeg(const Rgb8& picture, int quality);

Bytes makePng(int width, int height, bool sixteenBit = false, bool alpha = false);
// A PNG carrying an ICC profile (and no gamma chunk) whose samples are the pattern's
// values as they are, 8 or 16 bits deep, so they mean whatever the profile says.
Bytes makeTaggedPng(int width, int height, bool sixteenBit, const Bytes& icc);
Bytes makeTiff(int width, int height, bool sixteenBit = false, const std::optional<ExifFields>& exif = {});
Bytes makeWebp(int width, int height, bool lossless = true);
// HEVC-coded HEIF; throws std::runtime_error when this libheif has no HEVC encoder.
Bytes makeHeic(int width, int height, int quality = 90, const std::optional<ExifFields>& exif = {});

// A 10-bit HEVC-coded HEIF whose nclx colour profile declares an HDR transfer: a row of
// square grey patches, left to right, each at its signal level (0...1 of the full 10-bit
// range). Throws std::runtime_error when this libheif cannot encode it.
struct HdrHeicOptions {
    static constexpr int pq = 16;
    static constexpr int hlg = 18;
    int transferCharacteristics = pq;
    int colorPrimaries = 9;  // BT.2020
    std::vector<double> greyLevels{0.25, 0.5, 0.75};
    int patchSize = 32;
};
Bytes makeHdrHeic(const HdrHeicOptions& options);

// A Bayer (RGGB) DNG. The camera's colour response is linear sRGB scaled per channel by
// `cameraGain`, so with the as-shot white balance the decoded linear sRGB equals the
// patch values. The picture is a grid of patches, row by row from the top.
struct DngOptions {
    int width = 128;
    int height = 96;
    int patchColumns = 4;
    int patchRows = 3;
    std::vector<std::array<double, 3>> patches = defaultPatches();
    std::array<double, 3> cameraGain{0.5, 1.0, 0.7};  // also the as-shot neutral
    int blackLevel = 256;
    int whiteLevel = 16383;
    std::optional<int> iso = 200;
    std::optional<double> exposureTime = 1.0 / 125.0;
    int orientation = 1;   // the TIFF orientation tag, 1-8
    // The mosaic's colours (0 red, 1 green, 2 blue) at the 2 x 2 block's positions, row-major.
    std::array<std::uint8_t, 4> cfaPattern{0, 1, 1, 2};
    bool preview = false;  // a small JPEG preview in IFD0 with the raw data in a SubIFD
    // Further JPEG previews of these long sides, each a SubIFD of IFD0 after the raw data,
    // as DNG converters write a larger preview beside IFD0's small one (needs `preview`).
    std::vector<int> subIfdPreviewEdges;
    // Declared size written into the header instead of the real one; only one small
    // strip of data follows, so such a file must be refused before unpacking.
    std::optional<std::array<std::uint32_t, 2>> declaredSize;
    // Further EXIF merged into the file after it is written (make and model stay the DNG's).
    std::optional<ExifFields> exif;

    static std::vector<std::array<double, 3>> defaultPatches();
};
Bytes makeDng(const DngOptions& options);

// Writes bytes to a fresh file under the system temporary folder and returns its path.
std::string writeTemporaryFile(const Bytes& bytes, const std::string& extension);

// An 8-bit RGB TIFF carrying an ICC profile (libtiff writes the profile after the strips).
Bytes makeTaggedTiff(int width, int height, const Bytes& icc);
// A JPEG of the test pattern, 4:2:0 subsampled, baseline or progressive.
Bytes makeJpeg420(int width, int height, bool progressive);
// A little-endian TIFF of `directories` empty directories, each holding
// `subIfdTagsPerDirectory` SubIFDs entries that all list every directory: a hostile flood.
Bytes makeTiffSubDirectoryFlood(int directories, int subIfdTagsPerDirectory);
// Classic TIFF edits for structure checks. The next-directory pointers of the EXIF
// directory, of every SubIFD and of the last main directory set past the end of the file,
// as some cameras write them:
Bytes withStrayNextPointers(Bytes tiff);
// The first strip of the full-resolution picture (NewSubfileType 0) moved past the end of
// any classic TIFF (offset 0xFFFFFF00):
Bytes withMainStripPastTheEnd(Bytes tiff);

// A grey ramp, one column per level 0...255 and two rows, with no colour chunk at all
// (no gAMA, sRGB, cHRM or iCCP), so its samples are plain sRGB: v at 8 bits, v x 257 at 16.
Bytes makeGreyRampPng(bool sixteenBit);

// A progressive JPEG of the test pattern (several scans, 4:4:4).
Bytes makeProgressiveJpeg(int width, int height, int quality = 95);

// Hostile JPEGs of a few hundred bytes to a few kilobytes whose frame header claims a size
// (by default 32000 x 4000 pixels, inside the pixel limits) they have no data for.
// `JpegEndingEarly` is a baseline file whose coded data covers a 16 x 16 corner before its
// end marker; `JpegWithEmptyScans` a progressive one whose `scans` scans carry no coded data.
Bytes makeJpegEndingEarly(int claimedWidth = 32000, int claimedHeight = 4000);
Bytes makeJpegWithEmptyScans(int scans, int claimedWidth = 32000, int claimedHeight = 4000);
// A grey progressive JPEG of about 250 bytes whose one scan codes the claimed picture
// entirely as end-of-band runs (up to 32767 blocks in 15 bits, no DC scan): its data does
// not run out, yet it is far too short for any real picture of the claimed size.
Bytes makeJpegOfEndOfBandRuns(int claimedWidth = 32000, int claimedHeight = 4000);
// A small progressive JPEG (16 x 16) whose first scan, complete, is repeated `scans` times.
Bytes makeJpegWithRepeatedScans(int scans);

}  // namespace quorvel::testing
