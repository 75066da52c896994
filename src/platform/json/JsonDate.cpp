/*
 * Writes dates into JSON values and reads them back, in whichever of the four forms the caller
 * names. The text form is written through encodeISO8601, which refuses a date that has no such
 * text; reading starts with decodeString or decodeDouble, so a wrong JSON type is reported from
 * there under the caller's key.
 */
#include "platform/json/JsonDate.hpp"

#include "platform/json/JsonDecoding.hpp"

#include <nlohmann/json.hpp>

namespace quorvel {

std::string encodeISO8601(Date date, std::string_view path) {
    if (!date.hasISO8601Form())
        throw JsonEncodingError(JsonEncodingError::Kind::dateOutOfRange, std::string(path),
                                "a date outside the years 0001-9999 cannot be written at \"" + std::string(path) +
                                    "\"");
    return date.iso8601();
}

template <class J>
J encodeDate(Date date, JsonDateForm form) {
    switch (form) {
        // No path is passed on, so a refusal from here names an empty one.
        case JsonDateForm::iso8601: return encodeISO8601(date);
        case JsonDateForm::secondsSince1970: return date.secondsSince1970();
        case JsonDateForm::secondsSince2001: return date.secondsSinceReferenceDate;
        case JsonDateForm::millisecondsSince1970: return date.millisecondsSince1970();
    }
    // Reached only when form holds none of the enumerators; the result is then JSON null.
    return nullptr;
}

template <class J>
Date decodeDate(const J& value, JsonDateForm form, std::string_view key) {
    if (form == JsonDateForm::iso8601) {
        const std::string text = decodeString(value, key);
        // A string that does not parse is an invalid value, whereas a non-string has already
        // failed as a wrong type.
        if (auto date = Date::fromISO8601(text)) return *date;
        throw JsonDecodingError::invalidValue(key, "not an ISO-8601 date: \"" + text + "\"");
    }
    const double number = decodeDouble(value, key);
    switch (form) {
        case JsonDateForm::secondsSince1970: return Date::fromSecondsSince1970(number);
        case JsonDateForm::millisecondsSince1970: return Date::fromMillisecondsSince1970(number);
        // Only secondsSince2001 is left for this branch, since iso8601 has returned or thrown
        // above.
        default: return Date(number);
    }
}

// The template bodies live in this source file, so a further document type needs its own pair of
// instantiations here.
template nlohmann::json encodeDate<nlohmann::json>(Date, JsonDateForm);
template nlohmann::ordered_json encodeDate<nlohmann::ordered_json>(Date, JsonDateForm);
template Date decodeDate<nlohmann::json>(const nlohmann::json&, JsonDateForm, std::string_view);
template Date decodeDate<nlohmann::ordered_json>(const nlohmann::ordered_json&, JsonDateForm, std::string_view);

}  // namespace quorvel
