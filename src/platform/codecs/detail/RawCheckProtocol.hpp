#pragma once
// Internal: how the RAW open check program (rawcheck/RawCheckMain.cpp) and the process that
// starts it (RawOpenProbe.cpp) talk.
//
// The program is started with two arguments, its time limit in whole seconds and the number
// of bytes to open, an empty environment and no descriptor but 0-2 and kRawCheckFd, a stream
// socket to the starting process. It reads the bytes it needs on demand: it sends a request,
// two 64-bit numbers in its own byte order (offset, length), and the starter answers with
// exactly those bytes; a request outside the bytes is answered by closing the socket. It
// answers with its exit status alone. The header parse reads a few kilobytes of a 50 MB
// original, so nothing is copied that it does not read.
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>

namespace quorvel::codecs::detail {

inline constexpr int kRawCheckFd = 3;
inline constexpr int kRawCheckOpened = 0;   // LibRaw opened the bytes
inline constexpr int kRawCheckRefused = 3;  // LibRaw refused them with an error
// The check could not run (its arguments or the starter's answers were wrong); the starter
// checks another way. The dynamic loader's own failure status, 127, means the same.
inline constexpr int kRawCheckNotRun = 125;
// Anything else (a signal, another status) means the open did not finish normally.
inline constexpr char kRawCheckProgramName[] = "quorvel-raw-check";

struct RawCheckRequest {
    std::uint64_t offset;
    std::uint64_t length;
};

// The program's side: asks for `length` bytes at `offset` and reads them into `into`. False
// when the starter refused or went away.
inline bool fetchRawCheckBytes(std::uint64_t offset, std::uint64_t length, std::uint8_t* into) {
    const RawCheckRequest request{offset, length};
    const auto* out = reinterpret_cast<const char*>(&request);
    for (std::size_t sent = 0; sent < sizeof request;) {
        const ssize_t n = send(kRawCheckFd, out + sent, sizeof request - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    for (std::uint64_t got = 0; got < length;) {
        const ssize_t n = recv(kRawCheckFd, into + got, static_cast<std::size_t>(length - got), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::uint64_t>(n);
    }
    return true;
}

}  // namespace quorvel::codecs::detail
