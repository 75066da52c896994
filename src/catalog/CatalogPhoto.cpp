/*
 * Builds a key that is equal for photos with the same file size and the same name apart from case,
 * and converts a photo to and from its JSON record. The key comes as a string of its own or as
 * text appended to a buffer. toJson and fromJson have to agree on every member name and on which
 * ones may be absent. Some members that toJson writes unconditionally are still optional in
 * fromJson, which then fills in a default. encoded and decode add the text step around that pair.
 */
#include "catalog/CatalogPhoto.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "catalog/detail/CatalogJsonFields.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/text/NumberText.hpp"
#include "platform/text/UnicodeText.hpp"

namespace quorvel {

using namespace catalog::detail;

// "IMG_1.JPG" with 2048 bytes gives "img_1.jpg#2048". The size holds no '#', so the last '#' is
// always the separator, even when the name has one of its own.
std::string duplicateKey(std::string_view filename, std::int64_t fileSize) {
    // ASCII names (nearly all) lower-case byte by byte, exactly as the Unicode rules do for
    // them: a load builds this key for every photo, and the general path is far slower.
    // Sized exactly (a string of its size, not reserve(), which rounds up): the catalog keeps
    // one key per photo, and spare capacity would be kept with each.
    char digits[24];
    // The longest 64-bit value takes 20 characters with its sign, so 24 are enough and the error
    // code need not be looked at. to_chars writes no terminating zero, hence the explicit length.
    const char* digitsEnd = std::to_chars(std::begin(digits), std::end(digits), fileSize).ptr;
    const std::string_view size(digits, static_cast<std::size_t>(digitsEnd - digits));
    const bool ascii =
        std::all_of(filename.begin(), filename.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Kept in a named variable because the view on the next line may point into it until the key
    // is built. Lower-casing beyond ASCII can change the number of bytes, so the key is sized from
    // the folded name.
    const std::string folded = ascii ? std::string() : lowercased(filename);
    const std::string_view name = ascii ? filename : std::string_view(folded);
    // Filling with '#' puts the separator in place: for a 9-byte name and 4 digits the string has
    // 14 characters, and index 9 is the one neither copy overwrites.
    std::string key(name.size() + 1 + size.size(), '#');
    if (ascii) {
        std::transform(name.begin(), name.end(), key.begin(),
                       asciiLower);
    } else {
        std::copy(name.begin(), name.end(), key.begin());
    }
    std::copy(size.begin(), size.end(), key.begin() + static_cast<std::ptrdiff_t>(name.size() + 1));
    return key;
}

// Must produce the same bytes as duplicateKey, or keys built by the two would stop matching. What
// the buffer already holds stays as it is.
void appendDuplicateKey(std::string& out, std::string_view filename, std::int64_t fileSize) {
    const bool ascii =
        std::all_of(filename.begin(), filename.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // Marks where the new name begins, so that only this part is lower-cased. The iterators
        // are taken after the append, which may move the buffer.
        const std::size_t at = out.size();
        out.append(filename);
        std::transform(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), out.begin() + static_cast<std::ptrdiff_t>(at),
                       asciiLower);
    } else {
        out += lowercased(filename);
    }
    char digits[24];
    const char* digitsEnd = std::to_chars(std::begin(digits), std::end(digits), fileSize).ptr;
    out += '#';
    out.append(digits, static_cast<std::size_t>(digitsEnd - digits));
}

// The qualified name is needed: inside the class, the member hides the free function.
std::string CatalogPhoto::duplicateKey() const { return quorvel::duplicateKey(filename, fileSize); }

Json CatalogPhoto::toJson() const {
    return encodingRecord("CatalogPhoto", [&] {
        // Members are appended in their written order straight into the object's list: every
        // key is distinct, so the ordered map's search on each insert would find nothing.
        Json j = Json::object();
        // Appending skips the duplicate check, so a key put twice would appear twice in the
        // output. The reference points into j and holds as long as j is not reassigned.
        auto& members = j.get_ref<Json::object_t&>();
        // At most 27 members are put below, so the list does not have to grow on the way.
        members.reserve(28);
        const auto put = [&members](const char* key, auto&& value) {
            members.emplace_back(key, std::forward<decltype(value)>(value));
        };
        put("id", uuidJson(id));
        put("path", path);
        put("isManaged", isManaged);
        put("filename", filename);
        put("fileSize", fileSize);
        put("format", std::string(rawValue(format)));
        put("importedAt", dateJson(importedAt, "importedAt"));
        put("importBatch", uuidJson(importBatch));
        // An empty optional is left out of the record altogether, and fromJson turns the missing
        // key back into an empty optional.
        if (captureDate) put("captureDate", dateJson(*captureDate, "captureDate"));
        put("pixelWidth", pixelWidth);
        put("pixelHeight", pixelHeight);
        put("info", info.toJson());
        put("recipe", recipe.toJson());
        put("rating", rating);
        put("flag", std::string(rawValue(flag)));
        put("keywords", keywords);
        if (editedAt) put("editedAt", dateJson(*editedAt, "editedAt"));
        if (cullingScore) put("cullingScore", cullingScore->toJson());
        // JSON has no NaN or infinity, and nlohmann::json would write either as null, so
        // floating-point values are checked before they go in.
        if (handoffModifiedAt) put("handoffModifiedAt", finite(*handoffModifiedAt, "handoffModifiedAt"));
        if (importAnalysis) {
            Json analysis = importAnalysis->toJson();
            // The analysis is checked as a finished tree, before it is moved into the record.
            requireFinite(analysis);
            put("importAnalysis", std::move(analysis));
        }
        if (syncSHA256) put("syncSHA256", *syncSHA256);
        if (syncRecipeAt) put("syncRecipeAt", finite(*syncRecipeAt, "syncRecipeAt"));
        put("colorLabel", std::string(rawValue(colorLabel)));
        Json snapshotList = Json::array();
        auto& snapshotItems = snapshotList.get_ref<Json::array_t&>();
        snapshotItems.reserve(snapshots.size());
        for (const PhotoSnapshot& s : snapshots) snapshotItems.push_back(s.toJson());
        put("snapshots", std::move(snapshotList));
        if (virtualCopyOf) put("virtualCopyOf", uuidJson(*virtualCopyOf));
        if (copyName) put("copyName", *copyName);
        if (sourceFingerprint) put("sourceFingerprint", *sourceFingerprint);
        return j;
    });
}

// Reads every field into a local first, so a failure part way leaves no half-filled photo. With
// several bad fields, the first one read here decides the error.
CatalogPhoto CatalogPhoto::fromJson(const json& j) {
    return decodingRecord("CatalogPhoto", [&] {
        requireObject(j);
        Uuid id = asUuid(require(j, "id"), "id");
        std::string path = asString(require(j, "path"), "path");
        const bool isManaged = asBool(require(j, "isManaged"), "isManaged");
        std::string filename = asString(require(j, "filename"), "filename");
        const std::int64_t fileSize = asInt64(require(j, "fileSize"), "fileSize");
        const CaptureFormat format = asEnum(require(j, "format"), "format", captureFormatFromRaw);
        const Date importedAt = asDate(require(j, "importedAt"), "importedAt");
        const Uuid importBatch = asUuid(require(j, "importBatch"), "importBatch");

        auto captureDate = optional(j, "captureDate", asDate);
        // Records without pixel sizes still load, with 0 for the missing side.
        const int pixelWidth = optional(j, "pixelWidth", asInt).value_or(0);
        const int pixelHeight = optional(j, "pixelHeight", asInt).value_or(0);

        const json* infoJson = find(j, "info");
        PhotoInfo info = infoJson ? PhotoInfo::fromJson(*infoJson) : PhotoInfo{};

        // Unlike info, the recipe has no fallback: a photo without one is refused and not given a
        // default look.
        const json& recipeJson = require(j, "recipe");
        LookRecipe recipe = LookRecipe::fromJson(recipeJson);

        const int rating = optional(j, "rating", asInt).value_or(0);
        // The lambda fits asEnum, which also needs the name-to-value function, to the two
        // arguments that optional passes on. colorLabel below does the same.
        const PhotoFlag flag =
            optional(j, "flag", [](const json& v, const char* k) { return asEnum(v, k, photoFlagFromRaw); })
                .value_or(PhotoFlag::none);
        std::vector<std::string> keywords = optional(j, "keywords", asStringList).value_or(std::vector<std::string>{});
        auto editedAt = optional(j, "editedAt", asDate);
        std::optional<PhotoCullingScore> cullingScore;
        // PhotoCullingScore::fromJson takes the value without its key, so it does not fit optional
        // and the lookup is done by hand.
        if (const json* v = find(j, "cullingScore")) cullingScore = PhotoCullingScore::fromJson(*v);
        auto handoffModifiedAt = optional(j, "handoffModifiedAt", asDouble);
        std::optional<SmartImportResult> importAnalysis;
        if (const json* v = find(j, "importAnalysis"))
            importAnalysis = SmartImportResult::fromJson(*v);

        const ColorLabel colorLabel =
            optional(j, "colorLabel", [](const json& v, const char* k) { return asEnum(v, k, colorLabelFromRaw); })
                .value_or(ColorLabel::none);
        std::vector<PhotoSnapshot> snapshots;
        if (const json* v = find(j, "snapshots")) {
            // Looping over a JSON object would visit its member values, and over a plain number
            // the number itself, so the type is settled before the loop.
            if (!v->is_array()) failKey(JsonDecodingError::Kind::wrongType, "snapshots", "expected an array");
            snapshots.reserve(v->size());
            for (const json& s : *v) snapshots.push_back(PhotoSnapshot::fromJson(s));
        }
        auto virtualCopyOf = optional(j, "virtualCopyOf", asUuid);
        auto copyName = optional(j, "copyName", asString);
        auto sourceFingerprint = optional(j, "sourceFingerprint", asString);
        auto syncSHA256 = optional(j, "syncSHA256", asString);
        auto syncRecipeAt = optional(j, "syncRecipeAt", asDouble);

        // Designated initializers have to follow the declaration order of the struct, so this
        // order differs from the one in the JSON. A field forgotten here would still compile and
        // silently lose the value read above.
        return CatalogPhoto{
            .id = id,
            .path = std::move(path),
            .filename = std::move(filename),
            .fileSize = fileSize,
            .importedAt = importedAt,
            .importBatch = importBatch,
            .captureDate = captureDate,
            .isManaged = isManaged,
            .format = format,
            .flag = flag,
            .colorLabel = colorLabel,
            .pixelWidth = pixelWidth,
            .pixelHeight = pixelHeight,
            .rating = rating,
            .info = std::move(info),
            .recipe = std::move(recipe),
            .keywords = std::move(keywords),
            .editedAt = editedAt,
            .snapshots = std::move(snapshots),
            .handoffModifiedAt = handoffModifiedAt,
            .syncRecipeAt = syncRecipeAt,
            .cullingScore = cullingScore,
            .importAnalysis = std::move(importAnalysis),
            .syncSHA256 = std::move(syncSHA256),
            .virtualCopyOf = virtualCopyOf,
            .copyName = std::move(copyName),
            .sourceFingerprint = std::move(sourceFingerprint),
        };
    });
}

// toJson has its own record scope; this outer one also covers a failure in dump.
std::string CatalogPhoto::encoded() const {
    return encodingRecord("CatalogPhoto", [&] { return dump(toJson()); });
}

// parse runs before fromJson opens its scope, so a failure on malformed text is covered only by
// this one.
CatalogPhoto CatalogPhoto::decode(std::string_view text) {
    return decodingRecord("CatalogPhoto", [&] { return fromJson(parse(text)); });
}

}  // namespace quorvel
