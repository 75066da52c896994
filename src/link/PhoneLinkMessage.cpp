/*
 * Converts link messages to JSON text and back. Factories fill in the fields that belong to a
 * kind, encoded() writes whatever is set, and decode() parses the text and rebuilds the message
 * field by field. Neither direction checks that the fields suit the kind, so a receiver must test
 * an optional before using it. The writing and reading helpers mirror each other: a key added or
 * renamed on one side needs the same change on the other.
 */
#include "link/PhoneLinkMessage.hpp"

#include "link/PhoneLinkError.hpp"
#include "platform/json/JsonDecoding.hpp"
#include "platform/json/JsonEncoding.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <new>
#include <utility>

namespace quorvel {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// --- Writing: fields in declaration order, absent ones left out ---

ordered_json itemJson(const PhoneLinkItem& item) {
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the text.
    ordered_json j = ordered_json::object();
    j["id"] = item.id.text();
    j["sha256"] = item.sha256;
    j["byteCount"] = item.byteCount;
    return j;
}

ordered_json photoJson(const PhoneLinkPhoto& photo) {
    ordered_json j = ordered_json::object();
    j["item"] = itemJson(photo.item);
    j["capturedAt"] = photo.capturedAt;
    j["format"] = std::string(rawValue(photo.format));
    j["fileExtension"] = photo.fileExtension;
    if (photo.pixelWidth) j["pixelWidth"] = *photo.pixelWidth;
    if (photo.pixelHeight) j["pixelHeight"] = *photo.pixelHeight;
    if (photo.lens) j["lens"] = *photo.lens;
    j["edit"] = photo.edit.toJson();
    return j;
}

ordered_json messageJson(const PhoneLinkMessage& m) {
    // What is set decides what is written: hello("Phone", 1) gives kind, version and deviceName,
    // in that order, and no other key.
    ordered_json j = ordered_json::object();
    j["kind"] = std::string(rawValue(m.kind));
    if (m.version) j["version"] = *m.version;
    if (m.deviceName) j["deviceName"] = *m.deviceName;
    if (m.deviceID) j["deviceID"] = *m.deviceID;
    // Tests whether the list is present, not whether it has elements: an empty list is written as
    // [] and arrives as an empty list, distinct from an absent one.
    if (m.items) {
        ordered_json list = ordered_json::array();
        for (const PhoneLinkItem& item : *m.items) list.push_back(itemJson(item));
        j["items"] = std::move(list);
    }
    if (m.ids) {
        ordered_json list = ordered_json::array();
        for (const Uuid& id : *m.ids) list.push_back(id.text());
        j["ids"] = std::move(list);
    }
    if (m.photo) j["photo"] = photoJson(*m.photo);
    if (m.id) j["id"] = m.id->text();
    if (m.sha256) j["sha256"] = *m.sha256;
    if (m.edit) j["edit"] = m.edit->toJson();
    if (m.message) j["message"] = *m.message;
    return j;
}

// --- Reading: strict types, null as absent, unknown keys ignored ---

PhoneLinkItem decodeItem(const json& j) {
    requireObject(j);
    // The braces fill the members by position, so these reads must follow the order in which
    // PhoneLinkItem declares its fields.
    return PhoneLinkItem{requiredUuid(j, "id"), requiredString(j, "sha256"), requiredInt(j, "byteCount")};
}

std::vector<PhoneLinkItem> decodeItems(const json& list) {
    std::vector<PhoneLinkItem> items;
    // The size counts elements already parsed, not a figure claimed by the peer, so the
    // reservation stays in proportion to the text received.
    items.reserve(list.size());
    for (const json& element : list) items.push_back(decodeItem(element));
    return items;
}

PhoneLinkPhoto decodePhoto(const json& j) {
    requireObject(j);
    PhoneLinkPhoto photo;
    photo.item = decodeItem(requiredMember(j, "item"));
    photo.capturedAt = requiredDouble(j, "capturedAt");
    photo.format = requiredRawValue(j, "format", captureFormatFromRaw);
    photo.fileExtension = requiredString(j, "fileExtension");
    photo.pixelWidth = optionalInt(j, "pixelWidth");
    photo.pixelHeight = optionalInt(j, "pixelHeight");
    photo.lens = optionalString(j, "lens");
    // A photo must bring its recipe, whereas the message's own "edit" below may be absent.
    photo.edit = RAWHandoffRecipe::fromJson(requiredObject(j, "edit"));
    return photo;
}

PhoneLinkMessage decodeMessage(const json& j) {
    requireObject(j);
    PhoneLinkMessage m;
    // The only key each message must have. A "put" without "photo" still decodes, with photo left
    // empty, so the code that handles a kind has to check for the fields it needs.
    m.kind = requiredRawValue(j, "kind", phoneLinkMessageKindFromRaw);
    m.version = optionalInt(j, "version");
    m.deviceName = optionalString(j, "deviceName");
    m.deviceID = optionalString(j, "deviceID");
    if (const json* items = optionalArray(j, "items")) m.items = decodeItems(*items);
    if (const json* ids = optionalArray(j, "ids")) {
        // Filled completely before it is moved into the message; an element that fails to decode
        // abandons the whole message, not just that entry.
        std::vector<Uuid> list;
        list.reserve(ids->size());
        for (const json& element : *ids) list.push_back(decodeUuid(element, "ids"));
        m.ids = std::move(list);
    }
    if (const json* photo = optionalObject(j, "photo")) m.photo = decodePhoto(*photo);
    m.id = optionalUuid(j, "id");
    m.sha256 = optionalString(j, "sha256");
    if (const json* edit = optionalObject(j, "edit")) m.edit = RAWHandoffRecipe::fromJson(*edit);
    m.message = optionalString(j, "message");
    return m;
}

// Each factory below starts from this and adds the fields of its kind; ok and bye add none.
PhoneLinkMessage withKind(PhoneLinkMessage::Kind kind) {
    PhoneLinkMessage m;
    m.kind = kind;
    return m;
}

}  // namespace

