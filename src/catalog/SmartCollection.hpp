#pragma once
// A saved live filter shown in the sidebar.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>

#include "catalog/LibraryFilter.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct SmartCollection {
    Uuid id = Uuid::random();
    std::string name;
    std::string symbol = "sparkle.magnifyingglass";  // name of the symbol image shown beside it
    LibraryFilter filter;

    bool operator==(const SmartCollection&) const = default;

    nlohmann::ordered_json toJson() const;
    static SmartCollection fromJson(const nlohmann::json& json);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::SmartCollection> {
    std::size_t operator()(const quorvel::SmartCollection& c) const noexcept;
};
