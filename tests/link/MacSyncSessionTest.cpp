// Whole phone conversations against the real server: the TLS listener on 127.0.0.1, a real
// catalog in a temporary library, real files and the real metadata reader. The phone is the
// protocol module's test client, scripted on a thread of its own while the test thread runs
// the main executor. Every conversation is bounded in time.
#include "catalog/Catalog.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "link/ListeningMacSyncServer.hpp"
#include "link/MacSyncError.hpp"
#include "link/MacSyncSession.hpp"
#include "link/Sha256OfFile.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "link/MacSyncListener.hpp"
#include "support/LinkTestClient.hpp"
#include "support/TempFolder.hpp"
#include "support/TemporaryHome.hpp"
#include "support/TestImages.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::LinkTestClient;
using testing::TempFolder;
using Kind = MacSyncMessage::Kind;

// Called during static initialisation, so it has run before the first fixture is built; nothing
// below reads the reference.
[[maybe_unused]] const auto& home = testing::temporaryHome();
// Day folders and file names follow the local time zone; the tests fix it.
[[maybe_unused]] const bool utc = [] {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The value itself is unused. It gives the constant something to hold, so that the lambda runs
    // once before main.
    return true;
}();

// The code the server hands out and the one phone() uses by default. A test that needs a stranger
// passes another code.
const std::string kCode = "WXYZ-2345-6789-ABCD";
// 2025-07-03 14:05:09 UTC, in milliseconds since 1970.
constexpr double kCaptured = 1'751'551'509'000.0;
// The UTC date of kCaptured. It ends in a slash so that a file name can be appended directly, and
// it is relative to the library, like the names filesUnder returns.
const std::string kDayFolder = "Originals/2025/2025-07-03/";

