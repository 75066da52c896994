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
    void writeJson(nlohmann::ordered_json& out) const;
    // The same as a whole document (where the JSON library's full header is included).
    template <class J = nlohmann::ordered_json>
    J toJson() const {
        J j;
        writeJson(j);
        return j;
    }
    // All four keys are required. Throws JsonDecodingError.
    static SmartImportResult fromJson(const nlohmann::json& j);
};

}  // namespace quorvel
