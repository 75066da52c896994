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
#include "link/MacSyncItem.hpp"
#include "link/MacSyncPhoto.hpp"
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

struct MacSyncMessage {
    // Stored by case name.
    enum class Kind { hello, welcome, have, haveReply, put, stored, recipe, ok, verify, verified, failure, bye };

    // The protocol version both ends speak.
    static constexpr std::int64_t currentVersion = 1;

    Kind kind = Kind::ok;
    std::optional<std::int64_t> version;
    std::optional<std::string> deviceName;
    std::optional<std::string> deviceID;
    std::optional<std::vector<MacSyncItem>> items;
    std::optional<std::vector<Uuid>> ids;
    std::optional<MacSyncPhoto> photo;
    std::optional<Uuid> id;
    std::optional<std::string> sha256;
    std::optional<RAWHandoffRecipe> edit;
    std::optional<std::string> message;

    bool operator==(const MacSyncMessage&) const = default;

    // The messages each end sends, with the fields their kind carries.
    static MacSyncMessage hello(std::string deviceName, std::int64_t version = currentVersion);
    static MacSyncMessage welcome(std::string deviceName, std::string deviceID);
    static MacSyncMessage have(std::vector<MacSyncItem> items);
    static MacSyncMessage haveReply(std::vector<Uuid> ids);
    static MacSyncMessage put(MacSyncPhoto photo);
    static MacSyncMessage stored(Uuid id, std::string sha256);
    static MacSyncMessage recipe(Uuid id, RAWHandoffRecipe edit);
    static MacSyncMessage ok();
    static MacSyncMessage verify(std::vector<MacSyncItem> items);
    static MacSyncMessage verified(std::vector<Uuid> ids);
    static MacSyncMessage failure(std::string message, std::optional<Uuid> id = std::nullopt);
    static MacSyncMessage bye();

    // Compact JSON (UTF-8). Throws JsonEncodingError for a non-finite number or text that is
    // not valid UTF-8.
    std::string encoded() const;
    // Reads one message from the JSON text of a frame. Anything that is not a message (text
    // that is not JSON or not UTF-8, nesting deeper than any message has, a missing or
    // unknown "kind", a required field missing, a value of the wrong type) throws
    // MacSyncError::protocolViolation(); no other exception leaves.
    static MacSyncMessage decode(std::string_view text);
    static MacSyncMessage decode(std::span<const std::uint8_t> bytes);
};

namespace detail {
inline constexpr auto kMacSyncMessageKindRaw = rawValueTable<MacSyncMessage::Kind>({
    {MacSyncMessage::Kind::hello, "hello"},
    {MacSyncMessage::Kind::welcome, "welcome"},
    {MacSyncMessage::Kind::have, "have"},
    {MacSyncMessage::Kind::haveReply, "haveReply"},
    {MacSyncMessage::Kind::put, "put"},
    {MacSyncMessage::Kind::stored, "stored"},
    {MacSyncMessage::Kind::recipe, "recipe"},
    {MacSyncMessage::Kind::ok, "ok"},
    {MacSyncMessage::Kind::verify, "verify"},
    {MacSyncMessage::Kind::verified, "verified"},
    {MacSyncMessage::Kind::failure, "failure"},
    {MacSyncMessage::Kind::bye, "bye"},
});
}  // namespace detail

constexpr std::string_view rawValue(MacSyncMessage::Kind v) { return detail::kMacSyncMessageKindRaw.rawValue(v); }

constexpr std::optional<MacSyncMessage::Kind> macSyncMessageKindFromRaw(std::string_view raw) {
    return detail::kMacSyncMessageKindRaw.fromRaw(raw);
}

constexpr std::span<const MacSyncMessage::Kind> allMacSyncMessageKinds() {
    return detail::kMacSyncMessageKindRaw.cases();
}

}  // namespace quorvel