std::string text(const testing::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The 1024 x 768 DNG is 1.5 MiB of raw data.
std::string dngBytes(int width = 1024, int height = 768) {
    // The dimensions are parameters because the tests need originals that differ. Heights of 48,
    // 50 and 52 give different bytes and digests for the same capture time.
    testing::DngOptions options;
    options.width = width;
    options.height = height;
    return text(testing::makeDng(options));
}

// The pattern is 40 x 30 pixels, which is the size the catalog must show when a put brings no
// usable size.
std::string jpegBytes() { return text(testing::makeJpeg(testing::testPattern(40, 30), 90)); }

// Two threads matter to a test body: the test thread, which drains the executor and reads the
// recorded results, and the thread converse starts for the phones. Results are compared after
// converse has returned, when the phone thread is joined and the sessions have ended.
class MacSyncSessionTest : public ::testing::Test {
public:
    MacSyncSessionTest() {
        CatalogServices catalogServices;
        catalogServices.executor = &executor;
        catalog = std::make_unique<Catalog>(std::move(catalogServices), library);
        catalog->load();
        // Set before a server exists, so that start() finds the link switched on.
        defaults.setBool(ListeningMacSyncServer::enabledKey, true);
    }

    ~MacSyncSessionTest() override {
        // The order matters. Cutting the phones lets their sessions end, the pump serves what
        // those sessions still post, and only then does the server go, while the catalog it points
        // to is alive. No lock is needed, because converse has joined the phone thread.
        for (auto& client : clients) client->cancel();
        if (server) {
            EXPECT_TRUE(pumpUntil([&] { return server->runningSessionCount() == 0; }));
        }
        server.reset();
        // Runs what was still queued when the server went, while the catalog and the other members
        // exist.
        executor.drain();
    }

    void startServer(std::function<void(const Uuid&)> metadataRead = {}) {
        // Bound to the loopback address only. The last argument supplies the pairing code, so each
        // server in these tests expects kCode.
        MacSyncServerServices services{executor, defaults, library, tlsListenerFactory("127.0.0.1"), nullptr, {},
                                       root / "code", std::string("Test Computer"),
                                       [] { return std::optional(kCode); }};
        services.catalog = catalog.get();
        // Keeps the silent client's conversation short: it ends after about a second, well inside
        // the 20 s limit.
        services.openTimeoutSeconds = 1;
        // An optional hook that gets a photo id when a session reads a new file's metadata. The
        // test with two phones uses it to hold one session at that point.
        services.metadataRead = std::move(metadataRead);
        server = std::make_unique<ListeningMacSyncServer>(std::move(services));
        server->setPhotoChanged([this](const Uuid& id) { changed.push_back(id); });
        // didChange also fires for other fields, so a line is recorded only when it differs from
        // the last one. With nothing recorded yet, an empty activity counts as unchanged; the list
        // therefore starts with a real line, and a later empty entry means the activity was
        // cleared.
        watch = server->didChange.connect([this] {
            const auto last = activities.empty() ? std::nullopt : activities.back();
            if (server->activity() != last) activities.push_back(server->activity());
        });
        server->start();
        // phone() dereferences the port, so no conversation may begin before the server is
        // listening.
        ASSERT_TRUE(pumpUntil([&] { return server->isListening(); }));
    }

    // Serves the main executor on the calling thread until `done` holds, and returns false once
    // `seconds` have passed. Sessions depend on this loop for work they post to the main executor,
    // so a plain blocking wait in its place could leave them stuck.
    template <class Predicate>
    bool pumpUntil(Predicate done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the deadline, so one that has just come true still counts
        // even if time is up.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            executor.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more round for work that was posted just before the condition came true, such as a
        // last status change.
        executor.drain();
        return true;
    }

    // A connected phone; the fixture cuts it when a conversation overruns.
    LinkTestClient& phone(const std::string& code = kCode) {
        // Connecting happens outside the lock, which guards only the list. A refused pairing code
        // throws here, before anything is added.
        auto client = LinkTestClient::connect(*server->port(), code);
        std::lock_guard lock(clientsMutex);
        clients.push_back(std::move(client));
        // The reference stays good when more phones are added: the vector may move its pointers,
        // but the clients stay where they are.
        return *clients.back();
    }

    // Runs `script` as the phones while this thread serves the main executor, then waits for
    // every session to end. Fails the test when either takes longer than 20 s.
    void converse(const std::function<void()>& script) {
        // `done` is the only variable the two threads share while both run. `error` is written by
        // the phone thread and read after the join, so it needs no lock.
        std::atomic<bool> done{false};
        std::string error;
        std::thread phones([&] {
            // An exception leaving a thread function would terminate the whole test program. It is
            // turned into text here and reported by the test thread.
            try {
                script();
            } catch (const std::exception& e) {
                error = std::string("phone: ") + e.what();
            }
            // Also reached after an exception, so a failed script ends the pump at once instead of
            // using up the 20 s.
            done = true;
        });
        if (!pumpUntil([&] { return done.load(); })) {
            ADD_FAILURE() << "the conversation did not finish in time";
            std::lock_guard lock(clientsMutex);
            // Cutting the connections makes a blocked read or write in the script fail, so that
            // the join below can return.
            for (auto& client : clients) client->cancel();
        }
        phones.join();
        EXPECT_EQ(error, "");
        // A session can outlive its phone: it still has to clear the activity and set the status
        // line. Waiting here lets the tests compare those fields without a race.
        EXPECT_TRUE(pumpUntil([&] { return server->runningSessionCount() == 0; }));
    }

    // The photo a put announces for `bytes`.
    MacSyncPhoto photoOf(const std::string& bytes, const std::string& extension = "dng",
                         std::optional<Uuid> id = std::nullopt) {
        // A scratch file outside the library, overwritten by each call, so it never shows up in
        // filesUnder. The digest and byte count come from the file as written.
        const auto file = root / "hashed";
        testing::writeText(file, bytes);
        const auto digest = sha256OfFile(file);
        MacSyncPhoto photo;
        // Without an id, each call makes a new photo, even for the same bytes. Tests that put a
        // photo twice must therefore reuse one result.
        photo.item = {id.value_or(Uuid::random()), digest.sha256, digest.byteCount};
        photo.capturedAt = kCaptured;
        photo.format = CaptureFormat::bayerRAW;
        photo.fileExtension = extension;
        // Edited one minute after capture. A recipe sent later has to carry a time beyond that to
        // be newer.
        photo.edit = {uneditedLookRecipe(), kCaptured + 60'000, "Test Phone"};
        return photo;
    }

    // A photo received in an earlier session, with its file in the library.
    MacSyncItem heldPhoto(const std::string& name, const std::string& bytes) {
        // Placed directly in the library folder and not under Originals, so the checks on filed
        // originals don't see it.
        const auto file = library / name;
        testing::writeText(file, bytes);
        const auto put = photoOf(bytes);
        CatalogPhoto photo;
        photo.id = put.item.id;
        photo.path = file.string();
        photo.filename = name;
        photo.isManaged = true;
        photo.fileSize = put.item.byteCount;
        // The digest ties the catalog photo to the link. The photo in the recipe test that lacks
        // it is treated as not linked, and recipes for it are ignored.
        photo.syncSHA256 = put.item.sha256;
        EXPECT_TRUE(catalog->addPhotos({photo}, Uuid::random(), false).empty());
        return put.item;
    }

    std::set<std::string> filesUnder(const std::string& folder) const {
        std::set<std::string> names;
        // A missing folder and an empty one both give an empty set. A test that must tell them
        // apart checks for the folder itself.
        if (!fs::exists(library / folder)) return names;
        for (const auto& entry : fs::recursive_directory_iterator(library / folder))
            if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), library).string());
        return names;
    }

    // Declaration order counts. The executor, defaults and library path are built before the
    // catalog and server that refer to them, and are destroyed after them.
    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    TempFolder root;
    // Initialised from root, so it must stay below it.
    fs::path library = root / "Library";
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<ListeningMacSyncServer> server;
    // Guards clients, which the phone thread extends while the test thread may be cutting
    // connections after an overrun.
    std::mutex clientsMutex;
    std::vector<std::unique_ptr<LinkTestClient>> clients;
    // The ids the photo-changed callback reported, in order and with repeats.
    std::vector<Uuid> changed;
    std::vector<std::optional<std::string>> activities;
    Connection watch;
};

