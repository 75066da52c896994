#pragma once
// Internal: LibRaw's header parser (0.20) crashes on some damaged TIFF-based files, and a
// crash there would take the whole program down while merely identifying a file. Before
// outside bytes are first opened in this process, they are opened once in a short-lived
// child process; only bytes the child opened without crashing are opened here. The
// parser is deterministic, so later opens of the same bytes (each decode reopens them)
// need no second check.
//
// The child is a small program of ours (quorvel-raw-check, see RawCheckProtocol.hpp) started
// with posix_spawn, which reads the bytes its parse reaches from this process over a socket:
// unlike a fork, starting it neither copies this process's page tables nor write-protects its
// pages, which would cost every thread a copy-on-write fault on each page it writes
// afterwards, and nothing of the file is copied that the parse does not read. When that
// program is missing or cannot be started, the check runs in a forked child as before.
#include <cstdint>
#include <optional>
#include <span>

namespace quorvel::codecs::detail {

enum class RawProbeResult {
    opens,    // LibRaw opened the bytes in the child
    refused,  // LibRaw refused them with an error
    crashed,  // the child died (signal, sanitizer report) or did not finish in time
};

// A header parse takes milliseconds; a check still busy after this long is stuck.
inline constexpr unsigned kRawProbeSeconds = 10;

// Opens `bytes` with LibRaw in a child process: the check program when there is one,
// otherwise a forked child. Costs a process start (about a millisecond) and LibRaw's header
// parse, with the bytes it reads sent over. A child that cannot be started at all
// counts as crashed, so the caller refuses the file rather than risk the process.
RawProbeResult probeRawOpen(std::span<const std::uint8_t> bytes);

// probeRawOpen(bytes) == RawProbeResult::opens.
bool rawOpensSafely(std::span<const std::uint8_t> bytes);

// The check program's path: beside the running executable, then in the install's libexec
// folder beside its bin folder, then where this build tree makes it. Null when none exists.
// Looked up once.
const char* rawCheckProgram();

// Runs `program` as the check program on `bytes` (see RawCheckProtocol.hpp), with a time
// limit of `seconds`: the program sets its own alarm, and is killed if it outlives the limit
// by a second. Answers the program's requests for bytes meanwhile, on the calling thread.
// Opens / refused by its exit status, crashed when it died otherwise or ran out of time.
// Nullopt when it could not be started or says it could not run the check.
std::optional<RawProbeResult> runInSpawnedProgram(const char* program, std::span<const std::uint8_t> bytes,
                                                  unsigned seconds = kRawProbeSeconds);

// The forked check behind probeRawOpen when there is no check program.
RawProbeResult probeRawOpenInFork(std::span<const std::uint8_t> bytes);

// The mechanism under probeRawOpenInFork: runs `open(bytes)` in a forked child; opens when it
// returns true, refused when false, crashed when the child dies any other way.
RawProbeResult runInChildProcess(bool (*open)(std::span<const std::uint8_t>), std::span<const std::uint8_t> bytes);

}  // namespace quorvel::codecs::detail
