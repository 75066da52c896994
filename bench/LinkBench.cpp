// Receiving one 256 MiB original from the phone: the real server and session over loopback TLS,
// the file hashed as it is written, flushed, moved into the day folder and saved in a real
// catalog. The reference is SHA-256 alone over the same bytes in memory, in the same run; the
// "xHash" counter is the put's rate as a share of the hash's (goal: at least 0.5).
#include "catalog/Catalog.hpp"
#include "catalog/UneditedRecipe.hpp"
#include "link/ListeningPhoneLinkServer.hpp"
#include "link/PhoneLinkListener.hpp"
#include "platform/concurrency/ManualExecutor.hpp"
#include "platform/defaults/InMemoryUserDefaults.hpp"
#include "support/LinkTestClient.hpp"
#include "support/TempFolder.hpp"
#include "support/TemporaryHome.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvel {
namespace {

// 268,435,456 bytes. The size must stay a multiple of 8, because original() fills its buffer eight
// bytes at a time without a check at the end.
constexpr std::size_t kBytes = std::size_t{256} << 20;
const std::string kCode = "WXYZ-2345-6789-ABCD";

// Made once and shared by the hash and the put. The fixed seed gives the same bytes, and so the
// same digest, in each run.
const std::vector<std::uint8_t>& original() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> made(kBytes);
        std::mt19937_64 random(42);
        for (std::size_t i = 0; i < made.size(); i += 8) {
            const std::uint64_t value = random();
            // Takes the random value apart from its lowest byte up, so the bytes do not depend on
            // the machine's byte order.
            for (std::size_t k = 0; k < 8; ++k) made[i + k] = static_cast<std::uint8_t>(value >> (8 * k));
        }
        // The computer files an original by the type its bytes announce: these begin as a JPEG.
        made[0] = 0xFF;
        made[1] = 0xD8;
        made[2] = 0xFF;
        return made;
    }();
    return bytes;
}

// Hashes the buffer in one call and returns lower-case hex, two characters per byte: 64 for
// SHA-256. Throws if OpenSSL reports a failure.
std::string sha256Hex(const std::vector<std::uint8_t>& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        // The high half comes first: 0xA5 becomes "a5".
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

double seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Best of three hashes of the whole buffer.
double hashSeconds() {
    // The three hashes run once per process. The fastest counts, since interference from other
    // work can only add time; 1e9 is merely a start value that a real run falls below.
    static const double best = [] {
        double fastest = 1e9;
        for (int i = 0; i < 3; ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(sha256Hex(original()));
            fastest = std::min(fastest, seconds(start));
        }
        return fastest;
    }();
    return best;
}

void BM_Sha256Alone(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(sha256Hex(original()));
        state.SetIterationTime(seconds(start));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_Sha256Alone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The phone runs on its own thread and talks to the server over the socket, while this thread
// keeps draining the executor that the server and the catalog post to. The time of an iteration is
// measured on the phone's side and handed over by SetIterationTime.
void BM_LinkPut256MiB(benchmark::State& state) {
    (void)testing::temporaryHome();
    // Declared first and so destroyed last: the folder outlives the catalog and the server that
    // use it.
    testing::TempFolder root;
    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    defaults.setBool(ListeningPhoneLinkServer::enabledKey, true);
    CatalogServices catalogServices;
    catalogServices.executor = &executor;
    Catalog catalog(std::move(catalogServices), root / "Library");
    catalog.load();
    PhoneLinkServerServices services{executor, defaults, root / "Library", tlsListenerFactory("127.0.0.1"), nullptr, {},
                                   root / "code", std::string("Bench Computer"),
                                   [] { return std::optional(kCode); }};
    // Must be set before services is moved into the server. The server gets a plain pointer, so
    // the catalog has to outlive it.
    services.catalog = &catalog;
    auto server = std::make_unique<ListeningPhoneLinkServer>(std::move(services));
    server->start();
    // Runs posted work until done() holds, with a short sleep between rounds. The last drain picks
    // up what was posted between the previous drain and the moment done() became true. There is no
    // time limit.
    const auto pump = [&](const std::function<bool()>& done) {
        while (!done()) {
            executor.drain();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        executor.drain();
    };
    // The phone thread dereferences server->port(), so the server must be listening before the
    // first iteration.
    pump([&] { return server->isListening(); });

    const std::string digest = sha256Hex(original());
    const double reference = hashSeconds();
    double total = 0;
    for (auto _ : state) {
        PhoneLinkPhoto photo;
        // A new id for each iteration makes each put a photo of its own, though bytes and digest
        // repeat; the same id finds the filed copy afterwards.
        photo.item = {Uuid::random(), digest, static_cast<std::int64_t>(kBytes)};
        photo.capturedAt = 1'751'551'509'000.0;
        photo.format = CaptureFormat::bayerRAW;
        photo.fileExtension = "jpg";
        photo.edit = {uneditedLookRecipe(), photo.capturedAt, "Bench Phone"};
        // Only done is polled while the phone thread runs, so only it is atomic. elapsed and
        // failure are read after join().
        std::atomic<bool> done{false};
        double elapsed = 0;
        std::string failure;
        std::thread phone([&] {
            try {
                auto client = testing::LinkTestClient::connect(*server->port(), kCode);
                client->send(PhoneLinkMessage::hello("Bench Phone"));
                client->expect(PhoneLinkMessage::Kind::welcome);
                // The clock starts after the welcome, so connecting and pairing are left out. It
                // stops at the stored reply, so the time covers the server's work up to that
                // answer and not just the sending.
                const auto start = std::chrono::steady_clock::now();
                client->send(PhoneLinkMessage::put(photo));
                client->sendRaw(std::span<const std::uint8_t>(original()));
                client->expect(PhoneLinkMessage::Kind::stored);
                elapsed = seconds(start);
                client->send(PhoneLinkMessage::bye());
            } catch (const std::exception& error) {
                // An exception that left the thread would end the program. It is kept as text
                // instead, and done is still set below, without which the pump would wait forever.
                failure = error.what();
            }
            done = true;
        });
        pump([&] { return done.load(); });
        phone.join();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(elapsed);
        total += elapsed;
        // Keep the disk from filling over the iterations.
        if (const auto filed = catalog.photo(photo.item.id)) std::filesystem::remove(filed->path);
    }
    // Lets the last session end before the server goes. The drain after the reset runs what is
    // still queued while the executor and the catalog exist.
    pump([&] { return server->runningSessionCount() == 0; });
    server.reset();
    executor.drain();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
    if (state.iterations() > 0 && total > 0) {
        // Total bytes over total time, not a mean of rates. Three puts in 1.5 s give about 537
        // MB/s; against a hash of 0.2 s, about 1342 MB/s, xHash is 0.4.
        const double putRate = static_cast<double>(kBytes) * static_cast<double>(state.iterations()) / total;
        const double hashRate = static_cast<double>(kBytes) / reference;
        state.counters["putMBps"] = putRate / 1e6;
        state.counters["hashMBps"] = hashRate / 1e6;
        state.counters["xHash"] = putRate / hashRate;
    }
}
// The count is fixed at three, so the library does not add iterations of 256 MiB each to reach its
// usual minimum time.
BENCHMARK(BM_LinkPut256MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quorvel

BENCHMARK_MAIN();