void sendPut(LinkTestClient& client, const MacSyncPhoto& photo, const std::string& bytes) {
    // The bytes follow the announcement at once, without waiting for an answer. The byte count in
    // the put tells the computer where they end.
    client.send(MacSyncMessage::put(photo));
    client.sendRaw(std::string_view(bytes));
}

// The computer ends the conversation without a word: the next read finds the stream closed.
bool endedByComputer(LinkTestClient& client) {
    try {
        client.receive();
        // A message arrived where none was due, so the conversation is still open.
        return false;
    } catch (const MacSyncError& error) {
        // A cut can show up as an orderly close or as a connection error, depending on timing, so
        // both count. Other protocol errors give false and fail the caller's check.
        return error.kind() == MacSyncError::Kind::closed || error.kind() == MacSyncError::Kind::connection;
    }
}

bool contains(const std::vector<std::optional<std::string>>& lines, const std::string& line) {
    for (const auto& entry : lines)
        if (entry == line) return true;
    return false;
}

TEST_F(MacSyncSessionTest, FullSessionFilesTheOriginalAndReportsEachStep) {
    startServer();
    const auto heldA = heldPhoto("a.dng", "first original");
    const auto heldB = heldPhoto("b.dng", "second original");
    const std::string dng = dngBytes();
    // 1024 x 768 pixels at two bytes each are 1,572,864 bytes, which is 1536 * 1024. The check
    // ensures that the put really carries a large body.
    ASSERT_GE(dng.size(), std::size_t{1536 * 1024});
    const auto put = photoOf(dng);
    // Offered but never sent. With the put itself they make three photos the computer lacks, hence
    // "1 of 3" in the activity.
    const auto other1 = photoOf("not sent 1").item;
    const auto other2 = photoOf("not sent 2").item;
    // Two minutes after capture, against one minute for the recipe in the put, so it counts as
    // newer.
    RAWHandoffRecipe newer{uneditedLookRecipe(), kCaptured + 120'000, "Test Phone"};
    newer.recipe.exposure = 0.5;

    std::vector<MacSyncMessage> replies;
    // The status line ends in a time text that may change while the conversation runs. Taking the
    // time on both sides lets the check below accept either.
    const auto before = Date::now();
    converse([&] {
        auto& client = phone();
        client.send(MacSyncMessage::hello("Test Phone"));
        replies.push_back(client.receive());
        // The two held photos are mixed in with the missing ones. The reply must name just those
        // two, in the order they were offered.
        client.send(MacSyncMessage::have({heldA, put.item, other1, heldB, other2}));
        replies.push_back(client.receive());
        sendPut(client, put, dng);
        replies.push_back(client.receive());
        client.send(MacSyncMessage::recipe(put.item.id, newer));
        replies.push_back(client.receive());
        // Unlike the earlier have, this comes after the put, so the new photo must now be
        // confirmed along with the two older ones.
        client.send(MacSyncMessage::verify({heldA, put.item, heldB}));
        replies.push_back(client.receive());
        client.send(MacSyncMessage::bye());
        EXPECT_TRUE(endedByComputer(client));
    });
    const auto after = Date::now();

    // Fatal, because the lines below index into the list.
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0], MacSyncMessage::welcome("Test Computer", server->macID()));
    EXPECT_EQ(replies[1], MacSyncMessage::haveReply({heldA.id, heldB.id}));
    EXPECT_EQ(replies[2], MacSyncMessage::stored(put.item.id, put.item.sha256));
    EXPECT_EQ(replies[3], MacSyncMessage::ok());
    EXPECT_EQ(replies[4], MacSyncMessage::verified({heldA.id, put.item.id, heldB.id}));

    EXPECT_TRUE(contains(activities, "Receiving from Test Phone…"));
    EXPECT_TRUE(contains(activities, "Receiving 1 of 3 from Test Phone…"));
    EXPECT_TRUE(contains(activities, "Checking originals for Test Phone…"));
    EXPECT_EQ(server->activity(), std::nullopt);
    const std::string prefix = "Received 1 from Test Phone · ";
    ASSERT_TRUE(server->status());
    EXPECT_TRUE(*server->status() == prefix + macSyncTimeText(before) ||
                *server->status() == prefix + macSyncTimeText(after))
        << *server->status();
    EXPECT_EQ(server->lastDevice(), "Test Phone");
    EXPECT_EQ(server->receivedThisSession(), 1);

    const std::string filed = kDayFolder + "Quorvel_20250703_140509.dng";
    EXPECT_EQ(filesUnder("Originals"), std::set<std::string>{filed});
    EXPECT_EQ(testing::readText(library / filed), dng);
    // The received file has been moved out of the incoming folder, with no partial copy left
    // there.
    EXPECT_TRUE(filesUnder(".incoming").empty());
    const auto photo = catalog->photo(put.item.id);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->path, (library / filed).string());
    EXPECT_EQ(photo->filename, "Quorvel_20250703_140509.dng");
    EXPECT_TRUE(photo->isManaged);
    EXPECT_EQ(photo->fileSize, put.item.byteCount);
    EXPECT_EQ(photo->format, CaptureFormat::bayerRAW);
    EXPECT_EQ(photo->captureDate, put.capturedDate());
    // No size in the put: the file's own.
    EXPECT_EQ(photo->pixelWidth, 1024);
    EXPECT_EQ(photo->pixelHeight, 768);
    EXPECT_EQ(photo->syncSHA256, put.item.sha256);
    // The newer recipe was taken.
    EXPECT_EQ(photo->recipe, newer.recipe);
    EXPECT_EQ(photo->syncRecipeAt, newer.modifiedAt);
    EXPECT_EQ(catalog->lastImport(), photo->importBatch);
    // Reported twice: once when the photo was filed, and once when the newer recipe replaced the
    // first.
    EXPECT_EQ(changed, (std::vector<Uuid>{put.item.id, put.item.id}));
    // Saved before stored was answered.
    EXPECT_FALSE(catalog->isDirty());
}

