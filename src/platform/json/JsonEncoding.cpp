/*
 * Turns a JSON document into text in two passes: a recursive walk rejects the first non-finite
 * number with its JSON pointer, then the document, or a key-sorted copy of it, is dumped. Both
 * failures leave as JsonEncodingError, which starts with a bare message and gains its record
 * prefix when an enclosing encoder names it. The finiteness walk must come first, because dumping
 * would not report such numbers.
 */
#include "platform/json/JsonEncoding.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel {

JsonEncodingError::JsonEncodingError(Kind kind, std::string path, const std::string& message, std::string_view record)
    : std::runtime_error(message), kind_(kind), path_(std::move(path)) {
    // An empty record leaves the error unnamed, so an outer encodingRecord can still fill it in.
    nameRecord(record);
}

const char* JsonEncodingError::what() const noexcept {
    return record_.empty() ? std::runtime_error::what() : text_.c_str();
}

void JsonEncodingError::nameRecord(std::string_view record) {
    if (!record_.empty() || record.empty()) return;
    record_ = std::string(record);
    // The qualified call reads the original message; the virtual what() would return text_ here,
    // since record_ is already set.
    text_ = "Cannot encode " + record_ + ": " + std::runtime_error::what();
}

namespace {

// JSON pointer escaping of one reference token.
std::string pointerToken(const std::string& key) {
    std::string out;
    // One pass over the input keeps the escapes from being escaped again: "a/b~c" gives "a~1b~0c".
    for (char c : key) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// One path buffer is shared by the whole recursion, so each level must cut it back to its mark
// before the next sibling. In {"a":[1,NaN]} it grows to "/a/1" when the error copies it.
template <class J>
void checkFinite(const J& value, std::string& path) {
    if (value.is_number_float()) {
        if (!std::isfinite(value.template get<double>()))
            throw JsonEncodingError(JsonEncodingError::Kind::nonFiniteNumber, path,
                                    "non-finite number at \"" + path + "\"");
    } else if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            const size_t mark = path.size();
            path += '/';
            path += pointerToken(key);
            checkFinite(member, path);
            path.resize(mark);
        }
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) {
            const size_t mark = path.size();
            path += '/';
            path += std::to_string(i);
            checkFinite(value[i], path);
            path.resize(mark);
        }
    }
}

}  // namespace

template <class J>
void requireFinite(const J& document) {
    std::string path;
    checkFinite(document, path);
}

template <class J>
J sortedKeys(const J& document) {
    if (document.is_object()) {
        std::vector<const std::string*> keys;
        keys.reserve(document.size());
        // Pointers avoid copying the keys; they stay valid because document is not modified here.
        for (auto it = document.begin(); it != document.end(); ++it) keys.push_back(&it.key());
        std::sort(keys.begin(), keys.end(), [](auto* a, auto* b) { return *a < *b; });
        J out = J::object();
        // Inserting in sorted order is what orders an ordered_json, which keeps insertion order.
        for (const std::string* k : keys) out[*k] = sortedKeys(document.at(*k));
        return out;
    }
    if (document.is_array()) {
        J out = J::array();
        for (const auto& e : document) out.push_back(sortedKeys(e));
        return out;
    }
    return document;
}

template <class J>
std::string encodeJson(const J& document, JsonWriteOptions options) {
    requireFinite(document);
    // An indent of -1 makes dump write everything on one line.
    const int indent = options.pretty ? 2 : -1;
    try {
        if (options.sortedKeys) return sortedKeys(document).dump(indent);
        return document.dump(indent);
    } catch (const nlohmann::json::type_error& e) {
        // dump throws type_error for a string that is not UTF-8; the path stays empty, so the
        // offending member is not located.
        throw JsonEncodingError(JsonEncodingError::Kind::invalidText, "", e.what());
    }
}

// The template bodies are visible only here, so another J would need its own instantiations to
// link.
template void requireFinite<nlohmann::json>(const nlohmann::json&);
template void requireFinite<nlohmann::ordered_json>(const nlohmann::ordered_json&);
template std::string encodeJson<nlohmann::json>(const nlohmann::json&, JsonWriteOptions);
template std::string encodeJson<nlohmann::ordered_json>(const nlohmann::ordered_json&, JsonWriteOptions);
template nlohmann::json sortedKeys<nlohmann::json>(const nlohmann::json&);
template nlohmann::ordered_json sortedKeys<nlohmann::ordered_json>(const nlohmann::ordered_json&);

}  // namespace quorvel
