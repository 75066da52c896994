#pragma once
// A manual collection: an ordered list of member photos.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct PhotoCollection {
    Uuid id = Uuid::random();
    std::string name;
    std::vector<Uuid> photoIDs;  // in the order shown
    Date createdAt = Date::now();
    std::optional<std::string> tripDescription;

    bool operator==(const PhotoCollection&) const = default;

    nlohmann::ordered_json toJson() const;
    static PhotoCollection fromJson(const nlohmann::json& json);
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::PhotoCollection> {
    std::size_t operator()(const quorvel::PhotoCollection& c) const noexcept;
};