TEST_F(MacSyncSessionTest, GreetingsAndBrokenConversationsSetTheStatusLine) {
    startServer();
    // An empty status means the line stays empty. An empty lastDevice means the name set before
    // the row, "Earlier Phone", must survive.
    struct Row {
        const char* label;
        std::function<void(MacSyncSessionTest&)> script;
        std::optional<std::string> status;
        std::optional<std::string> lastDevice;
    };
    const std::string update = "Update Quorvel on your iPhone and your Mac to the same version.";
    const std::vector<Row> rows{
        {"another pairing code",
         [](MacSyncSessionTest& test) {
             // The connection fails before a phone object exists, so there is nothing to end here,
             // but the computer still reports the attempt.
             EXPECT_THROW(test.phone("ABCD-EFGH-JKMN-PQ23"), MacSyncError);
         },
         "A device tried to connect with the wrong code.", std::nullopt},
        {"a silent TCP client",
         [](MacSyncSessionTest& test) {
             // A plain socket that connects and then sends nothing, not even the start of a TLS
             // handshake.
             const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
             sockaddr_in address{};
             address.sin_family = AF_INET;
             address.sin_port = htons(*test.server->port());
             address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
             ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             char byte;
             EXPECT_LE(::read(fd, &byte, 1), 0);  // the computer gives up after its time-out
             ::close(fd);
         },
         "iPhone disconnected. It will continue next time.", std::nullopt},
        {"version 2",
         [&](MacSyncSessionTest& test) {
             auto& client = test.phone();
             client.send(MacSyncMessage::hello("Test Phone", 2));
             EXPECT_EQ(client.receive(), MacSyncMessage::failure(update));
             EXPECT_TRUE(endedByComputer(client));
         },
         std::nullopt, std::nullopt},
        {"no version",
         [&](MacSyncSessionTest& test) {
             auto& client = test.phone();
             // Sent as a raw frame because the hello factory adds a version. A missing version
             // gets the same answer as a wrong one.
             client.sendFrame(R"({"kind":"hello","deviceName":"Test Phone"})");
             EXPECT_EQ(client.receive(), MacSyncMessage::failure(update));
         },
         std::nullopt, std::nullopt},
        {"a message before hello",
         [](MacSyncSessionTest& test) {
             auto& client = test.phone();
             // Nobody has introduced themselves yet, so the status line falls back to "iPhone" and
             // no device name is recorded.
             client.send(MacSyncMessage::have({}));
             EXPECT_TRUE(endedByComputer(client));
         },
         "iPhone disconnected. It will continue next time.", std::nullopt},
        {"no device name, then a second hello",
         [](MacSyncSessionTest& test) {
             auto& client = test.phone();
             // A hello without a name is still welcomed, under the name "iPhone". The second hello
             // is what ends the session, and its name is not taken over.
             client.sendFrame(R"({"kind":"hello","version":1})");
             EXPECT_EQ(client.receive().kind, Kind::welcome);
             client.send(MacSyncMessage::hello("Test Phone"));
             EXPECT_TRUE(endedByComputer(client));
         },
         "iPhone disconnected. It will continue next time.", "iPhone"},
        {"a welcome from the phone",
         [](MacSyncSessionTest& test) {
             auto& client = test.phone();
             client.send(MacSyncMessage::hello("Test Phone"));
             EXPECT_EQ(client.receive().kind, Kind::welcome);
             // Valid as a message, but one that only the computer may send, so it ends the session
             // like other out-of-turn messages.
             client.send(MacSyncMessage::welcome("Phone", "X"));
             EXPECT_TRUE(endedByComputer(client));
         },
         "Test Phone disconnected. It will continue next time.", "Test Phone"},
        {"bye after nothing stored",
         [](MacSyncSessionTest& test) {
             auto& client = test.phone();
             client.send(MacSyncMessage::hello("Test Phone"));
             EXPECT_EQ(client.receive().kind, Kind::welcome);
             // An orderly end with nothing stored writes no status line, though the device name is
             // kept.
             client.send(MacSyncMessage::bye());
             EXPECT_TRUE(endedByComputer(client));
         },
         std::nullopt, "Test Phone"},
        {"the phone hangs up",
         [](MacSyncSessionTest& test) {
             auto& client = test.phone();
             client.send(MacSyncMessage::hello("Test Phone"));
             EXPECT_EQ(client.receive().kind, Kind::welcome);
             // Leaving without a bye is what separates this row from the one before: it does set
             // the status line.
             client.cancel();
         },
         "Test Phone disconnected. It will continue next time.", "Test Phone"},
    };
    for (const auto& row : rows) {
        // The rows share one server, so each starts from known values. Counting begins after these
        // are set, so the resets themselves are not counted.
        SCOPED_TRACE(row.label);
        // Published fields as a previous conversation left them.
        server->setStatus(std::nullopt);
        server->setActivity(std::nullopt);
        server->setLastDevice("Earlier Phone");
        int changes = 0;
        auto counting = server->didChange.connect([&] { ++changes; });
        converse([&] { row.script(*this); });
        EXPECT_EQ(server->status(), row.status);
        EXPECT_EQ(server->lastDevice(), row.lastDevice.value_or("Earlier Phone"));
        EXPECT_EQ(server->activity(), std::nullopt);
        if (!row.status && !row.lastDevice) {
            // Applies to the two version rows. A refused hello must not touch the published fields
            // even briefly, which comparing final values alone would miss.
            EXPECT_EQ(changes, 0);
        }
    }
}

