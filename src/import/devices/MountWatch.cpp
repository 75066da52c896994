/*
 * One thread blocks in poll on two descriptors, the mount table and an eventfd, and turns table
 * events into callbacks. start() opens both before the thread exists and stop() closes them only
 * after the join, so the thread never polls a closed or reused descriptor. A joinable thread_
 * marks the watch as running.
 */
#include "import/devices/MountWatch.hpp"

#include <cerrno>
#include <cstdint>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quorvel {

MountWatch::MountWatch(std::filesystem::path table) : table_(std::move(table)) {}

MountWatch::~MountWatch() { stop(); }

void MountWatch::start(OnChange onChange) {
    if (thread_.joinable()) return;
    tableFd_ = ::open(table_.c_str(), O_RDONLY | O_CLOEXEC);
    if (tableFd_ < 0) throw std::system_error(errno, std::generic_category(), "open mount table");
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        // close() may overwrite errno, so eventfd's error is saved first.
        const int error = errno;
        ::close(tableFd_);
        tableFd_ = -1;
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    thread_ = std::thread([this, onChange = std::move(onChange)] { run(onChange); });
}

void MountWatch::stop() {
    if (!thread_.joinable()) return;
    const std::uint64_t one = 1;
    while (::write(stopFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(tableFd_);
    ::close(stopFd_);
    tableFd_ = stopFd_ = -1;
}

void MountWatch::run(OnChange onChange) {
    for (;;) {
        pollfd fds[2] = {{tableFd_, POLLPRI | POLLERR, 0}, {stopFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Tested before the table, so a change arriving together with the stop request brings no
        // callback.
        if (fds[1].revents) return;
        // Polling the table acknowledges the change; no read is needed to re-arm it.
        if (fds[0].revents & (POLLPRI | POLLERR)) onChange();
        if (fds[0].revents & POLLNVAL) return;
    }
}

}  // namespace quorvel
