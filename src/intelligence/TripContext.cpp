/*
 * Converts a trip to and from JSON; both directions share four keys and one date form, so a change
 * to either must be made on both sides.
 */
#include "intelligence/TripContext.hpp"

#include <nlohmann/json.hpp>

#include "platform/json/JsonDecoding.hpp"

namespace quorvel {

nlohmann::ordered_json TripContext::toJson() const {
    // An ordered_json keeps insertion order, so keys are written in the order assigned below.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["id"] = id.text();
    j["name"] = name;
    j["description"] = description;
    j["createdAt"] = encodeDate<nlohmann::ordered_json>(createdAt, JsonDateForm::secondsSince2001);
    return j;
}

TripContext TripContext::fromJson(const nlohmann::json& j) {
    return decodingRecord("TripContext", [&] {
        requireObject(j);
        TripContext trip;
        trip.id = requiredUuid(j, "id");
        trip.name = requiredString(j, "name");
        trip.description = requiredString(j, "description");
        trip.createdAt = requiredDate(j, "createdAt", JsonDateForm::secondsSince2001);
        return trip;
    });
}

}  // namespace quorvel
