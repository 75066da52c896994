// Writes the starting inputs of every fuzz target, one folder per target named after it:
// records written by our own encoders and pictures made by the test generators, so no
// binary file lives in the tree. Usage: fuzz_seed_writer <folder>
#include "FuzzSupport.hpp"

#include "catalog/CatalogTestSupport.hpp"
#include "support/TestImages.hpp"

#include "catalog/CatalogPhoto.hpp"
#include "model/FilmLink.hpp"
#include "model/LookRecipe.hpp"
#include "model/PresetTransfer.hpp"
#include "model/UserPreset.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace quorvel;
namespace fs = std::filesystem;
using testing::Bytes;

// The overloads of add end in the string_view one, so folder creation, the write check and the
// count are in one place.
class SeedFolder {
public:
    explicit SeedFolder(fs::path root) : root_(std::move(root)) {}

    // Creates the target's folder on demand, so a new target needs no other setup. A seed with a
    // name already used in that folder replaces the earlier file, yet still raises the count:
    // names must differ within a target.
    void add(const std::string& target, const std::string& name, std::string_view bytes) {
        const fs::path folder = root_ / target;
        fs::create_directories(folder);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // The exception ends the whole run through main's handler, with exit status 1; seeds
        // written before it stay on disk.
        if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
        ++count_;
    }
    void add(const std::string& target, const std::string& name, const Bytes& bytes) {
        add(target, name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // The same bytes behind a selector byte.
    void add(const std::string& target, const std::string& name, std::uint8_t selector, const Bytes& bytes) {
        // Braces make a vector of one element holding the selector; parentheses would make that
        // many zero bytes. The metadata and RAW targets read this first byte as their choice and
        // the rest as the file.
        Bytes prefixed{selector};
        prefixed.insert(prefixed.end(), bytes.begin(), bytes.end());
        add(target, name, prefixed);
    }
    int count() const { return count_; }

private:
    fs::path root_;
    int count_ = 0;
};

// Fills the nested parts of a recipe (curves, masks, crop, heal spots) so that their encoding and
// decoding are reached from the first run. It serves as a look recipe seed, as the first sample
// preset and as the recipe of catalog photo 1.
LookRecipe fullRecipe() {
    LookRecipe r;
    r.look = PhotoLook::tealNight;
    r.strength = 0.85;
    r.exposure = -0.7;
    r.aspect = FrameAspect::r239;
    r.flash = FlashMode::gel;
    r.gel = FlashGel::teal;
    r.aperture = 2.8;
    LookAdjustments a;
    a.contrast = 12;
    a.highlights = -30;
    a.temperature = 8.5;
    a.grain = 30;
    a.curves.red = {0, 0.3, 0.5, 0.7, 0.95};
    a.hsl.saturation[static_cast<int>(ColorBand::blue)] = -40;
    a.grading.shadowAmount = 25;
    a.denoise = DenoiseSettings{DenoiseMode::manual, 70};
    a.halation = 0.4;
    a.bloom = 0.2;
    UserMask m;
    m.kind = UserMaskKind::linearGradient;
    m.exposure = 1.5;
    a.masks = std::vector<UserMask>{m};
    r.adjustments = a;
    r.crop = CropBox{0.1, 0.2, 0.5, 0.6, -3.5, 1, true};
    r.healSpots = {{0.4, 0.5, 0.05, 0.1, 0}, {0.2, 0.2, 0.02, 0, -0.1}};
    return r;
}

// The names cover quotes that JSON must escape, a slash, plain text and an empty name. The order
// counts: writeRecords builds its extra link forms from the first preset, the one with the full
// recipe.
std::vector<UserPreset> samplePresets() {
    LookRecipe plain;
    plain.look = PhotoLook::portrait;
    plain.strength = 0.4;
    return {UserPreset::make("Evening \"blue\" / v2", fullRecipe()), UserPreset::make("Plain", plain),
            UserPreset::make("", LookRecipe{})};
}

void writeRecords(SeedFolder& seeds) {
    const std::vector<UserPreset> presets = samplePresets();

    for (std::size_t i = 0; i < presets.size(); ++i) {
        const std::string n = std::to_string(i);
        // With the largest possible limit, length is no reason to shorten this link; the short
        // link below passes the copy limit for the same preset.
        const std::string link = FilmLink::url(presets[i], std::numeric_limits<std::size_t>::max());
        const Bytes whole(link.begin(), link.end());
        seeds.add("fuzz_film_link", "link-" + n, fuzz::kFilmLinkWhole, whole);
        const std::string short_ = FilmLink::url(presets[i], FilmLink::kCopyLinkMaxLength);
        seeds.add("fuzz_film_link", "short-link-" + n, fuzz::kFilmLinkWhole, Bytes(short_.begin(), short_.end()));
        const std::string payload = FilmLink::dictionary(presets[i], true).dump();
        seeds.add("fuzz_film_link", "payload-" + n, fuzz::kFilmLinkPayloadText, Bytes(payload.begin(), payload.end()));
    }
    // The other accepted link forms, around the first preset's payload.
    const std::string link = FilmLink::url(presets[0], std::numeric_limits<std::size_t>::max());
    // The query keeps its question mark, so it can be put straight behind another address. A link
    // without one makes substr throw, which ends the run.
    const std::string query = link.substr(link.find('?'));
    // The length serves as the file name, so the two forms must differ in length. They do for the
    // same query: the first adds 14 characters, the second 29 plus the host name.
    for (const std::string& other : {"quorvel://film" + query, "http://www." + std::string(FilmLink::host()) +
                                                                   "/quorvel/x" + query + "&x=1#top"})
        seeds.add("fuzz_film_link", "form-" + std::to_string(other.size()), fuzz::kFilmLinkWhole,
                  Bytes(other.begin(), other.end()));

    seeds.add("fuzz_look_recipe", "unedited", LookRecipe{}.encoded());
    seeds.add("fuzz_look_recipe", "full", fullRecipe().encoded());
    // Literal text, so this seed stays the same when the encoder changes.
    seeds.add("fuzz_look_recipe", "legacy", R"({"look":"cover","strength":0.5,"exposure":0,"version":1})");

    seeds.add("fuzz_preset_import", "file", PresetTransfer::exportData(presets));
    // Bare arrays of presets, built without exportData, one for each of two date forms.
    for (JsonDateForm form : {JsonDateForm::iso8601, JsonDateForm::secondsSince2001}) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const UserPreset& p : presets) array.push_back(p.toJson(form));
        seeds.add("fuzz_preset_import", form == JsonDateForm::iso8601 ? "array-iso" : "array-seconds", array.dump());
    }

