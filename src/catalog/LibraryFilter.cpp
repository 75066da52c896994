/*
 * Turns the filter settings into a JSON object and back, and hashes them for use as a key. Writing
 * and reading must spell the key strings alike: a key changed on one side alone would be taken as
 * missing, and the setting would fall back to its default without an error. The hash covers the
 * same seven fields as the defaulted comparison, so equal filters hash alike.
 */
#include "catalog/LibraryFilter.hpp"

#include "catalog/detail/CatalogJsonFields.hpp"
#include "model/HashCombine.hpp"

namespace quorvel {

using namespace catalog::detail;

Json LibraryFilter::toJson() const {
    return encodingRecord("LibraryFilter", [&] {
        Json j = Json::object();
        j["text"] = text;
        j["minimumRating"] = minimumRating;
        // An unset flag or label leaves its key out rather than writing a null, and reading then
        // leaves the optional empty.
        if (flag) j["flag"] = std::string(rawValue(*flag));
        if (colorLabel) j["colorLabel"] = std::string(rawValue(*colorLabel));
        j["rawOnly"] = rawOnly;
        j["unratedOnly"] = unratedOnly;
        j["uneditedOnly"] = uneditedOnly;
        return j;
    });
}

LibraryFilter LibraryFilter::fromJson(const json& j) {
    return decodingRecord("LibraryFilter", [&] {
        requireObject(j);
        LibraryFilter f;
        if (const json* v = find(j, "text")) f.text = asString(*v, "text");
        if (const json* v = find(j, "minimumRating")) f.minimumRating = asInt(*v, "minimumRating");
        if (const json* v = find(j, "flag")) f.flag = asEnum(*v, "flag", photoFlagFromRaw);
        if (const json* v = find(j, "colorLabel")) f.colorLabel = asEnum(*v, "colorLabel", colorLabelFromRaw);
        if (const json* v = find(j, "rawOnly")) f.rawOnly = asBool(*v, "rawOnly");
        if (const json* v = find(j, "unratedOnly")) f.unratedOnly = asBool(*v, "unratedOnly");
        if (const json* v = find(j, "uneditedOnly")) f.uneditedOnly = asBool(*v, "uneditedOnly");
        return f;
    });
}

}  // namespace quorvel

std::size_t std::hash<quorvel::LibraryFilter>::operator()(const quorvel::LibraryFilter& f) const noexcept {
    using namespace quorvel;
    std::size_t h = std::hash<std::string>{}(f.text);
    hashCombine(h, std::hash<int>{}(f.minimumRating));
    hashCombineOptional(h, f.flag);
    hashCombineOptional(h, f.colorLabel);
    // Gives each switch its own bit, so no two combinations share a number: rawOnly with
    // uneditedOnly is 1 | 4 = 5.
    hashCombine(h, (f.rawOnly ? 1u : 0u) | (f.unratedOnly ? 2u : 0u) | (f.uneditedOnly ? 4u : 0u));
    return h;
}
