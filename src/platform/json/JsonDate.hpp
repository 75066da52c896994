#pragma once
// The forms in which records write dates. The internal Date converts at this edge.
#include "platform/base/Date.hpp"
#include "platform/json/JsonEncoding.hpp"

#include <string_view>

namespace quorvel {

enum class JsonDateForm {
    iso8601,                // "2025-06-01T09:30:00Z": UTC, whole seconds (fractions dropped on write)
    secondsSince1970,       // a number
    secondsSince2001,       // a number (the internal value itself, bit-exact)
    millisecondsSince1970,  // a number
};

// The date in the given form: a string for iso8601, else a number. J: json or ordered_json.
// Throws JsonEncodingError(dateOutOfRange) for iso8601 when the date has no such text (its
// year is outside 0001-9999), so nothing is written that the reader would refuse.
template <class J = Json> J encodeDate(Date date, JsonDateForm form);
// The ISO-8601 text of the date, with the same refusal; `path` names the value in the error.
std::string encodeISO8601(Date date, std::string_view path = {});
// Reads a date in the given form; throws JsonDecodingError naming `key` on a wrong type,
// a malformed text or a non-finite number.
template <class J> Date decodeDate(const J& value, JsonDateForm form, std::string_view key = {});

}  // namespace quorvel