    for (int n = 0; n < 3; ++n) {
        CatalogPhoto photo = testing::samplePhoto(n);
        // Photos 0 and 2 keep the recipe that samplePhoto gave them.
        if (n == 1) photo.recipe = fullRecipe();
        seeds.add("fuzz_catalog_photo", "photo-" + std::to_string(n), photo.encoded());
    }
    seeds.add("fuzz_catalog_photo", "minimal", CatalogPhoto{}.encoded());
}

// The name becomes the seed's file name in several targets. The extension picks the metadata
// selector and decides between the RAW and the image decoder targets.
struct Picture {
    std::string name;
    std::string extension;  // one of fuzz::kMetadataExtensions
    Bytes bytes;
};

std::vector<Picture> pictures() {
    using namespace testing;
    // Orientation 6 is a quarter turn in Exif, so a reader that reports the upright size has to
    // swap the sides. The negative longitude needs a west reference, because Exif stores
    // coordinates unsigned.
    ExifFields exif{.make = "Canon", .model = "EOS R5", .lensModel = "RF 35mm", .iso = 400, .exposureTime = 1.0 / 250,
                    .fNumber = 2.8, .focalLength = 35, .focalLength35mm = 35, .latitude = 48.85, .longitude = -2.35,
                    .altitude = 35, .dateTimeOriginal = "2025:06:01 09:30:00", .orientation = 6};
    JpegOptions withThumbnail(48, 32, 85);
    withThumbnail.exif = exif;
    withThumbnail.thumbnail = true;

    // The order matters: the TIFF copy below takes its bytes from index 4, which is tiff-exif
    // (counting jpeg as 0). Insert new pictures after it, or change that index too.
    std::vector<Picture> out{
        {"jpeg", "jpg", makeJpeg(JpegOptions(24, 16, 80))},
        {"jpeg-exif-thumbnail", "jpg", makeJpeg(withThumbnail)},
        {"png", "png", makePng(16, 12)},
        {"png-16-alpha", "png", makePng(16, 12, true, true)},
        {"tiff-exif", "tif", makeTiff(16, 12, false, exif)},
        {"tiff-16", "tif", makeTiff(16, 12, true)},
        {"webp-lossless", "webp", makeWebp(16, 12, true)},
        {"webp-lossy", "webp", makeWebp(16, 12, false)},
        {"dng", "dng", makeDng(DngOptions{.width = 32, .height = 24})},
        {"dng-preview-rotated", "dng", makeDng(DngOptions{.width = 32, .height = 24, .orientation = 8, .preview = true})},
        {"dng-declared-huge", "dng",
         makeDng(DngOptions{.width = 32, .height = 24, .declaredSize = std::array<std::uint32_t, 2>{60000, 40000}})},
    };
    // A plain TIFF named as another camera's RAW file.
    out.push_back({"tiff-as-nef", "nef", out[4].bytes});
    // A HEIC encoder may be absent on the building machine. Then just this seed is left out, with
    // a note on stderr, and the other twelve pictures are still written.
    try {
        out.push_back({"heic-exif", "heic", makeHeic(16, 16, 50, exif)});
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "fuzz_seed_writer: no HEIC seed (%s)\n", e.what());
    }
    return out;
}

