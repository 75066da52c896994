// A stand-in for the RAW open check program, started by RawOpenProbeTest with the program's
// calling convention. The first byte it is handed picks what it does:
//   'S' crashes, 'H' hangs (without an alarm of its own), 'N' says the check could not run;
//   anything else is checked: the last four bytes must be the FNV-1a hash of the others, the
//   descriptor sealed against writes, no other descriptor above 2 open and the environment
//   empty; it exits "opened" when all hold, "refused" otherwise.
#include "platform/codecs/detail/RawCheckProtocol.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <vector>

extern char** environ;

int main() {
    using namespace quorvel::codecs::detail;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(kRawCheckBytesFd, chunk, sizeof chunk);
        if (n < 0) return kRawCheckRefused;
        if (n == 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (bytes.empty()) return kRawCheckRefused;
    if (bytes[0] == 'S') std::raise(SIGSEGV);
    if (bytes[0] == 'H') {
        for (;;) pause();
    }
    if (bytes[0] == 'N') return kRawCheckNotRun;

    if (bytes.size() < 4) return kRawCheckRefused;
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) hash = (hash ^ bytes[i]) * 16777619u;
    std::uint32_t stored = 0;
    for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i) stored = (stored << 8) | bytes[i];
    const int seals = fcntl(kRawCheckBytesFd, F_GET_SEALS);
    bool othersClosed = true;
    for (int fd = kRawCheckBytesFd + 1; fd < 1024; ++fd) othersClosed = othersClosed && fcntl(fd, F_GETFD) < 0;
    const bool ok = hash == stored && seals >= 0 && (seals & F_SEAL_WRITE) && othersClosed && environ[0] == nullptr;
    return ok ? kRawCheckOpened : kRawCheckRefused;
}
