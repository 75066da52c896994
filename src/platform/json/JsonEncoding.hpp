#pragma once
// Writing JSON documents. Every document passes a finiteness check first: nlohmann would
// write NaN and infinities as null, and the next load of that file would then fail.
#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace quorvel {

using Json = nlohmann::ordered_json;

// A document that cannot be written: a non-finite number, a string that is not UTF-8, or a
// date outside the years 0001-9999 that ISO-8601 text can hold. The one error of every record
// encoder; record() names the innermost record being written ("" outside one), and what() is
// "Cannot encode <record>: <detail>" once a record is named.
class JsonEncodingError : public std::runtime_error {
public:
    enum class Kind { nonFiniteNumber, invalidText, dateOutOfRange };
    JsonEncodingError(Kind kind, std::string path, const std::string& message, std::string_view record = {});
    Kind kind() const noexcept { return kind_; }
    // JSON pointer of the offending value ("/adjustments/contrast"; "" for the root), within the
    // document that was checked or the record whose own field it is.
    const std::string& path() const noexcept { return path_; }
    const std::string& record() const noexcept { return record_; }
    const char* what() const noexcept override;
    // Names the record unless an inner record already did.
    void nameRecord(std::string_view record);

private:
    Kind kind_;
    std::string path_;
    std::string record_;
    std::string text_;  // what(), with the record
};

// Runs a record's encoder; a JsonEncodingError from inside that names no record yet is given
// `record`.
template <class Encode>
auto encodingRecord(std::string_view record, Encode&& encode) -> decltype(std::forward<Encode>(encode)()) {
    try {
        return std::forward<Encode>(encode)();
    } catch (JsonEncodingError& e) {
        e.nameRecord(record);
        throw;
    }
}

struct JsonWriteOptions {
    bool pretty = false;      // two-space indentation, one member per line
    bool sortedKeys = false;  // keys of every object in ascending byte order; else insertion order
    // "/" is never escaped (nlohmann has no escaping form), as link payloads need.
};

// J is nlohmann::ordered_json (Json, the writing form) or nlohmann::json.
// Throws JsonEncodingError when any number in the document is NaN or infinite.
template <class J> void requireFinite(const J& document);
// Serialises the document after the finiteness check; throws JsonEncodingError.
template <class J> std::string encodeJson(const J& document, JsonWriteOptions options = {});
// The document with the keys of every object sorted in ascending byte order.
template <class J> J sortedKeys(const J& document);

}  // namespace quorvel
