// The child-process open behind rawOpensSafely.
#include "platform/codecs/detail/RawOpenProbe.hpp"

#include <libraw/libraw.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace quorvel::codecs::detail {
namespace {

// A header parse takes milliseconds; a child still busy after this is stuck (a lock another
// thread held when the process forked, or a parser loop) and is ended by the alarm.
constexpr unsigned kProbeSeconds = 10;

enum : int { kOpened = 0, kRefused = 3 };

// The child's wait status; -1 when no child could be started.
int probeOnce(bool (*open)(std::span<const std::uint8_t>), std::span<const std::uint8_t> bytes) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The child dies quietly of whatever kills it: a crash reporter or timer handler the
        // parent installed must neither report the parent as crashed nor keep the child alive.
        for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM}) signal(s, SIG_DFL);
        alarm(kProbeSeconds);
        // Only the parse runs in the child, on the parent's pages (copy-on-write, nothing
        // copied); _exit skips every destructor and exit handler the parent set up.
        _exit(open(bytes) ? kOpened : kRefused);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

bool timedOut(int status) { return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM; }

bool libRawOpens(std::span<const std::uint8_t> bytes) {
    LibRaw raw(LIBRAW_OPTIONS_NONE);
    return raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) == LIBRAW_SUCCESS;
}

}  // namespace

RawProbeResult runInChildProcess(bool (*open)(std::span<const std::uint8_t>), std::span<const std::uint8_t> bytes) {
    int status = probeOnce(open, bytes);
    // A stuck child is most likely a lock held at the fork, which a second try escapes.
    if (timedOut(status)) status = probeOnce(open, bytes);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == kOpened) return RawProbeResult::opens;
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == kRefused) return RawProbeResult::refused;
    return RawProbeResult::crashed;
}

RawProbeResult probeRawOpen(std::span<const std::uint8_t> bytes) { return runInChildProcess(libRawOpens, bytes); }

bool rawOpensSafely(std::span<const std::uint8_t> bytes) { return probeRawOpen(bytes) == RawProbeResult::opens; }

}  // namespace quorvel::codecs::detail