TEST_F(MacSyncSessionTest, EachPutIsFiledAnsweredOrEndsTheSession) {
    startServer();
    const std::string jpeg = jpegBytes();
    // Eight bytes longer than the JPEG. Its row announces this longer count, so the length matches
    // and only the digest gives the damage away.
    const std::string damaged = "damaged " + jpeg;
    std::string upper = photoOf(jpeg).item.sha256;
    // Still the right digest, but not in the lower-case form the protocol takes. The inner cast is
    // needed because toupper is undefined for negative char values.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    struct Row {
        const char* label;
        std::function<void(MacSyncPhoto&)> change;
        // Sent after the put; less than the byte count to cut the connection.
        std::optional<std::string> bytes;
        // A reply, or none when the session ends.
        std::optional<std::string> failure;
        bool stored = false;
        // The file in the day folder when stored.
        const char* filed = nullptr;
    };
    // The first five rows each break one field of an otherwise valid put, at the edge of its
    // range: 253'402'300'800'000 ms is the first instant of the year 10000, and the edit time lies
    // one second before the year 1. They send no bytes, because the session must end on the
    // announcement alone.
    const std::vector<Row> rows{
        {"upper-case digest", [&](MacSyncPhoto& p) { p.item.sha256 = upper; }, {}, {}},
        {"byte count 0", [](MacSyncPhoto& p) { p.item.byteCount = 0; }, {}, {}},
        {"byte count 2^32", [](MacSyncPhoto& p) { p.item.byteCount = 4'294'967'296; }, {}, {}},
        {"captured in the year 10000", [](MacSyncPhoto& p) { p.capturedAt = 253'402'300'800'000.0; }, {}, {}},
        {"edited before the year 1", [](MacSyncPhoto& p) { p.edit.modifiedAt = -62'135'596'801'000.0; }, {}, {}},
        {"cut after half the bytes", [](MacSyncPhoto&) {}, jpeg.substr(0, jpeg.size() / 2), {}},
        {"damaged bytes", [&](MacSyncPhoto& p) { p.item.byteCount = static_cast<std::int64_t>(damaged.size()); },
         damaged, "A photo arrived damaged. It will be sent again."},
        {"png", [](MacSyncPhoto& p) { p.fileExtension = "png"; }, jpeg, "Unsupported original type .png."},
        {"JPG with negative sizes", [](MacSyncPhoto& p) {
             // The extension is filed in lower case, and the negative sizes are ignored in favour
             // of the 40 x 30 read from the file.
             p.fileExtension = "JPG";
             p.format = CaptureFormat::processed;
             p.pixelWidth = -5;
             p.pixelHeight = -1;
         },
         jpeg, {}, true, "Quorvel_20250703_140509.jpg"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Removed before each row, so that finding no folder afterwards proves this row received
        // nothing.
        fs::remove_all(library / ".incoming");
        auto put = photoOf(jpeg, "jpeg");
        row.change(put);
        std::optional<MacSyncMessage> reply;
        bool ended = false;
        converse([&] {
            auto& client = phone();
            client.send(MacSyncMessage::hello("Test Phone"));
            client.expect(Kind::welcome);
            client.send(MacSyncMessage::put(put));
            if (row.bytes) client.sendRaw(std::string_view(*row.bytes));
            // Three courses: an answered put is followed by a bye, a cut one by hanging up, and a
            // malformed one by waiting for the computer to close. A failure reply does not end the
            // session, so the bye is still needed.
            if (row.failure || row.stored) {
                reply = client.receive();
                client.send(MacSyncMessage::bye());
            } else if (row.bytes) {
                client.cancel();
                return;
            }
            ended = endedByComputer(client);
        });
        // `ended` stays false only in the cut row, where the phone itself hangs up and nothing is
        // left to read.
        EXPECT_TRUE(ended || (!row.failure && !row.stored && row.bytes));
        if (row.failure) {
            // The failure names the photo, so the phone knows which put was turned down.
            EXPECT_EQ(reply, MacSyncMessage::failure(*row.failure, put.item.id));
        } else if (row.stored) {
            EXPECT_EQ(reply, MacSyncMessage::stored(put.item.id, put.item.sha256));
            const auto photo = catalog->photo(put.item.id);
            ASSERT_TRUE(photo);
            EXPECT_EQ(photo->path, (library / kDayFolder / row.filed).string());
            EXPECT_EQ(photo->pixelWidth, 40);
            EXPECT_EQ(photo->pixelHeight, 30);
            EXPECT_EQ(photo->format, CaptureFormat::processed);
        } else {
            EXPECT_EQ(server->status(), "Test Phone disconnected. It will continue next time.");
            EXPECT_FALSE(catalog->photo(put.item.id));
        }
        // Malformed puts end the session before anything is received.
        if (!row.bytes) {
            EXPECT_FALSE(fs::exists(library / ".incoming"));
        }
        EXPECT_TRUE(filesUnder(".incoming").empty());
    }
    // The name has no number although several rows used the same capture time, so none of the
    // failed puts left a file behind under it.
    EXPECT_EQ(filesUnder("Originals"), std::set<std::string>{kDayFolder + "Quorvel_20250703_140509.jpg"});
}

TEST_F(MacSyncSessionTest, HeldPhotosAreNotFiledTwiceAndSameSecondNamesAreNumbered) {
    startServer();
    // Different heights make these two different photos, while photoOf gives both the same capture
    // second. That is what makes their file names collide.
    const std::string first = dngBytes(64, 48);
    const std::string second = dngBytes(64, 50);
    const auto putFirst = photoOf(first);
    const auto putSecond = photoOf(second);
    std::vector<MacSyncMessage> replies;
    // Each call is a session of its own, while `replies` keeps growing across calls. The repeated
    // put is therefore answered at index 2.
    const auto conversation = [&](const std::vector<std::pair<MacSyncPhoto, std::string>>& puts) {
        converse([&] {
            auto& client = phone();
            client.send(MacSyncMessage::hello("Test Phone"));
            client.expect(Kind::welcome);
            for (const auto& [photo, bytes] : puts) {
                sendPut(client, photo, bytes);
                replies.push_back(client.receive());
            }
            client.send(MacSyncMessage::bye());
            EXPECT_TRUE(endedByComputer(client));
        });
    };
    conversation({{putFirst, first}, {putSecond, second}});
    EXPECT_EQ(filesUnder("Originals"), (std::set<std::string>{kDayFolder + "Quorvel_20250703_140509.dng",
                                                              kDayFolder + "Quorvel_20250703_140509-2.dng"}));
    EXPECT_EQ(server->receivedThisSession(), 2);

    // Taken before the repeat, so the checks below can show that a put of a held photo leaves the
    // catalog exactly as it was.
    const auto revision = catalog->revision();
    const auto photo = catalog->photo(putFirst.item.id);
    conversation({{putFirst, first}});
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2], MacSyncMessage::stored(putFirst.item.id, putFirst.item.sha256));
    // Counted in the bye line, not in the library or the server's count.
    EXPECT_EQ(server->status()->rfind("Received 1 from Test Phone · ", 0), 0u);
    // This count runs on across conversations: two from the first, and nothing added by the
    // repeat.
    EXPECT_EQ(server->receivedThisSession(), 2);
    EXPECT_EQ(catalog->revision(), revision);
    EXPECT_EQ(catalog->photo(putFirst.item.id), photo);
    EXPECT_EQ(filesUnder("Originals").size(), 2u);
    EXPECT_TRUE(filesUnder(".incoming").empty());
}