// The version is the caller's to choose here, while welcome states currentVersion.
PhoneLinkMessage PhoneLinkMessage::hello(std::string deviceName, std::int64_t version) {
    PhoneLinkMessage m = withKind(Kind::hello);
    m.version = version;
    m.deviceName = std::move(deviceName);
    return m;
}

PhoneLinkMessage PhoneLinkMessage::welcome(std::string deviceName, std::string deviceID) {
    PhoneLinkMessage m = withKind(Kind::welcome);
    m.version = currentVersion;
    m.deviceName = std::move(deviceName);
    m.deviceID = std::move(deviceID);
    return m;
}

PhoneLinkMessage PhoneLinkMessage::have(std::vector<PhoneLinkItem> items) {
    PhoneLinkMessage m = withKind(Kind::have);
    m.items = std::move(items);
    return m;
}

PhoneLinkMessage PhoneLinkMessage::haveReply(std::vector<Uuid> ids) {
    PhoneLinkMessage m = withKind(Kind::haveReply);
    m.ids = std::move(ids);
    return m;
}

PhoneLinkMessage PhoneLinkMessage::put(PhoneLinkPhoto photo) {
    PhoneLinkMessage m = withKind(Kind::put);
    m.photo = std::move(photo);
    return m;
}

PhoneLinkMessage PhoneLinkMessage::stored(Uuid photoID, std::string digest) {
    PhoneLinkMessage m = withKind(Kind::stored);
    m.id = photoID;
    m.sha256 = std::move(digest);
    return m;
}

PhoneLinkMessage PhoneLinkMessage::recipe(Uuid photoID, RAWHandoffRecipe recipeEdit) {
    PhoneLinkMessage m = withKind(Kind::recipe);
    m.id = photoID;
    m.edit = std::move(recipeEdit);
    return m;
}

PhoneLinkMessage PhoneLinkMessage::ok() { return withKind(Kind::ok); }

// Has the same shape as have, so the kind alone tells the two apart; verified and haveReply
// likewise both carry just ids.
PhoneLinkMessage PhoneLinkMessage::verify(std::vector<PhoneLinkItem> items) {
    PhoneLinkMessage m = withKind(Kind::verify);
    m.items = std::move(items);
    return m;
}

PhoneLinkMessage PhoneLinkMessage::verified(std::vector<Uuid> ids) {
    PhoneLinkMessage m = withKind(Kind::verified);
    m.ids = std::move(ids);
    return m;
}

// An empty text is still sent, as an empty "message", and expect() at the receiving end replaces
// it with its standard sentence. Without a photoID the "id" key is left out.
PhoneLinkMessage PhoneLinkMessage::failure(std::string text, std::optional<Uuid> photoID) {
    PhoneLinkMessage m = withKind(Kind::failure);
    m.message = std::move(text);
    m.id = photoID;
    return m;
}

PhoneLinkMessage PhoneLinkMessage::bye() { return withKind(Kind::bye); }

// Building the JSON and turning it into text both happen inside encodingRecord's callback, so a
// failure in either passes through it. PhoneLinkConnection::send calls this before it writes, so a
// message that cannot be encoded leaves the stream at a frame boundary.
std::string PhoneLinkMessage::encoded() const {
    return encodingRecord("PhoneLinkMessage", [&] { return encodeJson(messageJson(*this)); });
}

PhoneLinkMessage PhoneLinkMessage::decode(std::string_view text) {
    // The frame's bytes come from the network: whatever they hold, the caller sees one error.
    // Parsing refuses invalid UTF-8 and nesting beyond kJsonMaxNesting without recursing.
    try {
        // Text that does not parse gives an empty optional, reported as the same protocolViolation
        // as a well-formed document with wrong fields.
        std::optional<json> document = tryParseJson<json>(text);
        if (!document) throw PhoneLinkError::protocolViolation();
        return decodeMessage(*document);
    } catch (const PhoneLinkError&) {
        // PhoneLinkError derives from std::exception, so this handler must stand before the
        // general one to let the error through unchanged.
        throw;
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the peer's message, so it must not be reported
        // as a protocolViolation; this too has to precede the general handler.
        throw;
    } catch (const std::exception&) {
        // JsonDecodingError from the field readers, or a type error from nlohmann itself.
        throw PhoneLinkError::protocolViolation();
    }
}

PhoneLinkMessage PhoneLinkMessage::decode(std::span<const std::uint8_t> bytes) {
    // Views the bytes in place without copying them; reading any object through a char pointer is
    // allowed, so the cast is well defined.
    return decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quorvel
