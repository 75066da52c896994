/*
 * Derives display texts and a scene brightness from capture fields that may be absent, converts
 * the record to and from JSON, and hashes it. In the texts, a missing or unusable value drops its
 * part or the whole text instead of raising an error. The JSON and hash code name the fields by
 * hand, so a new field has to be added to toJson, fromJson and the hash, while the defaulted
 * comparison picks it up by itself.
 */
#include "catalog/PhotoInfo.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "catalog/detail/CatalogJsonFields.hpp"
#include "platform/text/NumberText.hpp"
#include "platform/text/UnicodeText.hpp"
#include "model/HashCombine.hpp"

namespace quorvel {

using namespace catalog::detail;

namespace {

// Nearest integer (halves away from zero) when it fits in 64 bits.
std::optional<std::int64_t> nearestInteger(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double r = std::round(v);
    // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because the
    // largest 64-bit integer is 2^63 - 1, and casting a value out of range is undefined.
    if (r < -9223372036854775808.0 || r >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

std::string fixed(double v, int digits) {
    char buf[64];
    // to_chars writes a dot as the decimal point whatever the locale, and adds no terminating
    // zero, so the string ends at res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    return std::string(buf, res.ptr);
}

}  // namespace

std::optional<std::string> PhotoInfo::camera() const {
    if (!model) return make;
    if (!make) return model;
    const std::string lowerMake = lowercased(*make);
    std::string firstWord;
    std::size_t start = 0;
    while (start < lowerMake.size()) {
        const std::size_t end = lowerMake.find(' ', start);
        const std::size_t stop = end == std::string::npos ? lowerMake.size() : end;
        // An empty stretch means a leading or repeated space; the search goes on to the first real
        // word.
        if (stop > start) {
            firstWord = lowerMake.substr(start, stop - start);
            break;
        }
        start = stop + 1;
    }
    // "NIKON CORPORATION" gives "nikon", which "NIKON Z 6" starts with, so the model stands alone.
    // A maker of only spaces leaves firstWord empty, which any model starts with, so the blank
    // maker is dropped.
    if (lowercased(*model).starts_with(firstWord)) return model;
    return *make + " " + *model;
}

std::optional<std::string> PhotoInfo::shutterText() const {
    // Written as !(x > 0) so that NaN is rejected too.
    if (!exposureTime || !(*exposureTime > 0) || !std::isfinite(*exposureTime)) return std::nullopt;
    const double t = *exposureTime;
    if (t >= 0.5) return formatLocalized(t, 1) + "s";
    // 0.004 s gives "1/250" and 0.3 s gives "1/3". For an extremely small time the quotient
    // overflows to infinity and there is no text.
    const auto denominator = nearestInteger(1.0 / t);
    if (!denominator) return std::nullopt;
    return "1/" + std::to_string(*denominator);
}

std::string PhotoInfo::exposureSummary() const {
    std::vector<std::string> parts;
    if (focalLength)
        if (auto mm = nearestInteger(*focalLength)) parts.push_back(std::to_string(*mm) + "mm");
    if (fNumber && std::isfinite(*fNumber)) parts.push_back("f/" + formatLocalized(*fNumber, 1));
    if (auto shutter = shutterText()) parts.push_back(*shutter);
    if (iso) parts.push_back("ISO " + std::to_string(*iso));
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += "  ";
        out += parts[i];
    }
    return out;
}

std::optional<std::string> PhotoInfo::focalLengthText() const {
    if (focalLength && std::isfinite(*focalLength) && *focalLength > 0) {
        if (auto mm = nearestInteger(*focalLength)) {
            std::string out = std::to_string(*mm) + "mm";
            if (focalLength35 && *focalLength35 >= 1) out += " (" + std::to_string(*focalLength35) + "mm eq.)";
            return out;
        }
    }
    // Reached when the real focal length is absent, not positive or not finite. A 35 mm value
    // below 1 counts as absent here and above.
    if (focalLength35 && *focalLength35 >= 1) return std::to_string(*focalLength35) + "mm eq.";
    return std::nullopt;
}

std::optional<std::string> PhotoInfo::locationText() const {
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude)) return std::nullopt;
    // The sign becomes the hemisphere letter, so -33.8568 reads "33.8568° S"; zero counts as N or
    // E.
    return fixed(std::fabs(*latitude), 4) + "\u00B0 " + (*latitude < 0 ? "S" : "N") + ", " +
           fixed(std::fabs(*longitude), 4) + "\u00B0 " + (*longitude < 0 ? "W" : "E");
}

