#include "link/PhoneLinkSession.hpp"

#include "catalog/Catalog.hpp"
#include "catalog/PhotoMetadata.hpp"
#include "link/ListeningPhoneLinkServer.hpp"
#include "link/PhoneLinkConnection.hpp"
#include "link/PhoneLinkError.hpp"
#include "link/PhoneLinkMessage.hpp"
#include "link/PhoneLinkServer.hpp"
#include "link/ReceivedOriginals.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/files/FileOperations.hpp"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

namespace quorvel {

namespace {

// Sent to the phone, whose user reads them as they are.
constexpr const char* kUpdateText = "Update Quorvel on your iPhone and your Mac to the same version.";
constexpr const char* kDamagedText = "A photo arrived damaged. It will be sent again.";
constexpr const char* kUnsavedText = "The Mac library couldn't be saved. The photo stays on your iPhone.";
constexpr const char* kMoveFailedText = "The Mac couldn't save a photo: ";
// Shown on this computer.
constexpr const char* kWrongCodeLine = "A device tried to connect with the wrong code.";
constexpr const char* kUnnamedDevice = "iPhone";

constexpr std::int64_t kLargestOriginal = 4'294'967'295;

bool isLowerHexDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

void removeQuietly(const std::filesystem::path& file) { (void)::unlink(file.c_str()); }

// A pixel side the phone sent: negative or beyond what the catalog stores counts as absent.
std::optional<int> pixelSide(const std::optional<std::int64_t>& value) {
    if (!value || *value < 0 || *value > INT_MAX) return std::nullopt;
    return static_cast<int>(*value);
}

std::string progressText(int received, int expected, const std::string& device) {
    if (expected <= 0) return "Receiving from " + device + "…";
    return "Receiving " + std::to_string(received + 1) + " of " + std::to_string(expected) + " from " + device + "…";
}

CatalogPhoto receivedPhoto(const PhoneLinkPhoto& put, const std::filesystem::path& file, const Uuid& batch,
                           const std::optional<PhotoMetadata::Read>& metadata) {
    CatalogPhoto photo;
    photo.id = put.item.id;
    photo.path = file.string();
    photo.isManaged = true;
    photo.filename = file.filename().string();
    photo.fileSize = put.item.byteCount;
    photo.format = put.format;
    photo.importedAt = Date::now();
    photo.importBatch = batch;
    photo.captureDate = put.capturedDate();
    // The capture format and time always come from the phone; the file only fills in.
    photo.pixelWidth = pixelSide(put.pixelWidth).value_or(metadata ? metadata->pixelWidth : 0);
    photo.pixelHeight = pixelSide(put.pixelHeight).value_or(metadata ? metadata->pixelHeight : 0);
    if (metadata) photo.info = metadata->info;
    if (!photo.info.lens) photo.info.lens = put.lens;
    photo.recipe = put.edit.recipe;
    photo.editedAt = put.edit.modifiedDate();
    photo.syncSHA256 = put.item.sha256;
    photo.syncRecipeAt = put.edit.modifiedAt;
    return photo;
}

}  // namespace

std::string phoneLinkTimeText(Date date) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    if (!format) return {};
    icu::UnicodeString text;
    format->format(date.millisecondsSince1970(), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

PhoneLinkSession::PhoneLinkSession(PhoneLinkConnection& connection, PhoneLinkSessionSetup setup)
    : connection_(connection), setup_(std::move(setup)) {}

template <class Job>
void PhoneLinkSession::onMain(Job&& job) {
    setup_.onMain(std::function<void(ListeningPhoneLinkServer&)>(std::forward<Job>(job)));
}

void PhoneLinkSession::runSession() {
    // The phone's name once hello is answered; texts say "iPhone" until then or without one.
    std::string device = kUnnamedDevice;
    try {
        try {
            connection_.open(setup_.openTimeoutSeconds);
            connection_.setReadDeadlines({setup_.messageTimeoutSeconds, setup_.transferTimeoutSeconds});
            const PhoneLinkMessage hello = connection_.expect(PhoneLinkMessage::Kind::hello);
            if (hello.version != PhoneLinkMessage::currentVersion) {
                // The phone shows the reason; this computer reports nothing.
                try {
                    connection_.send(PhoneLinkMessage::failure(kUpdateText));
                } catch (const std::exception&) {
                }
                return;
            }
            device = hello.deviceName.value_or(kUnnamedDevice);
            std::string macName, macID;
            onMain([&](ListeningPhoneLinkServer& server) {
                server.setLastDevice(hello.deviceName.value_or(kUnnamedDevice));
                macName = server.macName();
                macID = server.macID();
            });
            connection_.send(PhoneLinkMessage::welcome(macName, macID));

            const Uuid batch = Uuid::random();
            int received = 0;
            int expected = 0;
            for (;;) {
                if (setup_.idle) setup_.idle->store(true);
                const PhoneLinkMessage message = connection_.receive();
                if (setup_.idle) setup_.idle->store(false);
                switch (message.kind) {
                case PhoneLinkMessage::Kind::have: {
                    const auto items = message.items.value_or(std::vector<PhoneLinkItem>{});
                    std::vector<Uuid> held;
                    onMain([&](ListeningPhoneLinkServer& server) {
                        for (const auto& item : items)
                            if (isAlreadyStored(*server.catalog(), item)) held.push_back(item.id);
                        if (held.size() < items.size()) server.setActivity("Receiving from " + device + "…");
                    });
                    connection_.send(PhoneLinkMessage::haveReply(held));
                    expected = static_cast<int>(items.size() - held.size());
                    break;
                }
                case PhoneLinkMessage::Kind::put: {
                    const std::string line = progressText(received, expected, device);
                    onMain([&](ListeningPhoneLinkServer& server) { server.setActivity(line); });
                    if (storeReceivedPhoto(message, batch)) ++received;
                    break;
                }
                case PhoneLinkMessage::Kind::recipe: {
                    // A time no record can hold is never taken; the phone is answered alike.
                    if (message.id && message.edit && message.edit->modifiedDate().hasISO8601Form()) {
                        onMain([&](ListeningPhoneLinkServer& server) {
                            if (server.catalog()->applySyncedRecipe(*message.edit, *message.id))
                                server.photoWasChanged(*message.id);
                        });
                    }
                    connection_.send(PhoneLinkMessage::ok());
                    break;
                }
                case PhoneLinkMessage::Kind::verify: {
                    onMain([&](ListeningPhoneLinkServer& server) {
                        server.setActivity("Checking originals for " + device + "…");
                    });
                    connection_.send(
                        PhoneLinkMessage::verified(verifyOriginals(message.items.value_or(std::vector<PhoneLinkItem>{}))));
                    break;
                }
                case PhoneLinkMessage::Kind::bye: {
                    const std::optional<std::string> line =
                        received >= 1 ? std::optional("Received " + std::to_string(received) + " from " + device +
                                                      " · " + phoneLinkTimeText(Date::now()))
                                      : std::nullopt;
                    onMain([&](ListeningPhoneLinkServer& server) {
                        server.setActivity(std::nullopt);
                        if (line) server.setStatus(*line);
                    });
                    return;
                }
                default:
                    // A second hello, or a kind only this computer sends.
                    throw PhoneLinkError::protocolViolation();
                }
            }
        } catch (const PhoneLinkSessionEnded&) {
            throw;
        } catch (const PhoneLinkError& error) {
            const bool wrongCode = error.kind() == PhoneLinkError::Kind::connection && error.isTls();
            const bool stopped = setup_.stopped && setup_.stopped->load();
            onMain([&](ListeningPhoneLinkServer& server) {
                server.setActivity(std::nullopt);
                if (wrongCode)
                    server.setStatus(kWrongCodeLine);
                else if (!stopped)
                    server.setStatus(device + " disconnected. It will continue next time.");
            });
        } catch (const std::exception&) {
            // A file error while receiving, or a reply that could not be encoded.
            const bool stopped = setup_.stopped && setup_.stopped->load();
            onMain([&](ListeningPhoneLinkServer& server) {
                server.setActivity(std::nullopt);
                if (!stopped) server.setStatus(device + " disconnected. It will continue next time.");
            });
        }
    } catch (const PhoneLinkSessionEnded&) {
        // The server has gone; nobody is left to tell.
    } catch (const std::exception&) {
    }
}

bool PhoneLinkSession::storeReceivedPhoto(const PhoneLinkMessage& message, const Uuid& batch) {
    // Checks before any byte of the original is read: a malformed put ends the session, since
    // the stream cannot be trusted past it. A time outside the years 1 to 9999 could never be
    // filed into a day folder or saved.
    if (!message.photo) throw PhoneLinkError::protocolViolation();
    const PhoneLinkPhoto& put = *message.photo;
    const PhoneLinkItem& item = put.item;
    if (!isLowerHexDigest(item.sha256) || item.byteCount < 1 || item.byteCount > kLargestOriginal)
        throw PhoneLinkError::protocolViolation();
    const std::string extension = asciiLowercased(put.fileExtension);
    if (!put.capturedDate().hasISO8601Form() || !libraryFileName(put.capturedDate(), extension) ||
        !put.edit.modifiedDate().hasISO8601Form())
        throw PhoneLinkError::protocolViolation();

    const std::filesystem::path incoming = setup_.libraryFolder / ".incoming";
    if (const auto error = createDirectories(incoming, 0700))
        throw std::system_error(error, "Cannot create the incoming folder");
    const std::filesystem::path part = incoming / (Uuid::random().text() + ".part");
    std::string digest;
    try {
        digest = receiveToFile(item.byteCount, connection_, part);
    } catch (const std::system_error& error) {
        // This computer could not write the file (a full disk, most often). The rest of the
        // original has been read, so the phone, done sending, reads why and can tell its user;
        // the session then ends, as the next original would meet the same disk.
        removeQuietly(part);
        try {
            connection_.send(PhoneLinkMessage::failure(kMoveFailedText + error.code().message(), item.id));
        } catch (const std::exception&) {
        }
        throw;
    } catch (...) {
        removeQuietly(part);
        throw;
    }
    if (digest != item.sha256) return rejectReceivedPhoto(kDamagedText, part, item.id);
    // The bytes decide the type, not the name the phone gave them.
    const std::optional<std::string> contentExtension = originalExtension(part, extension);
    if (!contentExtension) return rejectReceivedPhoto("Unsupported original type ." + extension + ".", part, item.id);
    if (*contentExtension != extension) {
        std::fprintf(stderr, "quorvel: link: an original sent as .%s holds .%s content and is stored as such\n",
                     extension.c_str(), contentExtension->c_str());
    }
    const auto libraryName = libraryFileName(put.capturedDate(), *contentExtension);
    if (!libraryName) throw PhoneLinkError::protocolViolation();

    // The same original already held: confirmed once the catalog is known to be saved.
    bool held = false;
    bool known = false;
    bool saved = true;
    std::filesystem::path destination;
    onMain([&](ListeningPhoneLinkServer& server) {
        Catalog& catalog = *server.catalog();
        if (isAlreadyStored(catalog, item)) {
            held = true;
            saved = catalog.flush();
            return;
        }
        known = catalog.photo(item.id).has_value();
        destination = catalog.originalDestination(*libraryName, put.capturedDate());
    });
    if (held) {
        if (!saved) return rejectReceivedPhoto(kUnsavedText, part, item.id);
        removeQuietly(part);
        connection_.send(PhoneLinkMessage::stored(item.id, item.sha256));
        return true;
    }

    // Never over a file that appeared under the name meanwhile: the next free name is taken.
    const auto moved = moveNoReplace(part, destination.parent_path(), destination.filename().string());
    if (!moved) return rejectReceivedPhoto(kMoveFailedText + moved.error().message(), part, item.id);
    const std::filesystem::path& file = *moved;

    std::optional<PhotoMetadata::Read> metadata;
    if (!known) metadata = PhotoMetadata::read(file);
    if (setup_.metadataRead) setup_.metadataRead(item.id);

    enum class Outcome { stored, unsaved } outcome = Outcome::stored;
    bool orphan = false;
    onMain([&](ListeningPhoneLinkServer& server) {
        Catalog& catalog = *server.catalog();
        // Looked up again: another session may have filed the same photo meanwhile.
        if (const auto existing = catalog.photo(item.id)) {
            if (existing->path != file.string() && isAlreadyStored(catalog, item)) {
                // It holds this very original already; this copy would be an orphan.
                orphan = true;
                outcome = catalog.flush() ? Outcome::stored : Outcome::unsaved;
                return;
            }
            catalog.replaceOriginal(item.id, file, item.byteCount, item.sha256);
        } else if (!catalog.addPhotos({receivedPhoto(put, file, batch, metadata)}, batch, true).empty()) {
            // A record the catalog could never save: keep no file it does not know.
            orphan = true;
            outcome = Outcome::unsaved;
            return;
        }
        if (!catalog.flush()) {
            // The file stays and the catalog keeps the photo in memory for a later save.
            outcome = Outcome::unsaved;
            return;
        }
        server.countReceivedPhoto();
        server.photoWasChanged(item.id);
    });
    if (orphan) removeQuietly(file);
    if (outcome == Outcome::unsaved) return rejectReceivedPhoto(kUnsavedText, part, item.id);
    connection_.send(PhoneLinkMessage::stored(item.id, item.sha256));
    return true;
}

bool PhoneLinkSession::rejectReceivedPhoto(const std::string& reason, const std::filesystem::path& part,
                                         const Uuid& photoID) {
    // After a successful move the partial file no longer exists and nothing is deleted.
    removeQuietly(part);
    connection_.send(PhoneLinkMessage::failure(reason, photoID));
    return false;
}

std::vector<Uuid> PhoneLinkSession::verifyOriginals(const std::vector<PhoneLinkItem>& items) {
    std::vector<HeldOriginal> held;
    onMain([&](ListeningPhoneLinkServer& server) { held = heldOriginals(*server.catalog(), items); });
    return verifiedIDs(held);
}

}  // namespace quorvel
