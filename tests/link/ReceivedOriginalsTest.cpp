// The have-test, verify's save-then-rehash and the file name of a received original, on a real
// catalog in a temporary library.
#include "link/ReceivedOriginals.hpp"

#include "catalog/Catalog.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "link/PhoneLinkConnection.hpp"
#include "link/PhoneLinkError.hpp"
#include "link/Sha256OfFile.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "support/FileModes.hpp"
#include "support/SocketPairTransport.hpp"
#include "support/TempFolder.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <thread>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {
namespace {

using testing::TempFolder;
using testing::writeText;

// Runs the catalog tests on a Catalog loaded from a temporary folder: addLinkedPhoto writes a
// file, hashes it, records it and returns the matching item. A test then alters the file, the item
// or the save state and checks what isAlreadyStored, heldOriginals and verifiedIDs answer. The
// remaining tests need no catalog: SentBytes feeds a connection from a thread while receiveToFile
// drains it, and libraryFileName is given fixed capture times.
class ReceivedOriginalsTest : public ::testing::Test {
protected:
    ReceivedOriginalsTest() {
        CatalogServices services;
        services.executor = &executor;
        catalog = std::make_unique<Catalog>(std::move(services), folder / "Library");
        catalog->load();
    }

    // A photo that came over the link, with its file; returns its item.
    PhoneLinkItem addLinkedPhoto(const std::string& name, const std::string& content, bool fromLink = true) {
        const auto file = folder / name;
        writeText(file, content);
        CatalogPhoto photo;
        photo.path = file.string();
        photo.filename = name;
        photo.isManaged = true;
        photo.fileSize = static_cast<std::int64_t>(content.size());
        const auto digest = sha256OfFile(file);
        // Without this digest the photo is still in the catalog with the right file and size,
        // which is what the "not from the link" row relies on.
        if (fromLink) photo.syncSHA256 = digest.sha256;
        EXPECT_TRUE(catalog->addPhotos({photo}, Uuid::random(), false).empty());
        return {photo.id, digest.sha256, digest.byteCount};
    }

