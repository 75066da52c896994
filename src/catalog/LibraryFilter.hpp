#pragma once
// The library's filter settings, saved by smart collections. The default value is the
// empty filter; every key of its JSON may be missing.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>

#include "catalog/ColorLabel.hpp"
#include "catalog/PhotoFlag.hpp"

namespace quorvel {

struct LibraryFilter {
    std::string text;
    int minimumRating = 0;
    std::optional<PhotoFlag> flag;          // nothing: any flag
    std::optional<ColorLabel> colorLabel;   // nothing: any label
    bool rawOnly = false;
    bool unratedOnly = false;
    bool uneditedOnly = false;

    bool operator==(const LibraryFilter&) const = default;

    nlohmann::ordered_json toJson() const;
    static LibraryFilter fromJson(const nlohmann::json& json);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::LibraryFilter> {
    std::size_t operator()(const quorvel::LibraryFilter& f) const noexcept;
};
