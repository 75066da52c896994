#pragma once
// Whole phone conversations against the real server: the TLS listener on 127.0.0.1, a real
// catalog in a temporary library, real files and the real metadata reader. The phone is the
// protocol module's test client, scripted on a thread of its own while the test thread runs
// the main executor. Every conversation is bounded in time.
#include "catalog/Catalog.hpp"
#include "catalog/CatalogSQLite.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "link/ListeningPhoneLinkServer.hpp"
#include "link/PhoneLinkError.hpp"
#include "link/PhoneLinkSession.hpp"
#include "link/Sha256OfFile.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "link/PhoneLinkListener.hpp"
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
using Kind = PhoneLinkMessage::Kind;

[[maybe_unused]] const auto& home = testing::temporaryHome();
// Day folders and file names follow the local time zone; the tests fix it.
[[maybe_unused]] const bool utc = [] {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    return true;
}();

const std::string kCode = "WXYZ-2345-6789-ABCD";
// 2025-07-03 14:05:09 UTC, in milliseconds since 1970.
constexpr double kCaptured = 1'751'551'509'000.0;
const std::string kDayFolder = "Originals/2025/2025-07-03/";

std::string text(const testing::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The 1024 x 768 DNG is 1.5 MiB of raw data.
std::string dngBytes(int width = 1024, int height = 768) {
    testing::DngOptions options;
    options.width = width;
    options.height = height;
    return text(testing::makeDng(options));
}

std::string jpegBytes() { return text(testing::makeJpeg(testing::testPattern(40, 30), 90)); }

class PhoneLinkSessionTest : public ::testing::Test {
public:
    PhoneLinkSessionTest() {
        CatalogServices catalogServices;
        catalogServices.executor = &executor;
        catalog = std::make_unique<Catalog>(std::move(catalogServices), library);
        catalog->load();
        defaults.setBool(ListeningPhoneLinkServer::enabledKey, true);
    }

    ~PhoneLinkSessionTest() override {
        for (auto& client : clients) client->cancel();
        if (server) {
            EXPECT_TRUE(pumpUntil([&] { return server->runningSessionCount() == 0; }));
        }
        server.reset();
        executor.drain();
    }

    // `adjust` changes the services before the server is made (limits, deadlines, a clock).
    void startServer(std::function<void(const Uuid&)> metadataRead = {},
                     const std::function<void(PhoneLinkServerServices&)>& adjust = {}) {
        TlsListenerLimits limits;
        limits.handshakeTimeout = std::chrono::seconds(1);
        PhoneLinkServerServices services{executor, defaults, library, tlsListenerFactory("127.0.0.1", limits),
                                       nullptr, {}, root / "code", std::string("Test Computer"),
                                       [] { return std::optional(kCode); }};
        services.catalog = catalog.get();
        services.openTimeoutSeconds = 1;
        services.metadataRead = std::move(metadataRead);
        services.clock = [this] { return clockNow.load(); };
        if (adjust) adjust(services);
        server = std::make_unique<ListeningPhoneLinkServer>(std::move(services));
        server->setPhotoChanged([this](const Uuid& id) { changed.push_back(id); });
        watch = server->didChange.connect([this] {
            const auto last = activities.empty() ? std::nullopt : activities.back();
            if (server->activity() != last) activities.push_back(server->activity());
        });
        server->start();
        ASSERT_TRUE(pumpUntil([&] { return server->isListening(); }));
    }

    template <class Predicate>
    bool pumpUntil(Predicate done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            executor.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        executor.drain();
        return true;
    }

    // A connected phone; the fixture cuts it when a conversation overruns.
    LinkTestClient& phone(const std::string& code = kCode) {
        auto client = LinkTestClient::connect(*server->port(), code);
        std::lock_guard lock(clientsMutex);
        clients.push_back(std::move(client));
        return *clients.back();
    }

    // Runs `script` as the phones while this thread serves the main executor, then waits for
    // every session to end. Fails the test when either takes longer than 20 s.
    void converse(const std::function<void()>& script) {
        std::atomic<bool> done{false};
        std::string error;
        std::thread phones([&] {
            try {
                script();
            } catch (const std::exception& e) {
                error = std::string("phone: ") + e.what();
            }
            done = true;
        });
        if (!pumpUntil([&] { return done.load(); })) {
            ADD_FAILURE() << "the conversation did not finish in time";
            std::lock_guard lock(clientsMutex);
            for (auto& client : clients) client->cancel();
        }
        phones.join();
        EXPECT_EQ(error, "");
        // A handshake's outcome is posted before the listener lets it go.
        EXPECT_TRUE(pumpUntil([&] { return server->runningSessionCount() == 0 && server->handshakesInProgress() == 0; }));
    }

    // The photo a put announces for `bytes`.
    PhoneLinkPhoto photoOf(const std::string& bytes, const std::string& extension = "dng",
                         std::optional<Uuid> id = std::nullopt) {
        const auto file = root / "hashed";
        testing::writeText(file, bytes);
        const auto digest = sha256OfFile(file);
        PhoneLinkPhoto photo;
        photo.item = {id.value_or(Uuid::random()), digest.sha256, digest.byteCount};
        photo.capturedAt = kCaptured;
        photo.format = CaptureFormat::bayerRAW;
        photo.fileExtension = extension;
        photo.edit = {uneditedLookRecipe(), kCaptured + 60'000, "Test Phone"};
        return photo;
    }

    // A photo received in an earlier session, with its file in the library.
    PhoneLinkItem heldPhoto(const std::string& name, const std::string& bytes) {
        const auto file = library / name;
        testing::writeText(file, bytes);
        const auto put = photoOf(bytes);
        CatalogPhoto photo;
        photo.id = put.item.id;
        photo.path = file.string();
        photo.filename = name;
        photo.isManaged = true;
        photo.fileSize = put.item.byteCount;
        photo.syncSHA256 = put.item.sha256;
        EXPECT_TRUE(catalog->addPhotos({photo}, Uuid::random(), false).empty());
        return put.item;
    }

    std::set<std::string> filesUnder(const std::string& folder) const {
        std::set<std::string> names;
        if (!fs::exists(library / folder)) return names;
        for (const auto& entry : fs::recursive_directory_iterator(library / folder))
            if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), library).string());
        return names;
    }

    ManualExecutor executor;
    // The server's clock for the pause between wrong-code lines, in seconds.
    std::atomic<double> clockNow{1000};
    InMemoryUserDefaults defaults;
    TempFolder root;
    fs::path library = root / "Library";
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<ListeningPhoneLinkServer> server;
    std::mutex clientsMutex;
    std::vector<std::unique_ptr<LinkTestClient>> clients;
    std::vector<Uuid> changed;
    std::vector<std::optional<std::string>> activities;
    Connection watch;
};

void sendPut(LinkTestClient& client, const PhoneLinkPhoto& photo, const std::string& bytes) {
    client.send(PhoneLinkMessage::put(photo));
    client.sendRaw(std::string_view(bytes));
}

// A plain TCP connection to the server's port on 127.0.0.1, for peers that speak no TLS.
[[maybe_unused]] int plainConnect(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// The computer ends the conversation without a word: the next read finds the stream closed.
bool endedByComputer(LinkTestClient& client) {
    try {
        client.receive();
        return false;
    } catch (const PhoneLinkError& error) {
        return error.kind() == PhoneLinkError::Kind::closed || error.kind() == PhoneLinkError::Kind::connection;
    }
}

[[maybe_unused]] bool contains(const std::vector<std::optional<std::string>>& lines, const std::string& line) {
    for (const auto& entry : lines)
        if (entry == line) return true;
    return false;
}


}  // namespace
}  // namespace quorvel
