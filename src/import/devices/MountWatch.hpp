#pragma once
// Tells when the mount table changes. MountWatch runs one thread that polls
// /proc/self/mountinfo (the kernel flags it with POLLPRI|POLLERR on every mount, unmount
// and remount) and calls back once per change, on that thread; an eventfd ends the wait.
// stop() and the destructor join the thread, so no callback runs after they return.

#include <filesystem>
#include <functional>
#include <thread>

namespace quorvel {

class MountChangeSource {
public:
    using OnChange = std::function<void()>;
    virtual ~MountChangeSource() = default;
    // Begins watching; later calls while running do nothing. `onChange` runs on any thread.
    virtual void start(OnChange onChange) = 0;
    // Ends watching; no callback runs once it returns. Safe to call when not started.
    virtual void stop() = 0;
};

class MountWatch final : public MountChangeSource {
public:
    explicit MountWatch(std::filesystem::path table = "/proc/self/mountinfo");
    ~MountWatch() override;
    MountWatch(const MountWatch&) = delete;
    MountWatch& operator=(const MountWatch&) = delete;

    // Throws std::system_error when the table or the eventfd cannot be opened.
    void start(OnChange onChange) override;
    void stop() override;

private:
    void run(OnChange onChange);

    std::filesystem::path table_;
    int tableFd_ = -1;
    int stopFd_ = -1;
    std::thread thread_;
};

}  // namespace quorvel
