// A stand-in for the RAW open check program, started by RawOpenProbeTest with the program's
// calling convention. The first byte it fetches picks what it does:
//   'S' crashes, 'H' hangs (without an alarm of its own), 'B' asks for bytes past the end
//   (and says the check could not run when that is refused); anything else is checked: it
//   fetches the rest in two requests, and the last four bytes must be the FNV-1a hash of the
//   others, no other descriptor above 2 open and the environment empty; it exits "opened"
//   when all hold, "refused" otherwise.
#include "platform/codecs/detail/RawCheckProtocol.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    using namespace quorvel::codecs::detail;
    if (argc != 3) return kRawCheckNotRun;
    std::vector<std::uint8_t> bytes(std::strtoull(argv[2], nullptr, 10));
    if (bytes.empty() || !fetchRawCheckBytes(0, 1, bytes.data())) return kRawCheckNotRun;
    if (bytes[0] == 'S') std::raise(SIGSEGV);
    if (bytes[0] == 'H') {
        for (;;) pause();
    }
    if (bytes[0] == 'B') return fetchRawCheckBytes(bytes.size(), 1, bytes.data()) ? kRawCheckOpened : kRawCheckNotRun;

    const std::size_t third = bytes.size() / 3;
    if (third < 1 || !fetchRawCheckBytes(1, third - 1, bytes.data() + 1) ||
        !fetchRawCheckBytes(third, bytes.size() - third, bytes.data() + third))
        return kRawCheckNotRun;
    if (bytes.size() < 4) return kRawCheckRefused;
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i + 4 < bytes.size(); ++i) hash = (hash ^ bytes[i]) * 16777619u;
    std::uint32_t stored = 0;
    for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i) stored = (stored << 8) | bytes[i];
    bool othersClosed = true;
    for (int fd = kRawCheckFd + 1; fd < 1024; ++fd) othersClosed = othersClosed && fcntl(fd, F_GETFD) < 0;
    const bool ok = hash == stored && othersClosed && environ[0] == nullptr;
    return ok ? kRawCheckOpened : kRawCheckRefused;
}
