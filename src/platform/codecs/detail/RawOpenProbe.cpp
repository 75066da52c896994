// The child-process open behind rawOpensSafely: the spawned check program, and the forked
// check it falls back to.
#include "platform/codecs/detail/RawOpenProbe.hpp"

#include "platform/base/UniqueFd.hpp"
#include "platform/codecs/detail/RawCheckProtocol.hpp"

#include <fcntl.h>
#include <libraw/libraw.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <string>

namespace quorvel::codecs::detail {
namespace {

// ---- The forked check -------------------------------------------------------------------

// The child's wait status; -1 when no child could be started.
int probeOnce(bool (*open)(std::span<const std::uint8_t>), std::span<const std::uint8_t> bytes) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The child dies quietly of whatever kills it: a crash reporter or timer handler the
        // parent installed must neither report the parent as crashed nor keep the child alive.
        for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM}) signal(s, SIG_DFL);
        alarm(kRawProbeSeconds);
        // Only the parse runs in the child, on the parent's pages (copy-on-write, nothing
        // copied); _exit skips every destructor and exit handler the parent set up.
        _exit(open(bytes) ? kRawCheckOpened : kRawCheckRefused);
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

// ---- The spawned check program ----------------------------------------------------------

// Answers the program's requests for bytes (see RawCheckProtocol.hpp) until it exits, and
// returns its wait status, or -1 when it cannot be watched. A program alive `limitSeconds`
// after the start is killed: its own alarm should have ended it, so it either blocks that
// signal or is stuck where the alarm cannot reach it. Nothing here blocks on the program: a
// program that stops reading its answer cannot hold this thread past the limit.
int serveAndWait(pid_t pid, int socket, std::span<const std::uint8_t> bytes, unsigned limitSeconds) {
    // (The system call itself: glibc 2.36's header declares its wrapper without C linkage.)
    const UniqueFd pidfd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));
    bool serving = pidfd.get() >= 0;
    if (!serving) kill(pid, SIGKILL);  // an old kernel: no way to watch it, so the fork checks
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    RawCheckRequest request{};
    std::size_t requestBytes = 0;
    std::span<const std::uint8_t> answer;
    while (serving) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);  // not yet waited for, so the pid is still this child's
            break;
        }
        pollfd ready[2] = {{.fd = pidfd.get(), .events = POLLIN},
                           {.fd = socket, .events = short(answer.empty() ? POLLIN : POLLOUT)}};
        const int n = poll(ready, socket >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || (ready[0].revents & POLLIN)) break;
        if (socket < 0 || ready[1].revents == 0) continue;
        ssize_t moved = 0;
        if (!answer.empty()) {
            moved =
                send(socket, answer.data(), std::min<std::size_t>(answer.size(), 1 << 20), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (moved > 0) answer = answer.subspan(static_cast<std::size_t>(moved));
        } else {
            moved = recv(socket, reinterpret_cast<char*>(&request) + requestBytes, sizeof request - requestBytes,
                         MSG_DONTWAIT);
            if (moved > 0) requestBytes += static_cast<std::size_t>(moved);
            if (requestBytes == sizeof request) {
                requestBytes = 0;
                // The program's numbers are checked like any outside input: only these bytes.
                if (request.offset > bytes.size() || request.length > bytes.size() - request.offset) moved = 0;
                else
                    answer = bytes.subspan(static_cast<std::size_t>(request.offset),
                                           static_cast<std::size_t>(request.length));
            }
        }
        // The program closed its end, or asked for something else: it gets no more answers and
        // ends on its own (or by the limit).
        if (moved == 0 || (moved < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            shutdown(socket, SHUT_RDWR);
            socket = -1;
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return pidfd.get() >= 0 ? status : -1;
}

// The wait status of `program` run on `bytes`; -1 when it could not be started.
int spawnOnce(const char* program, std::span<const std::uint8_t> bytes, unsigned seconds) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    const UniqueFd ours(ends[0]);
    UniqueFd theirs(ends[1]);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    // The socket at the agreed descriptor (dup2 clears close-on-exec there), then nothing else
    // of this process's: descriptors some library opened without close-on-exec stay here.
    bool ready = posix_spawn_file_actions_adddup2(&actions, theirs.get(), kRawCheckFd) == 0 &&
                 posix_spawn_file_actions_addclosefrom_np(&actions, kRawCheckFd + 1) == 0;

    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    // Handlers are reset by the exec anyway, but an ignored or blocked signal would be
    // inherited: the alarm must end the program, and a crash must end it by its signal.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGALRM, SIGPIPE, SIGTERM}) sigaddset(&defaults, s);
    ready = ready && posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
            posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;

    char secondsText[24];
    std::snprintf(secondsText, sizeof secondsText, "%u", seconds);
    char sizeText[24];
    std::snprintf(sizeText, sizeof sizeText, "%zu", bytes.size());
    char* const argv[] = {const_cast<char*>(program), secondsText, sizeText, nullptr};
    // Nothing of this process's environment: the program needs none, and a preload or a
    // secret in it has no business in a parser of outside bytes.
    char* const environment[] = {nullptr};
    pid_t pid = -1;
    // glibc's posix_spawn starts the child as vfork does (no copy of the page tables, no
    // write protection of this process's pages) and reports a failed exec as an error.
    const bool started = ready && posix_spawn(&pid, program, &actions, &attributes, argv, environment) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!started) return -1;
    theirs = UniqueFd();  // the program's end lives in the program alone: its exit closes it
    return serveAndWait(pid, ours.get(), bytes, seconds + 1);
}

