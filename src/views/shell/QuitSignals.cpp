/*
 * Carries SIGTERM and SIGINT over a self-pipe: the handler does only async-signal-safe work, and
 * drain() turns each byte into one onSignal_ call. The file-level writeEnd links the handler to
 * the instance and also marks the signals as taken. Setup stores it before installing the
 * handlers, and teardown puts the old handlers back before closing it, so a signal arriving later
 * does not write to a closed descriptor.
 */
#include "views/shell/QuitSignals.hpp"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel {
namespace {

constexpr std::array<int, 2> kSignals{SIGTERM, SIGINT};
// Read by the handler; written only while no handler of ours is installed.
volatile std::sig_atomic_t writeEnd = -1;
std::array<struct sigaction, kSignals.size()> previous{};

void onQuitSignal(int) {
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: a full pipe already holds enough quit requests.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (writeEnd >= 0) return;  // another instance holds the signals
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readEnd_ = fds[0];
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous[i]);
    notifier_ = std::make_unique<QSocketNotifier>(readEnd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { drain(); });
    installed_ = true;
}

QuitSignals::~QuitSignals() {
    if (!installed_) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous[i], nullptr);
    notifier_.reset();
    ::close(static_cast<int>(writeEnd));
    writeEnd = -1;
    ::close(readEnd_);
}

void QuitSignals::drain() {
    std::array<char, 64> bytes{};
    for (;;) {
        const ssize_t count = ::read(readEnd_, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        // Once emptied, the non-blocking pipe gives -1 with EAGAIN, which ends the loop.
        if (count <= 0) return;
        for (ssize_t i = 0; i < count; ++i) {
            if (onSignal_) onSignal_();
        }
    }
}

}  // namespace quorvel
