#pragma once
// The smart-import analysis of one photo.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "model/LookRecipe.hpp"

namespace quorvel {

struct SmartImportResult {
    LookRecipe recipe;
    std::string presetID;
    std::string summary;
    bool hasPeople = false;

    bool operator==(const SmartImportResult&) const = default;

    // Keys recipe, presetID, summary, hasPeople, always. Throws JsonEncodingError.
    nlohmann::ordered_json toJson() const;
    // All four keys are required. Throws JsonDecodingError.
    static SmartImportResult fromJson(const nlohmann::json& j);
};

}  // namespace quorvel
