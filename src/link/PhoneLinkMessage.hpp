#pragma once
// One framed message of the phone link. Every field but `kind` is optional; which fields each
// kind carries:
//
//   kind        sent by   fields                                   reply
//   hello       phone     version, deviceName                      welcome, or failure
//   welcome     computer  version (1), deviceName, deviceID        -
//   have        phone     items                                    haveReply
//   haveReply   computer  ids (the offered items already held)     -
//   put         phone     photo; the original's bytes follow       stored or failure
//   stored      computer  id, sha256 (of the bytes received)       -
//   recipe      phone     id, edit                                 ok
//   ok          computer  -                                        -
//   verify      phone     items                                    verified
//   verified    computer  ids (items whose original still matches) -
//   failure     computer  message; answering a put, also id        -
//   bye         phone     - (ends the session)                     -
//
// JSON: keys are the field names; absent fields are left out, never written as null; dates are
// numbers of milliseconds since 1970 (doubles, so they round-trip exactly); UUIDs are written
// upper case and read in any case; integers must be JSON integers. On reading, unknown keys
// are ignored and null counts as absent. docs/link-protocol.md describes the format for the
// phone app's developers.
#include "link/PhoneLinkItem.hpp"
#include "link/PhoneLinkPhoto.hpp"
#include "model/RAWHandoffRecipe.hpp"
#include "platform/base/RawValueTable.hpp"
#include "platform/base/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct PhoneLinkMessage {
    // Stored by case name.
    enum class Kind { hello, welcome, have, haveReply, put, stored, recipe, ok, verify, verified, failure, bye };

    // The protocol version both ends speak.
    static constexpr std::int64_t currentVersion = 1;

    Kind kind = Kind::ok;
    std::optional<std::int64_t> version;
    std::optional<std::string> deviceName;
    std::optional<std::string> deviceID;
    std::optional<std::vector<PhoneLinkItem>> items;
    std::optional<std::vector<Uuid>> ids;
    std::optional<PhoneLinkPhoto> photo;
    std::optional<Uuid> id;
    std::optional<std::string> sha256;
    std::optional<RAWHandoffRecipe> edit;
    std::optional<std::string> message;

    bool operator==(const PhoneLinkMessage&) const = default;

    // The messages each end sends, with the fields their kind carries.
    static PhoneLinkMessage hello(std::string deviceName, std::int64_t version = currentVersion);
    static PhoneLinkMessage welcome(std::string deviceName, std::string deviceID);
    static PhoneLinkMessage have(std::vector<PhoneLinkItem> items);
    static PhoneLinkMessage haveReply(std::vector<Uuid> ids);
    static PhoneLinkMessage put(PhoneLinkPhoto photo);
    static PhoneLinkMessage stored(Uuid id, std::string sha256);
    static PhoneLinkMessage recipe(Uuid id, RAWHandoffRecipe edit);
    static PhoneLinkMessage ok();
    static PhoneLinkMessage verify(std::vector<PhoneLinkItem> items);
    static PhoneLinkMessage verified(std::vector<Uuid> ids);
    static PhoneLinkMessage failure(std::string message, std::optional<Uuid> id = std::nullopt);
    static PhoneLinkMessage bye();

    // Compact JSON (UTF-8). Throws JsonEncodingError for a non-finite number or text that is
    // not valid UTF-8.
    std::string encoded() const;
    // Reads one message from the JSON text of a frame. Anything that is not a message (text
    // that is not JSON or not UTF-8, nesting deeper than any message has, a missing or
    // unknown "kind", a required field missing, a value of the wrong type) throws
    // PhoneLinkError::protocolViolation(); no other exception leaves.
    static PhoneLinkMessage decode(std::string_view text);
    static PhoneLinkMessage decode(std::span<const std::uint8_t> bytes);
};

namespace detail {
inline constexpr auto kPhoneLinkMessageKindRaw = rawValueTable<PhoneLinkMessage::Kind>({
    {PhoneLinkMessage::Kind::hello, "hello"},
    {PhoneLinkMessage::Kind::welcome, "welcome"},
    {PhoneLinkMessage::Kind::have, "have"},
    {PhoneLinkMessage::Kind::haveReply, "haveReply"},
    {PhoneLinkMessage::Kind::put, "put"},
    {PhoneLinkMessage::Kind::stored, "stored"},
    {PhoneLinkMessage::Kind::recipe, "recipe"},
    {PhoneLinkMessage::Kind::ok, "ok"},
    {PhoneLinkMessage::Kind::verify, "verify"},
    {PhoneLinkMessage::Kind::verified, "verified"},
    {PhoneLinkMessage::Kind::failure, "failure"},
    {PhoneLinkMessage::Kind::bye, "bye"},
});
}  // namespace detail

constexpr std::string_view rawValue(PhoneLinkMessage::Kind v) { return detail::kPhoneLinkMessageKindRaw.rawValue(v); }

constexpr std::optional<PhoneLinkMessage::Kind> phoneLinkMessageKindFromRaw(std::string_view raw) {
    return detail::kPhoneLinkMessageKindRaw.fromRaw(raw);
}

constexpr std::span<const PhoneLinkMessage::Kind> allPhoneLinkMessageKinds() {
    return detail::kPhoneLinkMessageKindRaw.cases();
}

}  // namespace quorvel
