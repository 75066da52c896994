#include "catalog/detail/PhotoPayloadReader.hpp"

#include <simdjson.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "catalog/detail/CatalogJsonFields.hpp"

namespace quorvel::catalog::detail {

namespace dom = simdjson::dom;
using Type = dom::element_type;

namespace {

// Thrown where the fast reading stops and the strict reader takes the payload over.
struct HandOver {};

[[noreturn]] void handOver() { throw HandOver{}; }

// A value of the kind asked for; anything else hands over.
template <class T>
T as(const dom::element& e) {
    T value{};
    if (e.get(value) != simdjson::SUCCESS) handOver();
    return value;
}

// The members of one object, each under its index in `Keys`, the last of equal keys winning
// (as the strict parse keeps the last); a null counts as missing. Unknown keys are skipped.
template <std::size_t N>
class Members {
public:
    Members(const dom::element& object, const std::array<std::string_view, N>& keys, bool unknownHandsOver = false) {
        if (object.type() != Type::OBJECT) handOver();
        // Keys come in their written order, so the key after the last one found is tried first.
        std::size_t hint = 0;
        for (const dom::key_value_pair member : as<dom::object>(object)) {
            std::size_t at = hint < N && keys[hint] == member.key ? hint : N;
            if (at == N)
                for (std::size_t i = 0; i < N; ++i)
                    if (keys[i] == member.key) {
                        at = i;
                        break;
                    }
            if (at == N) {
                if (unknownHandsOver) handOver();
                continue;
            }
            values_[at] = member.value;
            present_[at] = member.value.type() != Type::NULL_VALUE;
            hint = at + 1;
        }
    }
    const dom::element* operator[](std::size_t key) const { return present_[key] ? &values_[key] : nullptr; }
    const dom::element& required(std::size_t key) const {
        if (!present_[key]) handOver();
        return values_[key];
    }

private:
    std::array<dom::element, N> values_{};
    std::array<bool, N> present_{};
};

std::string_view text(const dom::element& e) {
    if (e.type() != Type::STRING) handOver();
    return as<std::string_view>(e);
}

bool boolean(const dom::element& e) {
    if (e.type() != Type::BOOL) handOver();
    return as<bool>(e);
}

// Integers as written; any other form (an integral float) is left to the strict reader.
std::int64_t integer(const dom::element& e) {
    if (e.type() != Type::INT64) handOver();
    return as<std::int64_t>(e);
}

int smallInteger(const dom::element& e) {
    const std::int64_t i = integer(e);
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max()) handOver();
    return static_cast<int>(i);
}

// Any number, as a double (the parser never yields a non-finite one).
double number(const dom::element& e) {
    switch (e.type()) {
        case Type::INT64: return static_cast<double>(as<std::int64_t>(e));
        case Type::UINT64: return static_cast<double>(as<std::uint64_t>(e));
        case Type::DOUBLE: return as<double>(e);
        default: handOver();
    }
}

Uuid uuid(const dom::element& e) {
    auto u = Uuid::parse(text(e));
    if (!u) handOver();
    return *u;
}

// Only the written form, "2025-06-01T09:30:00Z".
Date date(const dom::element& e) {
    const std::string_view t = text(e);
    if (t.size() != 20 || t[10] != 'T' || t[19] != 'Z') handOver();
    auto d = Date::fromISO8601(t);
    if (!d) handOver();
    return *d;
}

template <class FromRaw>
auto rawValue(const dom::element& e, FromRaw fromRaw) {
    auto v = fromRaw(text(e));
    if (!v) handOver();
    return *v;
}

template <class Read>
auto optionalOf(const dom::element* e, Read read) -> std::optional<decltype(read(*e))> {
    if (!e) return std::nullopt;
    return read(*e);
}

// A value for the strict decoders of the rare members, in the very form the strict parse
// builds: non-negative integers unsigned, negative ones signed, duplicate keys the last.
json strictForm(const dom::element& e) {
    switch (e.type()) {
        case Type::OBJECT: {
            json out = json::object();
            for (const dom::key_value_pair member : as<dom::object>(e))
                out[std::string(member.key)] = strictForm(member.value);
            return out;
        }
        case Type::ARRAY: {
            json out = json::array();
            for (const dom::element item : as<dom::array>(e)) out.push_back(strictForm(item));
            return out;
        }
        case Type::INT64: {
            const std::int64_t i = as<std::int64_t>(e);
            if (i >= 0) return json(static_cast<std::uint64_t>(i));
            return json(i);
        }
        case Type::UINT64: return json(as<std::uint64_t>(e));
        case Type::DOUBLE: return json(as<double>(e));
        case Type::STRING: return json(std::string(as<std::string_view>(e)));
        case Type::BOOL: return json(as<bool>(e));
        case Type::NULL_VALUE: return json(nullptr);
    }
    handOver();
}

constexpr std::array<std::string_view, 10> kInfoKeys = {
    "make",   "model",        "lens",          "iso",      "exposureTime",
    "fNumber", "focalLength", "focalLength35", "latitude", "longitude",
};

PhotoInfo readInfo(const dom::element& e) {
    const Members<kInfoKeys.size()> m(e, kInfoKeys);
    // Interned straight from the parsed characters, with no string made per photo.
    const auto shared = [](const dom::element* v) { return v ? InternedText(text(*v)) : InternedText(); };
    return PhotoInfo{
        .make = shared(m[0]),
        .model = shared(m[1]),
        .lens = shared(m[2]),
        .iso = optionalOf(m[3], smallInteger),
        .exposureTime = optionalOf(m[4], number),
        .fNumber = optionalOf(m[5], number),
        .focalLength = optionalOf(m[6], number),
        .focalLength35 = optionalOf(m[7], smallInteger),
        .latitude = optionalOf(m[8], number),
        .longitude = optionalOf(m[9], number),
    };
}

// The members of a recipe read here; any other (adjustments, crop) sends the whole recipe to
// its own decoder, which knows their tolerant rules.
constexpr std::array<std::string_view, 9> kRecipeKeys = {
    "look", "strength", "exposure", "aspect", "flash", "gel", "aperture", "version", "healSpots",
};

std::optional<LookRecipe> readPlainRecipe(const dom::element& e) {
    if (e.type() != Type::OBJECT) return std::nullopt;
    for (const dom::key_value_pair member : as<dom::object>(e)) {
        bool known = false;
        for (const std::string_view key : kRecipeKeys) known = known || key == member.key;
        // A null member or one of the others: the recipe's own decoder has the rules.
        if (!known || member.value.type() == Type::NULL_VALUE) return std::nullopt;
    }
    const Members<kRecipeKeys.size()> m(e, kRecipeKeys);
    if (const dom::element* spots = m[8]) {
        if (spots->type() != Type::ARRAY || as<dom::array>(*spots).size() != 0) return std::nullopt;
    }
    LookRecipe r;
    r.look = rawValue(m.required(0), photoLookFromRaw);
    r.strength = number(m.required(1));
    r.exposure = number(m.required(2));
    if (m[3]) r.aspect = rawValue(*m[3], frameAspectFromRaw);
    if (m[4]) r.flash = rawValue(*m[4], flashModeFromRaw);
    if (m[5]) r.gel = rawValue(*m[5], flashGelFromRaw);
    if (m[6]) r.aperture = number(*m[6]);
    const int version = m[7] ? smallInteger(*m[7]) : 1;
    r.version = LookRecipe::isLegacyVersion(version) ? LookRecipe::currentVersion : version;
    return r;
}

LookRecipe readRecipe(const dom::element& e) {
    if (auto plain = readPlainRecipe(e)) return *std::move(plain);
    return LookRecipe::fromJson(strictForm(e));
}

enum PhotoKey : std::size_t {
    kId, kPath, kIsManaged, kFilename, kFileSize, kFormat, kImportedAt, kImportBatch, kCaptureDate,
    kPixelWidth, kPixelHeight, kInfo, kRecipe, kRating, kFlag, kKeywords, kEditedAt, kCullingScore,
    kHandoffModifiedAt, kImportAnalysis, kSyncSHA256, kSyncRecipeAt, kColorLabel, kSnapshots,
    kVirtualCopyOf, kCopyName, kSourceFingerprint, kPhotoKeyCount
};

// In the order the writer puts them.
constexpr std::array<std::string_view, kPhotoKeyCount> kPhotoKeys = {
    "id",           "path",          "isManaged",      "filename",      "fileSize",
    "format",       "importedAt",    "importBatch",    "captureDate",   "pixelWidth",
    "pixelHeight",  "info",          "recipe",         "rating",        "flag",
    "keywords",     "editedAt",      "cullingScore",   "handoffModifiedAt", "importAnalysis",
    "syncSHA256",   "syncRecipeAt",  "colorLabel",     "snapshots",     "virtualCopyOf",
    "copyName",     "sourceFingerprint",
};

// Every member of `p` is written, so a record that held another photo is overwritten whole.
void readPhoto(const dom::element& e, CatalogPhoto& p) {
    const Members<kPhotoKeyCount> m(e, kPhotoKeys);
    const auto str = [](const dom::element& v) { return std::string(text(v)); };
    p.id = uuid(m.required(kId));
    p.path.assign(text(m.required(kPath)));
    p.filename.assign(text(m.required(kFilename)));
    p.fileSize = integer(m.required(kFileSize));
    p.importedAt = date(m.required(kImportedAt));
    p.importBatch = uuid(m.required(kImportBatch));
    p.captureDate = optionalOf(m[kCaptureDate], date);
    p.isManaged = boolean(m.required(kIsManaged));
    p.format = rawValue(m.required(kFormat), captureFormatFromRaw);
    p.flag = m[kFlag] ? rawValue(*m[kFlag], photoFlagFromRaw) : PhotoFlag::none;
    p.colorLabel = m[kColorLabel] ? rawValue(*m[kColorLabel], colorLabelFromRaw) : ColorLabel::none;
    p.pixelWidth = m[kPixelWidth] ? smallInteger(*m[kPixelWidth]) : 0;
    p.pixelHeight = m[kPixelHeight] ? smallInteger(*m[kPixelHeight]) : 0;
    p.rating = m[kRating] ? smallInteger(*m[kRating]) : 0;
    p.info = m[kInfo] ? readInfo(*m[kInfo]) : PhotoInfo{};
    p.recipe = readRecipe(m.required(kRecipe));
    p.keywords.clear();
    if (const dom::element* list = m[kKeywords]) {
        if (list->type() != Type::ARRAY) handOver();
        const dom::array items = as<dom::array>(*list);
        p.keywords.reserve(items.size());
        for (const dom::element item : items) p.keywords.emplace_back(text(item));
    }
    p.editedAt = optionalOf(m[kEditedAt], date);
    p.snapshots.clear();
    if (const dom::element* list = m[kSnapshots]) {
        if (list->type() != Type::ARRAY) handOver();
        const dom::array items = as<dom::array>(*list);
        p.snapshots.reserve(items.size());
        for (const dom::element item : items) p.snapshots.push_back(PhotoSnapshot::fromJson(strictForm(item)));
    }
    p.handoffModifiedAt = optionalOf(m[kHandoffModifiedAt], number);
    p.syncRecipeAt = optionalOf(m[kSyncRecipeAt], number);
    p.cullingScore = std::nullopt;
    if (const dom::element* v = m[kCullingScore]) p.cullingScore = PhotoCullingScore::fromJson(strictForm(*v));
    p.importAnalysis = std::nullopt;
    if (const dom::element* v = m[kImportAnalysis]) p.importAnalysis = SmartImportResult::fromJson(strictForm(*v));
    p.syncSHA256 = optionalOf(m[kSyncSHA256], str);
    p.virtualCopyOf = optionalOf(m[kVirtualCopyOf], uuid);
    p.copyName = optionalOf(m[kCopyName], str);
    p.sourceFingerprint = optionalOf(m[kSourceFingerprint], str);
}

// A record to read into: the id is left zero, as every reading sets it (a default record
// would draw a random one).
CatalogPhoto blankPhoto() { return CatalogPhoto{.id = Uuid{}}; }

}  // namespace