// The metadata target takes the first byte modulo the list size, so a position in the list comes
// back unchanged. An extension that is not listed would yield the list size, which the modulo
// turns into 0, the first extension.
std::uint8_t extensionSelector(const std::string& extension) {
    const auto& list = fuzz::kMetadataExtensions;
    return std::uint8_t(std::find(list.begin(), list.end(), extension) - list.begin());
}

// Every picture goes to the metadata, completeness and thumbnail targets, the last two without a
// selector byte. DNG and NEF then go to the RAW target, the others to the image decoder.
void writePictures(SeedFolder& seeds) {
    for (const Picture& p : pictures()) {
        seeds.add("fuzz_metadata", p.name, extensionSelector(p.extension), p.bytes);
        seeds.add("fuzz_completeness", p.name, p.bytes);
        seeds.add("fuzz_embedded_thumbnail", p.name, p.bytes);
        if (p.extension == "dng" || p.extension == "nef") {
            // Selector 0 means no draft mode, full scale (1.0 / 1) and the filter's own choice of
            // decoder version.
            seeds.add("fuzz_raw_open", p.name, 0, p.bytes);
            // The RAW target reads its scale from bits 1 and 2: here they hold 1, so the factor is
            // 1.0 / 2.
            seeds.add("fuzz_raw_open", p.name + "-draft-half", fuzz::kRawDraft | (1 << 1), p.bytes);
        } else {
            seeds.add("fuzz_image_decoder", p.name, 0, p.bytes);
            // The value 3 sits in bits 2 and 3, one place higher than the scale of the RAW
            // selector, so the two layouts must not be mixed.
            seeds.add("fuzz_image_decoder", p.name + "-raw-orientation-eighth",
                      fuzz::kDecodeNoOrientation | fuzz::kDecodeKeepHdr | (3 << 2), p.bytes);
        }
    }
}

}  // namespace

// Exit status 2 means wrong usage, 1 a failed write or generator, 0 that the run reached its end.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        SeedFolder seeds{fs::path(argv[1])};
        writeRecords(seeds);
        writePictures(seeds);
        std::printf("fuzz_seed_writer: %d seeds in %s\n", seeds.count(), argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_seed_writer: %s\n", e.what());
        return 1;
    }
    return 0;
}
