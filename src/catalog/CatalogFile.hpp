#pragma once
// The whole catalog as one value: the content of the older JSON catalog file, the result
// of reading the catalog database and the unit of a full rewrite.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/CatalogPhoto.hpp"
#include "catalog/PhotoCollection.hpp"
#include "catalog/SmartCollection.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct CatalogFile {
    // The only version written and the only one a library opens with.
    static constexpr int kCurrentVersion = 1;

    int version = kCurrentVersion;  // decoding keeps any integer
    std::vector<CatalogPhoto> photos;               // library order
    std::vector<PhotoCollection> collections;       // display order
    std::vector<SmartCollection> smartCollections;  // display order
    std::optional<Uuid> lastImport;                 // importBatch of the most recent import

    bool operator==(const CatalogFile&) const = default;

    nlohmann::ordered_json toJson() const;
    static CatalogFile fromJson(const nlohmann::json& json);  // only `version` is required

    std::string encoded() const;
    static CatalogFile decode(std::string_view text);
};

}  // namespace quorvel
