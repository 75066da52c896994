/*
 * Implements the camera interfaces in memory, so a watcher can be tested without hardware.
 * Starting the backend only stores the callbacks; nothing happens until a test calls them through
 * events(). Devices count session requests and return the content last set, with guards that let
 * one thread set it while another reads.
 */
#pragma once
// A scriptable camera backend: the test adds devices, sets what they report and fires the
// backend's events from its own thread, as a real backend would from a worker thread.
#include "import/CameraBackend.hpp"

#include <atomic>
#include <mutex>

namespace quorvel::testing {

class FakeCameraFile final : public CameraFile {
public:
    explicit FakeCameraFile(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    std::int64_t size() const override { return 0; }
    std::optional<Clock::time_point> creationDate() const override { return std::nullopt; }
    std::optional<Clock::time_point> modificationDate() const override { return std::nullopt; }
    // Calls the handler before returning and hands back null, so there is no request to cancel and
    // the result must not be dereferenced.
    std::shared_ptr<CameraRequest> requestThumbnail(ThumbnailHandler handler) override {
        handler(std::nullopt);
        return nullptr;
    }
    // Reports failure before returning and writes nothing to the folder.
    void download(std::filesystem::path, std::string, DownloadHandler handler) override {
        handler({std::nullopt, "not supported by the fake"});
    }

private:
    std::string name_;
};

class FakeCameraDevice final : public CameraDevice {
public:
    FakeCameraDevice(std::string id = {}, std::string name = {}, std::optional<std::filesystem::path> mount = {})
        : id_(std::move(id)), name_(std::move(name)), mount_(std::move(mount)) {}

    std::string idText() const override { return id_; }
    std::string name() const override { return name_; }
    std::optional<std::filesystem::path> mountPoint() const override { return mount_; }
    // Only counts; no sessionOpened event follows unless the test fires one.
    void requestOpenSession() override { ++sessionRequests; }
    int catalogPercentCompleted() const override { return percent_.load(); }
    std::vector<CameraFileHandle> mediaFiles() const override {
        // The caller gets a copy made under the lock, so a later setContent() can't change a list
        // it is walking.
        std::lock_guard lock(mutex_);
        return files_;
    }

    // What the device reports from now on.
    void setContent(int fileCount, int percent) {
        // Replaces the whole list: setContent(2, 40) leaves IMG_0 and IMG_1 and 40 percent. The
        // percentage is atomic because its getter reads it without this lock.
        std::lock_guard lock(mutex_);
        files_.clear();
        for (int i = 0; i < fileCount; ++i) files_.push_back(std::make_shared<FakeCameraFile>("IMG_" + std::to_string(i)));
        percent_ = percent;
    }

    std::atomic<int> sessionRequests{0};

private:
    std::string id_;
    std::string name_;
    std::optional<std::filesystem::path> mount_;
    mutable std::mutex mutex_;
    std::vector<CameraFileHandle> files_;
    std::atomic<int> percent_{0};
};

class FakeCameraBackend final : public CameraBackend {
public:
    void start(Events events) override {
        // A repeated start replaces the callbacks and shows up as a count of 2.
        ++starts;
        events_ = std::move(events);
    }
    const Events& events() const { return events_; }

    int starts = 0;

private:
    Events events_;
};

}  // namespace quorvel::testing
