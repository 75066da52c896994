#pragma once
// Film card links: one look (film, strength, exposure, adjustments without denoise and
// masks, a name) carried in a single shareable address, as short-key JSON, raw DEFLATE
// and base64url behind the version character "1" in the query parameter `film`.
// Reading never throws: anything wrong gives nothing, and the reader's work is bounded.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace quorvel {

struct LookAdjustments;
struct UserPreset;

namespace FilmLink {

// Reader bounds: payload characters, compressed bytes, and the inflate buffer (the JSON
// text is at most one byte shorter than it).
inline constexpr std::size_t kMaxPayloadCharacters = 4096;
inline constexpr std::size_t kMaxCompressedBytes = 4096;
inline constexpr std::size_t kInflateBufferBytes = 16384;
// The length limit of "Copy Film Card Link".
inline constexpr std::size_t kCopyLinkMaxLength = 400;

// The maker's web host (a build setting) and the film page on it, "https://<host>/quorvel/".
std::string_view host();
std::string landingAddress();

// The fourteen slider keys of the "a" object, shared by writer and reader; taken from the
// link-key column of the adjustments' field table (model/LookAdjustmentsFields.hpp).
struct ScalarKey {
    std::string_view key;
    std::string_view field;  // the long key of the adjustments' JSON form
    double LookAdjustments::*member;
};
std::span<const ScalarKey> scalarKeys();

// The link for `preset`: the full form when it fits `maxLength` characters, else the
// reduced form (name, look, strength, exposure) whatever its length.
std::string url(const UserPreset& preset, std::size_t maxLength);
// The link carrying `payload` (a JSON object); nothing when it cannot be serialised or
// compressed.
std::optional<std::string> url(const nlohmann::json& payload);
// The top-level object: full with "a", reduced without.
nlohmann::json dictionary(const UserPreset& preset, bool full);

// The `film` parameter of an accepted link: https/http on the maker's host (or "www."
// before it) under "/quorvel", or "quorvel://film". Nothing for anything else.
std::optional<std::string> payload(std::string_view url);
// A new preset (fresh id, created now) from a received link, or nothing.
std::optional<UserPreset> preset(std::string_view url);
// The adjustments of an "a" object (short keys), limited by the adjustments' own decoder;
// never with denoise settings or masks.
std::optional<LookAdjustments> adjustments(const nlohmann::json& a);

// Writer and reader name cleaning: control and format characters removed, trimmed, at
// most 40 characters, trimmed again. Empty means no name.
std::string cleanedName(std::string_view name);

}  // namespace FilmLink
}  // namespace quorvel
