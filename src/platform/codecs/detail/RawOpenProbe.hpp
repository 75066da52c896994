#pragma once
// Internal: LibRaw's header parser (0.20) crashes on some damaged TIFF-based files, and a
// crash there would take the whole program down while merely identifying a file. Before
// outside bytes are first opened in this process, they are opened once in a short-lived
// child process; only bytes the child opened without crashing are opened here. The
// parser is deterministic, so later opens of the same bytes (each decode reopens them)
// need no second check.
#include <cstdint>
#include <span>

namespace quorvel::codecs::detail {

enum class RawProbeResult {
    opens,     // LibRaw opened the bytes in the child
    refused,   // LibRaw refused them with an error
    crashed,   // the child died (signal, sanitizer report) or did not finish in time
};

// Opens `bytes` with LibRaw in a forked child. Costs one fork (about a millisecond) plus
// LibRaw's header parse. A child that cannot be started counts as crashed, so the caller
// refuses the file rather than risk the process.
RawProbeResult probeRawOpen(std::span<const std::uint8_t> bytes);

// probeRawOpen(bytes) == RawProbeResult::opens.
bool rawOpensSafely(std::span<const std::uint8_t> bytes);

// The mechanism under probeRawOpen: runs `open(bytes)` in a forked child; opens when it
// returns true, refused when false, crashed when the child dies any other way.
RawProbeResult runInChildProcess(bool (*open)(std::span<const std::uint8_t>), std::span<const std::uint8_t> bytes);

}  // namespace quorvel::codecs::detail
