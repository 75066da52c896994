#pragma once
// The trip a smart import works from: the album the import created or extended, as the
// import sheet hands it over. The analysis reads only the name and the notes.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct TripContext {
    Uuid id;                  // the album's identity
    std::string name;         // the album's name
    std::string description;  // the trip notes; empty when there are none
    Date createdAt;           // when the album was created

    bool operator==(const TripContext&) const = default;

    // Keys id (upper-case UUID text), name, description, createdAt (seconds since 2001).
    nlohmann::ordered_json toJson() const;
    // All four keys required. Throws JsonDecodingError.
    static TripContext fromJson(const nlohmann::json& j);
};

}  // namespace quorvel
