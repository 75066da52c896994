/*
 * Converts the handoff record between JSON text and a struct, and judges separately whether the
 * result may be used. Decoding parses the text and then checks keys and types; encoding serializes
 * the object that toJson builds. Decoding does not call validate, so a record that decodes without
 * error may still carry another version or a file name containing a path, and callers must run
 * validate before using it.
 */
#include "link/RAWHandoffInfo.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "link/PhoneLinkServer.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/json/JsonDecoding.hpp"

namespace quorvel {

namespace {
constexpr const char* kRecord = "RAWHandoffInfo";

// An absent key and a negative number both give nullopt, so a width of -1 is dropped here and
// toJson later leaves the key out.
std::optional<std::int64_t> size(const nlohmann::json& j, std::string_view key) {
    const auto value = optionalInt(j, key);
    if (value && *value < 0) return std::nullopt;
    return value;
}
}  // namespace

bool RAWHandoffInfo::validate() const {
    if (version != kVersion) return false;
    const std::string& name = originalFilename;
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL in the set; a view built from the literal alone would
    // end before it.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) return false;
    // "a.DNG" gives ".DNG" and is looked up as "dng"; ".dng" gives an empty extension, because a
    // leading dot belongs to the name.
    std::string extension = std::filesystem::path(name).extension().string();
    if (extension.size() < 2) return false;  // none, or a bare "."
    extension.erase(0, 1);
    if (!PhoneLinkServer::acceptedExtensions().contains(asciiLowercased(extension))) return false;
    return capturedDate().hasISO8601Form();
}

RAWHandoffInfo RAWHandoffInfo::fromJson(const nlohmann::json& j) {
    return decodingRecord(kRecord, [&] {
        requireObject(j);
        RAWHandoffInfo info;
        info.version = requiredInt(j, "version");
        info.capturedAt = requiredDouble(j, "capturedAt");
        info.originalFilename = requiredString(j, "originalFilename");
        info.format = requiredRawValue(j, "format", captureFormatFromRaw);
        info.pixelWidth = size(j, "pixelWidth");
        info.pixelHeight = size(j, "pixelHeight");
        info.isSample = requiredBool(j, "isSample");
        return info;
    });
}

RAWHandoffInfo RAWHandoffInfo::decode(std::string_view text) {
    // Parsing happens inside the wrapper too, so a syntax error takes the same path as a bad
    // field.
    return decodingRecord(kRecord, [&] { return fromJson(parseJson<nlohmann::json>(text)); });
}

nlohmann::ordered_json RAWHandoffInfo::toJson() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["version"] = version;
    j["capturedAt"] = capturedAt;
    j["originalFilename"] = originalFilename;
    j["format"] = std::string(rawValue(format));
    if (pixelWidth) j["pixelWidth"] = *pixelWidth;
    if (pixelHeight) j["pixelHeight"] = *pixelHeight;
    j["isSample"] = isSample;
    return j;
}

std::string RAWHandoffInfo::encoded() const {
    return encodingRecord(kRecord, [&] { return encodeJson(toJson()); });
}

}  // namespace quorvel