TEST_F(MacSyncSessionTest, AFailedSaveConfirmsNothingAndTheFileStays) {
    startServer();
    const std::string dng = dngBytes(64, 48);
    const auto put = photoOf(dng);
    // Makes each database commit fail, while changes to the catalog in memory still go through.
    catalog->sqlite()->setCommitVeto([] { return true; });
    std::vector<MacSyncMessage> replies;
    converse([&] {
        auto& client = phone();
        client.send(MacSyncMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        sendPut(client, put, dng);
        replies.push_back(client.receive());
        // have and verify differ here. have counts a photo the catalog holds in memory, while
        // verify confirms only what has been saved.
        client.send(MacSyncMessage::have({put.item}));
        replies.push_back(client.receive());
        client.send(MacSyncMessage::verify({put.item}));
        replies.push_back(client.receive());
        // The same put again: held, but still not saved.
        sendPut(client, put, dng);
        replies.push_back(client.receive());
        client.send(MacSyncMessage::bye());
        EXPECT_TRUE(endedByComputer(client));
    });
    const auto unsaved =
        MacSyncMessage::failure("The Mac library couldn't be saved. The photo stays on your iPhone.", put.item.id);
    ASSERT_EQ(replies.size(), 4u);
    EXPECT_EQ(replies[0], unsaved);
    EXPECT_EQ(replies[1], MacSyncMessage::haveReply({put.item.id}));
    EXPECT_EQ(replies[2], MacSyncMessage::verified({}));
    EXPECT_EQ(replies[3], unsaved);
    // One file after two puts: the second found the photo already held and did not file it again
    // under a numbered name.
    EXPECT_EQ(filesUnder("Originals"), std::set<std::string>{kDayFolder + "Quorvel_20250703_140509.dng"});
    EXPECT_TRUE(filesUnder(".incoming").empty());
    EXPECT_EQ(server->receivedThisSession(), 0);
    // Unsaved photos are not counted, so the bye ends like one after nothing stored.
    EXPECT_EQ(server->status(), std::nullopt);

    // Once saving works again, the photo is confirmed.
    catalog->sqlite()->setCommitVeto({});
    replies.clear();
    converse([&] {
        auto& client = phone();
        client.send(MacSyncMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        // The bytes are not sent again. The file and the photo kept from the failed attempt are
        // enough for verify to confirm it.
        client.send(MacSyncMessage::verify({put.item}));
        replies.push_back(client.receive());
        client.send(MacSyncMessage::bye());
    });
    EXPECT_EQ(replies, std::vector<MacSyncMessage>{MacSyncMessage::verified({put.item.id})});
}

TEST_F(MacSyncSessionTest, OnlyNewerRecipesOfLinkedPhotosAreTaken) {
    startServer();
    const auto held = heldPhoto("held.dng", "held original");
    // Gives the computer an edit of its own at kCaptured, the time the rows below are measured
    // against.
    catalog->updatePhoto(held.id, [](CatalogPhoto& photo) {
        photo.editedAt = Date::fromMillisecondsSince1970(kCaptured);
    });
    // In the catalog but without a digest from the link, so a recipe naming it must be ignored
    // even though the id is known.
    CatalogPhoto imported;
    imported.path = (library / "imported.dng").string();
    imported.filename = "imported.dng";
    ASSERT_TRUE(catalog->addPhotos({imported}, Uuid::random(), false).empty());
    const auto recipeAt = [](double modifiedAt) {
        RAWHandoffRecipe recipe{uneditedLookRecipe(), modifiedAt, "Test Phone"};
        // Differs from the unedited look, so taking the recipe would be a real change.
        recipe.recipe.exposure = 1;
        return recipe;
    };
    struct Row {
        const char* label;
        MacSyncMessage message;
        bool taken;
    };
    // Order matters: the one recipe that is taken comes last, because it moves the photo's edit
    // time forward. The third row has exactly the computer's time, and equal is not newer.
    const std::vector<Row> rows{
        {"unknown id", MacSyncMessage::recipe(Uuid::random(), recipeAt(kCaptured + 1000)), false},
        {"not from the link", MacSyncMessage::recipe(imported.id, recipeAt(kCaptured + 1000)), false},
        {"as old as the computer's edit", MacSyncMessage::recipe(held.id, recipeAt(kCaptured)), false},
        {"in the year 10000", MacSyncMessage::recipe(held.id, recipeAt(253'402'300'800'000.0)), false},
        {"no edit", [&] {
             auto message = MacSyncMessage::recipe(held.id, recipeAt(kCaptured + 1000));
             // The factory fills in the edit, so it is removed afterwards to get a recipe message
             // without one.
             message.edit.reset();
             return message;
         }(), false},
        {"newer", MacSyncMessage::recipe(held.id, recipeAt(kCaptured + 1000)), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        changed.clear();
        const auto recipes = catalog->recipeRevision();
        std::optional<MacSyncMessage> reply;
        converse([&] {
            auto& client = phone();
            client.send(MacSyncMessage::hello("Test Phone"));
            client.expect(Kind::welcome);
            client.send(row.message);
            reply = client.receive();
            client.send(MacSyncMessage::bye());
        });
        // Ignored recipes are answered with ok as well, so the reply doesn't tell the phone
        // whether its recipe was taken.
        EXPECT_EQ(reply, MacSyncMessage::ok());
        EXPECT_EQ(catalog->recipeRevision() != recipes, row.taken);
        EXPECT_EQ(changed.size(), row.taken ? 1u : 0u);
    }
}

TEST_F(MacSyncSessionTest, ProgressCountsStoredPutsAgainstTheLatestHave) {
    startServer();
    const auto held = heldPhoto("held.dng", "held original");
    const std::string first = dngBytes(64, 48);
    const std::string second = dngBytes(64, 50);
    const std::string third = dngBytes(64, 52);
    const auto putFirst = photoOf(first);
    const auto putSecond = photoOf(second);
    const auto putThird = photoOf(third);
    std::vector<MacSyncMessage> replies;
    converse([&] {
        auto& client = phone();
        client.send(MacSyncMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        // Three offered and one held leaves two expected, which is the "of 2" in the activity
        // lines.
        client.send(MacSyncMessage::have({putFirst.item, held, putSecond.item}));
        replies.push_back(client.receive());
        std::string damaged = first;
        // Flips a single bit. The length still matches the announcement, so only the digest check
        // can catch it.
        damaged[damaged.size() / 2] ^= 1;
        sendPut(client, putFirst, damaged);  // not counted
        replies.push_back(client.receive());
        sendPut(client, putFirst, first);
        replies.push_back(client.receive());
        sendPut(client, putSecond, second);
        replies.push_back(client.receive());
        // Everything offered is held: nothing more expected, the line stays.
        client.send(MacSyncMessage::have({held, putFirst.item}));
        replies.push_back(client.receive());
        sendPut(client, putThird, third);
        replies.push_back(client.receive());
        client.send(MacSyncMessage::bye());
    });
    ASSERT_EQ(replies.size(), 6u);
    EXPECT_EQ(replies[1].kind, Kind::failure);
    EXPECT_EQ(replies[4], MacSyncMessage::haveReply({held.id, putFirst.item.id}));
    // The damaged put and its repeat both stand at "1 of 2", which is recorded once. After the
    // second have nothing is expected, so the third put shows a line without numbers.
    EXPECT_EQ(activities, (std::vector<std::optional<std::string>>{
                              "Receiving from Test Phone…", "Receiving 1 of 2 from Test Phone…",
                              "Receiving 2 of 2 from Test Phone…", "Receiving from Test Phone…", std::nullopt}));
    EXPECT_EQ(server->status()->rfind("Received 3 from Test Phone · ", 0), 0u);
}

TEST_F(MacSyncSessionTest, SwitchingOffMidSessionLeavesTheStatusLine) {
    startServer();
    server->setStatus("Earlier line");
    converse([&] {
        auto& client = phone();
        client.send(MacSyncMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        // Never sent. It leaves the computer expecting a photo at the moment it is switched off.
        client.send(MacSyncMessage::have({photoOf("offered").item}));
        client.expect(Kind::haveReply);
        // Posted, not called directly, because this is the phone thread. The server is stopped by
        // the test thread, which is draining the executor inside converse.
        executor.post([&] { server->stop(); });
        EXPECT_TRUE(endedByComputer(client));
    });
    EXPECT_EQ(server->status(), "Earlier line");
    EXPECT_EQ(server->activity(), std::nullopt);
}

TEST_F(MacSyncSessionTest, TwoPhonesPuttingTheSameNewPhotoLeaveOneFileAndOnePhoto) {
    // The first session to read the new file's metadata waits there until the other is done.
    std::mutex mutex;
    std::condition_variable released;
    bool waiting = false;
    bool release = false;
    // Runs within a session. The first caller reports that it has arrived and waits, giving up the
    // mutex meanwhile; the second finds `waiting` set and passes straight through. The 15 s limit
    // stays below the 20 s of converse, so a missed signal can't hold up the test for good.
    startServer([&](const Uuid&) {
        std::unique_lock lock(mutex);
        if (waiting) return;
        waiting = true;
        released.notify_all();
        released.wait_for(lock, std::chrono::seconds(15), [&] { return release; });
    });
    const std::string dng = dngBytes(64, 48);
    const auto put = photoOf(dng);
    // Sized in advance, because the second phone's answer arrives first and is stored by position.
    std::vector<MacSyncMessage> replies(2);
    converse([&] {
        auto& first = phone();
        auto& second = phone();
        first.send(MacSyncMessage::hello("First Phone"));
        first.expect(Kind::welcome);
        second.send(MacSyncMessage::hello("Second Phone"));
        second.expect(Kind::welcome);
        sendPut(first, put, dng);
        {
            std::unique_lock lock(mutex);
            // Waits until the first session is inside the hook. Without this, either put could get
            // there first and the file name checked below would vary.
            released.wait_for(lock, std::chrono::seconds(15), [&] { return waiting; });
        }
        sendPut(second, put, dng);
        // The second put completes while the first is held back, so it is the one that adds the
        // photo to the catalog.
        replies[1] = second.receive();
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        replies[0] = first.receive();
        first.send(MacSyncMessage::bye());
        second.send(MacSyncMessage::bye());
    });
    EXPECT_EQ(replies[0], MacSyncMessage::stored(put.item.id, put.item.sha256));
    EXPECT_EQ(replies[1], MacSyncMessage::stored(put.item.id, put.item.sha256));
    // The first session had already taken the plain name, so the second filed under "-2". When the
    // first resumed, it found the photo held, removed its own copy and still answered stored.
    EXPECT_EQ(filesUnder("Originals"), std::set<std::string>{kDayFolder + "Quorvel_20250703_140509-2.dng"});
    EXPECT_EQ(catalog->photos().size(), 1u);
    EXPECT_EQ(catalog->photo(put.item.id)->path, (library / kDayFolder / "Quorvel_20250703_140509-2.dng").string());
    // Both phones were told stored, but only the put that added the photo is counted.
    EXPECT_EQ(server->receivedThisSession(), 1);
    EXPECT_TRUE(filesUnder(".incoming").empty());
}

}  // namespace
}  // namespace quorvel