    // The executor and the folder stand before the catalog because members are destroyed in
    // reverse order: the catalog holds a pointer to the one and was opened inside the other, so it
    // has to go first.
    ManualExecutor executor;
    TempFolder folder;
    std::unique_ptr<Catalog> catalog;
};

TEST_F(ReceivedOriginalsTest, HaveTestNeedsTheLinkDigestAndTheFileSize) {
    const auto held = addLinkedPhoto("held.dng", "original bytes");
    const auto imported = addLinkedPhoto("imported.dng", "imported bytes", false);
    const auto gone = addLinkedPhoto("gone.dng", "gone");
    std::filesystem::remove(folder / "gone.dng");
    const auto grown = addLinkedPhoto("grown.dng", "short");
    // The recorded size stays at 5 bytes while the file now has 10.
    writeText(folder / "grown.dng", "longer now");

    // The comparison is expected to be exact, so the same digest in capitals does not count as a
    // match.
    std::string upper = held.sha256;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Row {
        const char* label;
        PhoneLinkItem item;
        bool stored;
    };
    // The rows built from the held photo change one field each, so a wrong answer points at the
    // id, the digest or the size. The last two rows keep a matching item and differ only on disk.
    const std::vector<Row> rows{
        {"held", held, true},
        {"unknown id", {Uuid::random(), held.sha256, held.byteCount}, false},
        {"not from the link", imported, false},
        {"other digest", {held.id, std::string(64, '0'), held.byteCount}, false},
        {"digest in upper case", {held.id, upper, held.byteCount}, false},
        {"other size", {held.id, held.sha256, held.byteCount + 1}, false},
        {"file gone", gone, false},
        {"file changed size", grown, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(isAlreadyStored(*catalog, row.item), row.stored);
    }
}

TEST_F(ReceivedOriginalsTest, VerifySavesFirstAndRehashesEachHeldOriginal) {
    const auto good = addLinkedPhoto("good.dng", "good bytes");
    const auto damaged = addLinkedPhoto("damaged.dng", "first");
    writeText(folder / "damaged.dng", "FIRST");  // same size, other content
    const PhoneLinkItem unknown{Uuid::random(), good.sha256, good.byteCount};

    // The unknown id drops out here, but the damaged photo stays in: its changed content only
    // shows in verifiedIDs, which hashes the file again.
    const auto held = heldOriginals(*catalog, {unknown, damaged, good});
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(verifiedIDs(held), std::vector<Uuid>{good.id});

    // A file that vanished between the two halves is not verified either.
    std::filesystem::remove(folder / "good.dng");
    // The same list is used a second time, so the file must be read on each call, and a missing
    // one leaves its id out without throwing.
    EXPECT_TRUE(verifiedIDs(held).empty());
}

TEST_F(ReceivedOriginalsTest, NothingIsVerifiedWhileTheCatalogCannotBeSaved) {
    const auto good = addLinkedPhoto("good.dng", "good bytes");
    ASSERT_TRUE(catalog->sqlite());
    // While the veto answers true, heldOriginals must return nothing even for an intact photo,
    // since an original may only be reported once its catalog entry is saved.
    catalog->sqlite()->setCommitVeto([] { return true; });
    catalog->scheduleSave();
    EXPECT_TRUE(heldOriginals(*catalog, {good}).empty());
    catalog->sqlite()->setCommitVeto({});
    // The same photo passes once the veto is cleared, which shows that the empty answer came from
    // the save and not from the item.
    EXPECT_EQ(verifiedIDs(heldOriginals(*catalog, {good})), std::vector<Uuid>{good.id});
}

// The phone's end writes `bytes` and then closes, or stays open when `close` is false.
struct SentBytes {
    // Writing happens on its own thread because a socket pair buffers only a limited amount:
    // sending 3 MiB before the test starts reading would block for good.
    explicit SentBytes(const std::string& bytes, bool close = true) {
        auto [transport, other] = testing::SocketPairTransport::make();
        peer = other;
        connection = std::make_unique<PhoneLinkConnection>(std::move(transport));
        connection->open(1);
        writer = std::thread([this, bytes, close] {
            std::size_t done = 0;
            while (done < bytes.size()) {
                // A write may take only part of the bytes, so the loop goes on from the count
                // already sent.
                const ssize_t n = ::write(peer, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            // Ends the sending direction only: the reader gets the bytes and then end of stream,
            // while the descriptor stays valid until the destructor closes it.
            if (close) ::shutdown(peer, SHUT_WR);
        });
    }
    ~SentBytes() {
        // Joining comes first because the thread still uses the descriptor. It waits for the whole
        // write, so a test must read the bytes or send few enough to fit the socket buffer, like
        // "abcd".
        writer.join();
        ::close(peer);
    }
    int peer = -1;
    std::unique_ptr<PhoneLinkConnection> connection;
    std::thread writer;
};

TEST(ReceiveToFileTest, WritesHashesAndLeavesTheNextFrameUnread) {
    TempFolder folder;
    std::string original(3 * 1024 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes (0, 131, 11, ...), which does not divide a power-of-two
    // buffer size, so swapped or repeated blocks would change the content.
    for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<char>(i * 131 % 251);
    // The sender stays open, so receiveToFile has to stop at the byte count and cannot wait for
    // end of stream.
    SentBytes sent(original + "NEXT", false);
    const auto file = folder / "x.part";
    const auto digest = receiveToFile(static_cast<std::int64_t>(original.size()), *sent.connection, file);
    EXPECT_EQ(testing::readText(file), original);
    EXPECT_EQ(digest, sha256OfFile(file).sha256);
    EXPECT_EQ(testing::modeOf(file), 0600u);
    // Reading even one byte beyond the original would take it from the next frame and break this
    // check.
    const auto next = sent.connection->receiveExactly(4);
    EXPECT_EQ(std::string(next.begin(), next.end()), "NEXT");
}

TEST(ReceiveToFileTest, ACutConnectionOrATakenNameThrows) {
    TempFolder folder;
    {
        SCOPED_TRACE("cut after half the bytes");
        SentBytes sent(std::string(500, 'x'));
        EXPECT_THROW(receiveToFile(1000, *sent.connection, folder / "cut.part"), PhoneLinkError);
    }
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a symbolic link in the name's place" : "a file in the name's place");
        const auto name = folder / (link ? "link.part" : "file.part");
        writeText(folder / "target", "keep");
        if (link)
            std::filesystem::create_symlink(folder / "target", name);
        else
            writeText(name, "keep");
        SentBytes sent("abcd");
        // The name must be created new: opening an existing file would overwrite it, and following
        // the link would overwrite the target.
        EXPECT_THROW(receiveToFile(4, *sent.connection, name), std::system_error);
        EXPECT_EQ(testing::readText(folder / "target"), "keep");
        if (!link) {
            EXPECT_EQ(testing::readText(name), "keep");
        }
    }
}

TEST(LibraryFileNameTest, NamesByLocalCaptureSecondAndLowerCaseExtension) {
    // The fields are local time and mktime converts them in the machine's own zone, so the
    // expected name holds anywhere. Months count from 0, so 6 is July, and -1 lets mktime work out
    // daylight saving.
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 6;
    local.tm_mday = 3;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    const auto seconds = static_cast<double>(std::mktime(&local));
    // The fraction is cut off and not rounded: 14:05:09.75 still gives 140509.
    EXPECT_EQ(libraryFileName(Date::fromSecondsSince1970(seconds + 0.75), "DNG"), "Quorvel_20250703_140509.dng");
    EXPECT_EQ(libraryFileName(Date::fromSecondsSince1970(seconds), "jpeg"), "Quorvel_20250703_140509.jpeg");
    // 1e12 seconds is about 31,700 years, so these dates fall outside four-digit years and must
    // give no name.
    EXPECT_EQ(libraryFileName(Date::fromSecondsSince1970(-1e12), "dng"), std::nullopt);
    EXPECT_EQ(libraryFileName(Date::fromSecondsSince1970(1e12), "dng"), std::nullopt);
}

}  // namespace
}  // namespace quorvel
