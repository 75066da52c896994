#pragma once
// Records to and from JSON text for tests, without the JSON library's full header: a test
// that only needs a record's text compiles in a fraction of the time.
#include <string>
#include <string_view>
#include <utility>

#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonValues.hpp"

namespace quorvel::test {

// The record decoded from `text` by Record::fromJson(value, extra...); text that is not JSON
// throws JsonDecodingError(malformed), as parseJson does.
template <class Record, class... Extra>
Record fromJsonText(std::string_view text, Extra&&... extra) {
    std::optional<Record> record;
    if (!readJsonText(text, [&](const nlohmann::json& j) { record.emplace(Record::fromJson(j, extra...)); }))
        throw JsonDecodingError(JsonDecodingError::Kind::malformed, "", "the text is not JSON");
    return std::move(*record);
}

// The compact text of record.writeJson(document, extra...): the bytes encodeJson (and the
// library's own compact dump) gives for the same document.
template <class Record, class... Extra>
std::string toJsonText(const Record& record, Extra&&... extra) {
    return encodeJsonBuiltBy([&](Json& j) { record.writeJson(j, extra...); });
}

}  // namespace quorvel::test