struct PhotoPayloadReader::Parser {
    dom::parser parser;
    bool ready = false;
};

PhotoPayloadReader::PhotoPayloadReader() : parser_(std::make_unique<Parser>()) {
    // No deeper than the strict parse allows (it is the stricter of the two at that limit), so
    // nothing the strict reader refuses for depth is read here.
    parser_->ready = parser_->parser.allocate(std::size_t{64} << 10, kJsonMaxNesting) == simdjson::SUCCESS;
}

PhotoPayloadReader::~PhotoPayloadReader() = default;

bool PhotoPayloadReader::readFastInto(std::string_view payload, CatalogPhoto& photo) {
    if (!parser_->ready) return false;
    dom::element root;
    if (parser_->parser.parse(payload.data(), payload.size()).get(root) != simdjson::SUCCESS) return false;
    try {
        readPhoto(root, photo);
        return true;
    } catch (const HandOver&) {
        return false;
    } catch (const JsonDecodingError&) {
        return false;
    }
}

std::optional<CatalogPhoto> PhotoPayloadReader::readFast(std::string_view payload) {
    std::optional<CatalogPhoto> photo(blankPhoto());
    if (!readFastInto(payload, *photo)) return std::nullopt;
    return photo;
}

void PhotoPayloadReader::readInto(std::string_view payload, CatalogPhoto& photo) {
    decodingRecord("CatalogPhoto", [&] {
        if (!readFastInto(payload, photo)) photo = CatalogPhoto::fromJson(parse(payload));
    });
}

CatalogPhoto PhotoPayloadReader::read(std::string_view payload) {
    CatalogPhoto photo = blankPhoto();
    readInto(payload, photo);
    return photo;
}

}  // namespace quorvel::catalog::detail