std::string findRawCheckProgram() {
    std::string candidates[3];
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof exe) {
        std::string folder(exe, static_cast<std::size_t>(length));
        folder.erase(folder.rfind('/') + 1);
        candidates[0] = folder + kRawCheckProgramName;
#ifdef QUORVEL_RAW_CHECK_FROM_BINDIR
        candidates[1] = folder + QUORVEL_RAW_CHECK_FROM_BINDIR "/" + kRawCheckProgramName;
#endif
    }
#ifdef QUORVEL_RAW_CHECK_BUILD_PATH
    candidates[2] = QUORVEL_RAW_CHECK_BUILD_PATH;
#endif
    for (const std::string& path : candidates) {
        struct stat st {};
        if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

}  // namespace

const char* rawCheckProgram() {
    static const std::string path = findRawCheckProgram();
    return path.empty() ? nullptr : path.c_str();
}

std::optional<RawProbeResult> runInSpawnedProgram(const char* program, std::span<const std::uint8_t> bytes,
                                                  unsigned seconds) {
    // One try only, even after a timeout: a freshly started program holds no lock another
    // thread held (the reason the forked check tries twice), and the parse is deterministic,
    // so a second try would end the same way after another full wait.
    const int status = spawnOnce(program, bytes, seconds);
    if (status == -1) return std::nullopt;
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
            case kRawCheckOpened: return RawProbeResult::opens;
            case kRawCheckRefused: return RawProbeResult::refused;
            case kRawCheckNotRun:
            case 127: return std::nullopt;
            default: break;
        }
    }
    return RawProbeResult::crashed;
}

RawProbeResult runInChildProcess(bool (*open)(std::span<const std::uint8_t>), std::span<const std::uint8_t> bytes) {
    int status = probeOnce(open, bytes);
    // A stuck child is most likely a lock held at the fork, which a second try escapes.
    if (timedOut(status)) status = probeOnce(open, bytes);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == kRawCheckOpened) return RawProbeResult::opens;
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == kRawCheckRefused) return RawProbeResult::refused;
    return RawProbeResult::crashed;
}

RawProbeResult probeRawOpenInFork(std::span<const std::uint8_t> bytes) { return runInChildProcess(libRawOpens, bytes); }

RawProbeResult probeRawOpen(std::span<const std::uint8_t> bytes) {
    if (const char* program = rawCheckProgram()) {
        if (const auto result = runInSpawnedProgram(program, bytes)) return *result;
    }
    return probeRawOpenInFork(bytes);
}

bool rawOpensSafely(std::span<const std::uint8_t> bytes) { return probeRawOpen(bytes) == RawProbeResult::opens; }

}  // namespace quorvel::codecs::detail
