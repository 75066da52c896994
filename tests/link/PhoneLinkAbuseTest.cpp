// The link server under abuse and trouble: floods of strangers, too many phones, silent
// peers, originals whose bytes and name disagree, a disk that cannot take an original.
#include "PhoneLinkSessionFixture.hpp"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <fstream>

namespace quorvel {
namespace {

// Entries of a /proc/self folder ("task": threads, "fd": open descriptors, the listing's own
// included).
int countEntries(const char* folder) {
    DIR* listing = ::opendir(folder);
    if (!listing) return -1;
    int count = 0;
    while (const dirent* entry = ::readdir(listing))
        if (entry->d_name[0] != '.') ++count;
    ::closedir(listing);
    return count;
}

int threadCount() { return countEntries("/proc/self/task"); }
int descriptorCount() { return countEntries("/proc/self/fd"); }

// Resident memory in KiB.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A TCP connection to 127.0.0.1:`port` from the loopback address `source`, so one test can be
// many peers; -1 when it cannot be made. `abortive`: closing it resets the connection, as a
// port scanner does, so thousands of them leave no ports waiting behind.
int connectFrom(const std::string& source, std::uint16_t port, bool abortive = false) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // The port is chosen at connect, per destination, not reserved at bind.
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    if (abortive) {
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

class PhoneLinkAbuseTest : public PhoneLinkSessionTest {};

// How long the phone may wait for its welcome during a flood. The sanitizer build runs every
// step several times slower, so it gets more.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;  // the sanitizer keeps freed memory in quarantine
constexpr double kPairingSeconds = 3;
#else
constexpr bool kMeasuresMemory = true;
constexpr double kPairingSeconds = 1;
#endif

TEST_F(PhoneLinkAbuseTest, AFloodOfStrangersCostsNoThreadAndThePhoneStillPairs) {
    startServer({}, [](PhoneLinkServerServices& services) {
        // The program's own limits and handshake time, so held connections must be evicted.
        services.makeListener = tlsListenerFactory("127.0.0.1");
    });
    const std::uint16_t port = *server->port();
    constexpr int kIdle = 200;
    constexpr int kChurn = 2'000;
    constexpr int kPairings = 5;
    const int threadsBefore = threadCount();
    const int descriptorsBefore = descriptorCount();
    const long residentBefore = residentKiB();

    std::atomic<int> running{2};
    std::atomic<bool> phoneDone{false};
    std::atomic<int> held{0};
    std::vector<int> idle;
    // Idle connections from four addresses, with quick connect-and-close cycles from a fifth
    // in between; bounded in count, and in time by the fixture's limits.
    std::thread stranger([&] {
        // At least kChurn cycles, and on until the phone is done.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; (i < kChurn || !phoneDone.load()) && i < 10 * kChurn &&
                        std::chrono::steady_clock::now() < end;
             ++i) {
            if (i % (kChurn / kIdle) == 0 && static_cast<int>(idle.size()) < kIdle) {
                const int fd = connectFrom("127.0.0." + std::to_string(2 + idle.size() % 4), port);
                if (fd >= 0) {
                    idle.push_back(fd);
                    ++held;
                }
            }
            const int fd = connectFrom("127.0.0.6", port, true);
            if (fd >= 0) ::close(fd);
        }
        --running;
    });
    std::vector<double> pairings;
    std::string phoneError;
    std::thread phoneThread([&] {
        try {
            for (int i = 0; i < kPairings; ++i) {
                const auto began = std::chrono::steady_clock::now();
                auto client = LinkTestClient::connect(port, kCode);
                client->send(PhoneLinkMessage::hello("Test Phone"));
                client->expect(Kind::welcome);
                pairings.push_back(
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
                client->send(PhoneLinkMessage::bye());
                // Spread over the flood.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } catch (const std::exception& error) {
            phoneError = error.what();
        }
        phoneDone = true;
        --running;
    });

    int mostThreads = 0;
    int mostServerDescriptors = 0;
    long mostResident = 0;
    const bool finished = pumpUntil([&] {
        mostThreads = std::max(mostThreads, threadCount());
        mostServerDescriptors = std::max(mostServerDescriptors, descriptorCount() - held.load());
        mostResident = std::max(mostResident, residentKiB());
        return running.load() == 0;
    });
    phoneThread.join();
    stranger.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(phoneError, "");

    // Two test threads, at most two phone sessions ending, nothing per stranger.
    EXPECT_LE(mostThreads, threadsBefore + 6);
    // Eight connections in their handshake, a phone at both ends, a connection being made.
    EXPECT_LE(mostServerDescriptors, descriptorsBefore + 16);
    if (kMeasuresMemory) {
        EXPECT_LE(mostResident, residentBefore + 64 * 1024);
    }
    EXPECT_EQ(pairings.size(), static_cast<std::size_t>(kPairings));
    for (const double seconds : pairings) EXPECT_LT(seconds, kPairingSeconds);
    EXPECT_EQ(server->status(), std::nullopt);

    // Once the strangers hang up, the server holds nothing of theirs.
    for (const int fd : idle) ::close(fd);
    held = 0;
    EXPECT_TRUE(pumpUntil([&] {
        return server->runningSessionCount() == 0 && server->handshakesInProgress() == 0 &&
               descriptorCount() <= descriptorsBefore;
    }));
}

TEST_F(PhoneLinkAbuseTest, AFifthPhoneClosesTheOldestIdleSessionNotABusyOne) {
    startServer();
    const std::string dng = dngBytes(64, 48);
    const auto put = photoOf(dng);
    std::atomic<bool> busy{false};
    std::atomic<bool> go{false};
    std::atomic<bool> done{false};
    std::vector<std::string> lines;
    auto statusLines = server->didChange.connect([&] {
        if (server->status() && (lines.empty() || lines.back() != *server->status())) lines.push_back(*server->status());
    });
    std::vector<PhoneLinkMessage> replies;
    bool secondEnded = false;
    std::string error;
    std::thread phones([&] {
        try {
            std::vector<LinkTestClient*> open;
            for (int i = 1; i <= 4; ++i) {
                auto& client = phone();
                client.send(PhoneLinkMessage::hello("Phone " + std::to_string(i)));
                client.expect(Kind::welcome);
                open.push_back(&client);
            }
            // The first is busy receiving an original when the fifth comes.
            open[0]->send(PhoneLinkMessage::put(put));
            open[0]->sendRaw(std::string_view(dng).substr(0, dng.size() / 2));
            busy = true;
            for (int i = 0; i < 20'000 && !go.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            auto& fifth = phone();
            fifth.send(PhoneLinkMessage::hello("Phone 5"));
            replies.push_back(fifth.receive());
            secondEnded = endedByComputer(*open[1]);
            open[0]->sendRaw(std::string_view(dng).substr(dng.size() / 2));
            replies.push_back(open[0]->receive());
            for (LinkTestClient* client : {open[0], open[2], open[3], &fifth}) client->send(PhoneLinkMessage::bye());
        } catch (const std::exception& e) {
            error = e.what();
        }
        go = true;
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return busy.load() && server->activity() == "Receiving from Phone 1…"; }));
    go = true;
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    if (!done.load()) {
        std::lock_guard lock(clientsMutex);
        for (auto& client : clients) client->cancel();
    }
    phones.join();
    EXPECT_TRUE(pumpUntil([&] { return server->runningSessionCount() == 0; }));
    EXPECT_EQ(error, "");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].kind, Kind::welcome);
    EXPECT_EQ(replies[1], PhoneLinkMessage::stored(put.item.id, put.item.sha256));
    EXPECT_TRUE(secondEnded);
    // Closed to make room, not lost: no line about it, only the bye lines.
    for (const auto& line : lines) EXPECT_EQ(line.rfind("Received 1 from Phone 1 · ", 0), 0u) << line;
}

TEST_F(PhoneLinkAbuseTest, ASilentPhoneEndsTheSessionAsTimedOut) {
    startServer({}, [](PhoneLinkServerServices& services) {
        services.messageTimeoutSeconds = 0.3;
        services.transferTimeoutSeconds = 0.3;
    });
    const std::string jpeg = jpegBytes();
    struct Row {
        const char* label;
        std::function<void(LinkTestClient&, const PhoneLinkPhoto&)> script;
    };
    const std::vector<Row> rows{
        {"silent after welcome", [](LinkTestClient&, const PhoneLinkPhoto&) {}},
        {"a header announcing 8 MiB, then one byte",
         [](LinkTestClient& client, const PhoneLinkPhoto&) { client.sendFrame(8'388'608, "{"); }},
        {"half an original, then nothing",
         [&](LinkTestClient& client, const PhoneLinkPhoto& photo) {
             client.send(PhoneLinkMessage::put(photo));
             client.sendRaw(std::string_view(jpeg).substr(0, jpeg.size() / 2));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        server->setStatus(std::string("An earlier line."));
        const auto photo = photoOf(jpeg, "jpg");
        converse([&] {
            auto& client = phone();
            client.send(PhoneLinkMessage::hello("Test Phone"));
            client.expect(Kind::welcome);
            row.script(client, photo);
            EXPECT_TRUE(endedByComputer(client));
        });
        EXPECT_EQ(server->status(), "Test Phone disconnected. It will continue next time.");
        EXPECT_EQ(server->activity(), std::nullopt);
        EXPECT_TRUE(filesUnder(".incoming").empty());
        EXPECT_FALSE(catalog->photo(photo.item.id));
    }
}

TEST_F(PhoneLinkAbuseTest, TheBytesDecideTheStoredTypeNotTheNameTheyCameWith) {
    startServer();
    const std::string jpeg = jpegBytes();
    const std::string heic = text(testing::makeHeic(40, 30));
    const std::string dng = dngBytes(64, 48);
    const std::string png = text(testing::makePng(40, 30));
    struct Row {
        const char* label;
        std::string extension;
        const std::string& bytes;
        // The file's extension when stored, or the failure sent.
        std::optional<std::string> stored;
        std::optional<std::string> failure;
    };
    const std::vector<Row> rows{
        {"JPEG named heic", "heic", jpeg, "jpg", {}},
        {"JPEG named JPEG", "JPEG", jpeg, "jpeg", {}},
        {"HEIC named jpg", "jpg", heic, "heic", {}},
        {"HEIC named heif", "heif", heic, "heif", {}},
        {"DNG named jpeg", "jpeg", dng, "dng", {}},
        {"JPEG named png", "png", jpeg, "jpg", {}},
        {"PNG named jpg", "jpg", png, {}, "Unsupported original type .jpg."},
        {"PNG named png", "png", png, {}, "Unsupported original type .png."},
    };
    int second = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto put = photoOf(row.bytes, row.extension);
        // A second of its own, so each file keeps its plain name.
        put.capturedAt = kCaptured + 1000.0 * second;
        std::optional<PhoneLinkMessage> reply;
        converse([&] {
            auto& client = phone();
            client.send(PhoneLinkMessage::hello("Test Phone"));
            client.expect(Kind::welcome);
            sendPut(client, put, row.bytes);
            reply = client.receive();
            client.send(PhoneLinkMessage::bye());
        });
        const auto photo = catalog->photo(put.item.id);
        if (row.stored) {
            EXPECT_EQ(reply, PhoneLinkMessage::stored(put.item.id, put.item.sha256));
            char name[64];
            std::snprintf(name, sizeof name, "Quorvel_20250703_1405%02d.%s", 9 + second, row.stored->c_str());
            ASSERT_TRUE(photo);
            EXPECT_EQ(photo->filename, name);
            EXPECT_EQ(testing::readText(library / kDayFolder / name), row.bytes);
            ++second;
        } else {
            EXPECT_EQ(reply, PhoneLinkMessage::failure(*row.failure, put.item.id));
            EXPECT_FALSE(photo);
        }
        EXPECT_TRUE(filesUnder(".incoming").empty());
    }
    EXPECT_EQ(filesUnder("Originals").size(), 6u);
}

TEST_F(PhoneLinkAbuseTest, AFileTheDiskCannotTakeIsToldToThePhoneThenTheSessionEnds) {
    startServer();
    const std::string dng = dngBytes();
    const auto put = photoOf(dng);
    // Files may not grow past 256 KiB for the rest of this test process: writing the 1.5 MiB
    // original fails as a full disk would (with EFBIG instead of ENOSPC).
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::optional<PhoneLinkMessage> reply;
    bool ended = false;
    converse([&] {
        auto& client = phone();
        client.send(PhoneLinkMessage::hello("Test Phone"));
        client.expect(Kind::welcome);
        // The computer takes every byte, so the phone, done sending, reads the answer.
        sendPut(client, put, dng);
        reply = client.receive();
        ended = endedByComputer(client);
    });
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_EQ(reply, PhoneLinkMessage::failure("The Mac couldn't save a photo: " + std::string(std::strerror(EFBIG)),
                                             put.item.id));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(filesUnder(".incoming").empty());
    EXPECT_FALSE(catalog->photo(put.item.id));
    EXPECT_EQ(server->status(), "Test Phone disconnected. It will continue next time.");
}

}  // namespace
}  // namespace quorvel
