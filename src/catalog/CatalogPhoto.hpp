#pragma once
// One photo of the library. Stored as JSON (one database row per photo); most fields may
// be missing when a record is read, but a present damaged value fails the whole record.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ColorLabel.hpp"
#include "platform/base/OutOfLine.hpp"
#include "platform/base/PackedOptional.hpp"
#include "catalog/PhotoCullingScore.hpp"
#include "catalog/PhotoFlag.hpp"
#include "catalog/PhotoInfo.hpp"
#include "catalog/PhotoSnapshot.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "model/CaptureFormat.hpp"
#include "model/LookRecipe.hpp"
#include "model/SmartImportResult.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct CatalogPhoto {
    // Members are grouped by size, so the record carries no padding; the written JSON keeps
    // its own fixed order.
    Uuid id = Uuid::random();
    std::string path;        // the original file; virtual copies share their source's path
    std::string filename;    // as imported
    std::int64_t fileSize = 0;
    Date importedAt;
    Uuid importBatch;
    PackedOptional<Date> captureDate;
    bool isManaged = false;  // copied into the library's originals folder
    CaptureFormat format = CaptureFormat::processed;
    PhotoFlag flag = PhotoFlag::none;
    ColorLabel colorLabel = ColorLabel::none;
    int pixelWidth = 0;   // upright picture; 0 when not recorded
    int pixelHeight = 0;
    int rating = 0;  // 0 unrated, 1...5 stars; any integer is kept as read
    PhotoInfo info;
    LookRecipe recipe = uneditedLookRecipe();
    std::vector<std::string> keywords;  // in the order added
    PackedOptional<Date> editedAt;
    std::vector<PhotoSnapshot> snapshots;     // oldest first
    PackedOptional<double> handoffModifiedAt;  // ms since 1970, cloud-drive handoff photos
    PackedOptional<double> syncRecipeAt;       // ms since 1970 of the last recipe from the phone
    // Members most photos lack are kept out of line (one pointer each in every record).
    OutOfLine<PhotoCullingScore> cullingScore;
    OutOfLine<SmartImportResult> importAnalysis;
    OutOfLine<std::string> syncSHA256;        // hex digest of an original received from the phone
    OutOfLine<Uuid> virtualCopyOf;            // the root photo of a virtual copy
    OutOfLine<std::string> copyName;
    OutOfLine<std::string> sourceFingerprint;

    // Field by field in declaration order, stopping at the first difference.
    bool operator==(const CatalogPhoto&) const = default;

    bool isEdited() const { return isEditedRecipe(recipe); }
    // The file name in lower case, "#", and the file size in decimal.
    std::string duplicateKey() const;

    // The 17 always-written keys plus each optional field that holds a value.
    // Throws JsonEncodingError for a non-finite number anywhere inside.
    nlohmann::ordered_json toJson() const;
    // Throws JsonDecodingError; no partial photo is ever produced.
    static CatalogPhoto fromJson(const nlohmann::json& json);

    // Compact JSON text, and its strict reading (a syntax error is a decoding error).
    std::string encoded() const;
    static CatalogPhoto decode(std::string_view text);
};

// The duplicate key of a file name and size, as import compares it.
std::string duplicateKey(std::string_view filename, std::int64_t fileSize);
// The same key appended to `out` (a load builds one per photo into one reused buffer).
void appendDuplicateKey(std::string& out, std::string_view filename, std::int64_t fileSize);

}  // namespace quorvel