std::optional<double> PhotoInfo::sceneEV100() const {
    if (!exposureTime || !(*exposureTime > 0) || !iso || *iso <= 0) return std::nullopt;
    const double n = fNumber.value_or(2.8);
    // At f/2, 0.25 s and ISO 200, log2(4 / 0.25) = 4 less log2(2) = 1 gives 3. The guard above
    // keeps zero and negative speeds out of the logarithm.
    return std::log2(n * n / *exposureTime) - std::log2(static_cast<double>(*iso) / 100.0);
}

Json PhotoInfo::toJson() const {
    return encodingRecord("PhotoInfo", [&] {
        // Distinct keys appended in order, without the ordered map's search per insert.
        Json j = Json::object();
        auto& members = j.get_ref<Json::object_t&>();
        members.reserve(10);
        const auto put = [&members](const char* key, auto&& value) {
            // Appends without looking for an existing key, so a name put twice would appear twice
            // in the output.
            members.emplace_back(key, std::forward<decltype(value)>(value));
        };
        if (make) put("make", *make);
        if (model) put("model", *model);
        if (lens) put("lens", *lens);
        if (iso) put("iso", *iso);
        // JSON has no form for NaN or infinity, so every double passes through finite with its
        // key.
        if (exposureTime) put("exposureTime", finite(*exposureTime, "exposureTime"));
        if (fNumber) put("fNumber", finite(*fNumber, "fNumber"));
        if (focalLength) put("focalLength", finite(*focalLength, "focalLength"));
        if (focalLength35) put("focalLength35", *focalLength35);
        if (latitude) put("latitude", finite(*latitude, "latitude"));
        if (longitude) put("longitude", finite(*longitude, "longitude"));
        return j;
    });
}

PhotoInfo PhotoInfo::fromJson(const json& j) {
    return decodingRecord("PhotoInfo", [&] {
        requireObject(j);
        return PhotoInfo{
            .make = optional(j, "make", asString),
            .model = optional(j, "model", asString),
            .lens = optional(j, "lens", asString),
            .iso = optional(j, "iso", asInt),
            .exposureTime = optional(j, "exposureTime", asDouble),
            .fNumber = optional(j, "fNumber", asDouble),
            .focalLength = optional(j, "focalLength", asDouble),
            .focalLength35 = optional(j, "focalLength35", asInt),
            .latitude = optional(j, "latitude", asDouble),
            .longitude = optional(j, "longitude", asDouble),
        };
    });
}

}  // namespace quorvel

std::size_t std::hash<quorvel::PhotoInfo>::operator()(const quorvel::PhotoInfo& i) const noexcept {
    using namespace quorvel;
    std::size_t h = 0;
    for (const InternedText* t : {&i.make, &i.model, &i.lens}) {
        // Mixing in presence before the value keeps fields apart: a lone make feeds 1, text, 0, 0,
        // while the same text as a lone model feeds 0, 1, text, 0.
        hashCombine(h, t->has_value() ? 1u : 0u);
        if (*t) hashCombine(h, std::hash<InternedText>{}(*t));
    }
    hashCombineOptional(h, i.iso);
    for (const auto* d : {&i.exposureTime, &i.fNumber, &i.focalLength}) {
        hashCombine(h, d->has_value());
        if (*d) hashCombineDouble(h, **d);
    }
    hashCombineOptional(h, i.focalLength35);
    for (const auto* d : {&i.latitude, &i.longitude}) {
        hashCombine(h, d->has_value());
        if (*d) hashCombineDouble(h, **d);
    }
    return h;
}
