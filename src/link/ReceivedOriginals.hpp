#pragma once
// The link's checks of originals the computer holds for the phone, and the name a received
// original is filed under.
//
// Threads: `isAlreadyStored` and `heldOriginals` read and save the catalog, so they run on the
// main executor's thread; `verifiedIDs` reads whole files and runs on a session's own thread.
#include "link/PhoneLinkItem.hpp"
#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class Catalog;

class PhoneLinkConnection;

// Receives exactly `byteCount` bytes of an original from `connection` into the new file
// `file`, created exclusively, never through a symbolic link, with mode 0600, hashing them as
// they arrive; the file is flushed to disk before the digest (64 lower-case hex digits) is
// returned. Throws PhoneLinkError for the network and std::system_error for the file (a full
// disk): then the rest of the original has been read and dropped, so the caller can still
// answer the put. The caller deletes the partial file. Runs on the session's thread.
std::string receiveToFile(std::int64_t byteCount, PhoneLinkConnection& connection, const std::filesystem::path& file);

// "Quorvel_" + the capture time as yyyyMMdd_HHmmss in the local time zone + "." + the
// lower-cased extension: Quorvel_20250703_140509.dng. Nothing for a time outside the years
// 1 to 9999 (no day folder could hold it).
std::optional<std::string> libraryFileName(Date capturedAt, std::string_view extension);

// The accepted type the file's bytes hold, as the extension to store it under: the phone's
// `claimedExtension` (lower case) when it names that type, else the type's usual one (jpg,
// dng, heic; heif for the rest of the HEIF family). Nothing when the bytes are none of the
// accepted types (JPEG, DNG, HEIF) or the file cannot be read.
std::optional<std::string> originalExtension(const std::filesystem::path& file, std::string_view claimedExtension);

// The have-test: the catalog holds a photo with the item's id that came over the link with
// exactly the item's SHA-256 text, and its file exists with the item's size. Reads no content.
bool isAlreadyStored(const Catalog& catalog, const PhoneLinkItem& item);

// An item that passed the have-test, with the file to re-hash.
struct HeldOriginal {
    PhoneLinkItem item;
    std::filesystem::path file;
};

// The first half of verify: saves the catalog first, since the phone deletes its copies of
// whatever is verified and nothing may be confirmed that the database has not recorded; a
// failed save gives nothing to verify. Then the items that pass the have-test, in order.
std::vector<HeldOriginal> heldOriginals(Catalog& catalog, const std::vector<PhoneLinkItem>& items);

// The second half: the ids, in order, whose file still hashes to the item's digest and has
// its byte count. A file that cannot be read is left out.
std::vector<Uuid> verifiedIDs(const std::vector<HeldOriginal>& held);

}  // namespace quorvel
