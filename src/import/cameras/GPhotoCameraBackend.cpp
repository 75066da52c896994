/*
 * Polls libgphoto2 for connected cameras and turns the differences between two polls into added
 * and removed events. Each device has its own worker thread; opening the session, walking the
 * folders, thumbnails and downloads are queued there, so calls on one camera handle do not
 * overlap. A session has to be requested before files can be read: opening it lists the folders
 * and publishes file objects, which pass later requests back to their device through a weak
 * pointer. Handlers run on a worker or on the discovery thread, or directly in the caller when a
 * file's device is gone.
 */
#include "import/cameras/GPhotoCameraBackend.hpp"

#include "platform/files/FileOperations.hpp"

#include <gphoto2/gphoto2.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>
#include <unistd.h>

namespace quorvel {
namespace {

using namespace std::chrono_literals;
using Job = std::function<void()>;
using EventsPtr = std::shared_ptr<const CameraBackend::Events>;

std::string resultText(int result) { return gp_result_as_string(result); }

// Jobs run one at a time, in order, on the worker's own thread. Jobs still queued at shutdown
// are dropped.
class Worker {
public:
    Worker() : thread_([this] { run(); }) {}
    ~Worker() { shutdown(); }

    void post(Job job) {
        std::lock_guard lock(mutex_);
        // After shutdown a job is dropped silently, so a handler captured in it is not called.
        if (stopping_) return;
        jobs_.push_back(std::move(job));
        wake_.notify_one();
    }

    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            // A job already running is finished, because run() looks at this flag only between
            // jobs.
            stopping_ = true;
            jobs_.clear();
            wake_.notify_one();
        }
        // A second call finds the thread joined or detached and stops here, so the backend can
        // shut a device down and the device's destructor can do it again.
        if (!thread_.joinable()) return;
        // The last handle to a device may be dropped by one of its own jobs.
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }

private:
    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                // The predicate also catches a job posted before the wait began, whose
                // notification nobody was there to receive.
                wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs without the lock, so a long job does not block callers of post() and a job may
            // post another. The job object dies at the end of each pass, which releases its
            // captures before the next wait.
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    // Declared last because the thread starts during construction: the mutex, the queue and the
    // flag that run() uses must exist by then.
    std::thread thread_;
};

class GPhotoDevice;

// The flag is set by the caller and read on the device's worker, hence atomic. Cancelling does not
// interrupt a transfer under way; it skips one that has not begun and holds back the handler of
// one that has.
class Cancellable final : public CameraRequest {
public:
    void cancel() override { cancelled = true; }
    std::atomic<bool> cancelled{false};
};

// A snapshot of one listed file. It holds no libgphoto2 handle, only the folder and name with
// which the device can ask for the content again.
class GPhotoFile final : public CameraFile {
public:
    GPhotoFile(std::weak_ptr<GPhotoDevice> device, std::string folder, std::string name, std::int64_t size,
               std::optional<Clock::time_point> date)
        : device_(std::move(device)), folder_(std::move(folder)), name_(std::move(name)), size_(size), date_(date) {}

    std::string name() const override { return name_; }
    std::int64_t size() const override { return size_; }
    // libgphoto2 knows one time per file; it serves as both.
    std::optional<Clock::time_point> creationDate() const override { return date_; }
    std::optional<Clock::time_point> modificationDate() const override { return date_; }
    std::shared_ptr<CameraRequest> requestThumbnail(ThumbnailHandler handler) override;
    void download(std::filesystem::path folder, std::string name, DownloadHandler handler) override;

private:
    // Weak because the device owns its files through files_; a shared pointer back would form a
    // cycle and neither would be freed.
    std::weak_ptr<GPhotoDevice> device_;
    std::string folder_;
    std::string name_;
    std::int64_t size_;
    std::optional<Clock::time_point> date_;
};

// Callers' threads only post jobs and read members that are constant, atomic or guarded by mutex_;
// the camera itself belongs to the worker. The device must be owned by a shared_ptr, since events
// and file objects get their handle from weak_from_this().
class GPhotoDevice final : public CameraDevice, public std::enable_shared_from_this<GPhotoDevice> {
public:
    GPhotoDevice(std::string model, std::string port, std::optional<std::filesystem::path> mount, EventsPtr events,
                 std::int64_t streamAbove)
        : model_(std::move(model)),
          port_(std::move(port)),
          mount_(std::move(mount)),
          events_(std::move(events)),
          streamAbove_(streamAbove) {}

    ~GPhotoDevice() override {
        // The worker is ended before the camera is closed, so that no job on that thread is using
        // the handles while they are released.
        shutdown();
        closeCamera();
    }

    std::string idText() const override { return port_; }
    std::string name() const override { return model_; }
    std::optional<std::filesystem::path> mountPoint() const override { return mount_; }
    int catalogPercentCompleted() const override { return percent_.load(); }
    std::vector<CameraFileHandle> mediaFiles() const override {
        std::lock_guard lock(mutex_);
        // Returns a copy, so a caller can go through the list while walk() is still adding folders
        // to it.
        return files_;
    }

    void requestOpenSession() override {
        // The exchange lets just one of several simultaneous callers post the job. The flag stays
        // set after a success, which makes later calls do nothing, and is cleared by openSession()
        // after a failure.
        if (sessionRequested_.exchange(true)) return;
        // The job captures a plain this, so waiting in the queue does not keep the device alive.
        worker_.post([this] { openSession(); });
    }

    void shutdown() { worker_.shutdown(); }

    void thumbnail(const std::string& folder, const std::string& name, std::shared_ptr<Cancellable> request,
                   CameraFile::ThumbnailHandler handler) {
        worker_.post([this, folder, name, request = std::move(request), handler = std::move(handler)] {
            // Checked here to spare the transfer for requests cancelled while queued, and again
            // after the fetch so that a cancelled request gets no answer.
            if (request->cancelled) return;
            std::optional<std::vector<std::uint8_t>> bytes;
            fetch(folder, name, GP_FILE_TYPE_PREVIEW, [&](const char* data, unsigned long size) {
                // An empty preview counts as none: the handler then gets nullopt, just as after a
                // failed fetch.
                if (size > 0) bytes.emplace(data, data + size);
            });
            if (!request->cancelled) handler(std::move(bytes));
        });
    }

    void download(const std::string& folder, const std::string& name, std::int64_t size,
                  std::filesystem::path destination, std::string destinationName, CameraFile::DownloadHandler handler) {
        worker_.post([this, folder, name, size, destination = std::move(destination),
                      destinationName = std::move(destinationName), handler = std::move(handler)] {
            // With a limit of 1000, a file of 1000 bytes is read into memory and one of 1001 is
            // streamed. A size the camera did not report is 0 and is compared as such.
            if (size > streamAbove_) {
                handler(stream(folder, name, destination, destinationName));
                return;
            }
            CameraDownloadResult result;
            const int status = fetch(folder, name, GP_FILE_TYPE_NORMAL, [&](const char* data, unsigned long length) {
                // Written under a hidden temporary name and renamed into place without replacing.
                auto written = writeFileNoReplace(destination, destinationName, std::string_view(data, length));
                if (written)
                    result.path = *written;
                else
                    result.error = written.error().message();
            });
            // A failed fetch does not call the lambda, so this cannot overwrite a write error or
            // accompany a path.
            if (status < GP_OK) result.error = resultText(status);
            handler(std::move(result));
        });
    }

private:
    // Large files go straight from libgphoto2 into a hidden temporary file beside the target.
    CameraDownloadResult stream(const std::string& folder, const std::string& name,
                                const std::filesystem::path& destination, const std::string& destinationName) {
        // Without an open session nothing is created on disk.
        if (!camera_) return {std::nullopt, resultText(GP_ERROR_CAMERA_BUSY)};
        auto target = NoReplaceFile::create(destination, destinationName);
        if (!target) return {std::nullopt, target.error().message()};
        // libgphoto2 gets its own descriptor, which it may close when the file is released.
        const int fd = ::dup(target->fd());
        if (fd < 0) return {std::nullopt, std::error_code(errno, std::generic_category()).message()};
        ::CameraFile* file = nullptr;
        // On success the file object takes over fd; on failure it is still ours, which is why only
        // the branch below closes it.
        int status = gp_file_new_from_fd(&file, fd);
        if (status < GP_OK) {
            ::close(fd);
            return {std::nullopt, resultText(status)};
        }
        status = gp_camera_file_get(camera_, folder.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, file, context_);
        // Released before the status is looked at, so both outcomes free it, and before the
        // commit, so the library is done with its descriptor when the file gets its final name.
        gp_file_unref(file);
        // An uncommitted target removes its temporary file.
        if (status < GP_OK) return {std::nullopt, resultText(status)};
        auto placed = target->commit();
        if (!placed) return {std::nullopt, placed.error().message()};
        return {*placed, {}};
    }

    // Takes a pointer to the member so that one function serves each event that passes only the
    // device. Nothing is sent when the handler is unset or when the device is already being
    // destroyed and can no longer be owned.
    void emit(std::function<void(CameraDeviceHandle)> CameraBackend::Events::*member) {
        auto self = weak_from_this().lock();
        const auto& handler = (*events_).*member;
        if (self && handler) handler(self);
    }

    // Clearing the pointers makes a repeated call harmless, as when a failed opening is followed
    // by the destructor. A null camera_ also tells fetch() and stream() that there is no session.
    void closeCamera() {
        if (camera_) {
            gp_camera_exit(camera_, context_);
            gp_camera_unref(camera_);
            camera_ = nullptr;
        }
        if (context_) {
            gp_context_unref(context_);
            context_ = nullptr;
        }
    }

    // Finds the driver by model and the connection by port, then opens the camera. Returns a
    // negative libgphoto2 code on failure, with everything released again so that the next attempt
    // starts from null pointers.
    int initCamera() {
        context_ = gp_context_new();
        CameraAbilitiesList* abilitiesList = nullptr;
        GPPortInfoList* portList = nullptr;
        gp_abilities_list_new(&abilitiesList);
        gp_port_info_list_new(&portList);
        int status = gp_abilities_list_load(abilitiesList, context_);
        if (status >= GP_OK) status = gp_port_info_list_load(portList);
        // Errors are negative and list indexes start at 0, which is GP_OK, so one value carries
        // either. If the lists fail to load, that code passes through modelIndex and portIndex
        // into status; with model 12 and port 3, status becomes 3 and the opening goes on.
        const int modelIndex = status >= GP_OK ? gp_abilities_list_lookup_model(abilitiesList, model_.c_str()) : status;
        const int portIndex = modelIndex >= GP_OK ? gp_port_info_list_lookup_path(portList, port_.c_str()) : modelIndex;
        status = portIndex;
        if (status >= GP_OK) {
            CameraAbilities abilities;
            GPPortInfo portInfo;
            gp_abilities_list_get_abilities(abilitiesList, modelIndex, &abilities);
            gp_port_info_list_get_info(portList, portIndex, &portInfo);
            gp_camera_new(&camera_);
            status = gp_camera_set_abilities(camera_, abilities);
            if (status >= GP_OK) status = gp_camera_set_port_info(camera_, portInfo);
            if (status >= GP_OK) status = gp_camera_init(camera_, context_);
        }
        gp_port_info_list_free(portList);
        gp_abilities_list_free(abilitiesList);
        // Reached with a context but no camera when a lookup failed; closeCamera() handles both
        // cases.
        if (status < GP_OK) closeCamera();
        return status;
    }

    void openSession() {
        const int status = initCamera();
        // Holding self until the end keeps the device alive through the whole walk. When it can't
        // be had, the destructor has begun and closes the camera itself.
        auto self = weak_from_this().lock();
        if (!self) return;
        if (status < GP_OK) {
            // A later request may try again (the program holding the device may let go).
            sessionRequested_ = false;
            // The second field is true only when another user has claimed or locked the device,
            // which sets that case apart from other failures.
            if (events_->sessionOpened)
                events_->sessionOpened(
                    self, CameraSessionError{resultText(status),
                                             status == GP_ERROR_IO_USB_CLAIM || status == GP_ERROR_IO_LOCK});
            return;
        }
        // Sent before the walk, so the order is the session result, then one itemsAdded for each
        // folder with files, then ready.
        if (events_->sessionOpened) events_->sessionOpened(self, std::nullopt);
        walk("/");
        // There are no steps in between: the percentage is 0 until the walk is over. It is set
        // before the event, so a ready handler already reads 100.
        percent_ = 100;
        emit(&CameraBackend::Events::ready);
    }

    // Lists `folder`'s files, publishing them as one batch, then its subfolders in turn.
    void walk(const std::string& folder) {
        CameraList* list = nullptr;
        gp_list_new(&list);
        std::vector<CameraFileHandle> batch;
        // A folder that can't be listed is skipped and adds no files; its subfolders are still
        // tried.
        if (gp_camera_folder_list_files(camera_, folder.c_str(), list, context_) >= GP_OK) {
            for (int i = 0, n = gp_list_count(list); i < n; ++i) {
                const char* name = nullptr;
                gp_list_get_name(list, i, &name);
                if (!name) continue;
                CameraFileInfo info{};
                // Size 0 and an empty date stand for what the camera does not report. The field
                // bits have to be tested because a successful call may fill in only some of them.
                std::int64_t size = 0;
                std::optional<CameraFile::Clock::time_point> date;
                if (gp_camera_file_get_info(camera_, folder.c_str(), name, &info, context_) >= GP_OK) {
                    if (info.file.fields & GP_FILE_INFO_SIZE) size = static_cast<std::int64_t>(info.file.size);
                    // A time of 0 is taken as unset, not as a file from 1970.
                    if ((info.file.fields & GP_FILE_INFO_MTIME) && info.file.mtime != 0)
                        date = CameraFile::Clock::from_time_t(info.file.mtime);
                }
                batch.push_back(std::make_shared<GPhotoFile>(weak_from_this(), folder, name, size, date));
            }
        }
        if (!batch.empty()) {
            {
                std::lock_guard lock(mutex_);
                // The whole folder is added under one lock, so mediaFiles() sees either none or
                // all of its files.
                files_.insert(files_.end(), batch.begin(), batch.end());
            }
            // Sent after the lock is released, since a handler is likely to call mediaFiles(),
            // which takes the same mutex.
            emit(&CameraBackend::Events::itemsAdded);
        }
        // The same list is reused for the folders, so the file names must be emptied out first.
        gp_list_reset(list);
        std::vector<std::string> folders;
        if (gp_camera_folder_list_folders(camera_, folder.c_str(), list, context_) >= GP_OK) {
            for (int i = 0, n = gp_list_count(list); i < n; ++i) {
                const char* name = nullptr;
                gp_list_get_name(list, i, &name);
                // The root already ends in a slash: "DCIM" in "/" becomes "/DCIM", and "100A" in
                // "/DCIM" becomes "/DCIM/100A". The names are copied because the pointers belong
                // to the list.
                if (name) folders.push_back((folder == "/" ? "/" : folder + "/") + name);
            }
        }
        gp_list_free(list);
        // Goes deeper only after the list is freed, so a deep tree does not hold one open list per
        // level.
        for (const auto& sub : folders) walk(sub);
    }

    // Reads one file of the open camera and hands its bytes to `use`; returns the status.
    template <class Use>
    int fetch(const std::string& folder, const std::string& name, CameraFileType type, Use use) {
        // Covers a request made before the session is open or after it failed to open.
        if (!camera_) return GP_ERROR_CAMERA_BUSY;
        ::CameraFile* file = nullptr;
        gp_file_new(&file);
        int status = gp_camera_file_get(camera_, folder.c_str(), name.c_str(), type, file, context_);
        if (status >= GP_OK) {
            const char* data = nullptr;
            unsigned long size = 0;
            status = gp_file_get_data_and_size(file, &data, &size);
            // The bytes belong to file and are gone after the unref below, so the callback has to
            // copy or write them before it returns.
            if (status >= GP_OK) use(data, size);
        }
        gp_file_unref(file);
        return status;
    }

    const std::string model_;
    const std::string port_;
    const std::optional<std::filesystem::path> mount_;
    const EventsPtr events_;
    const std::int64_t streamAbove_;
    // Guards files_ alone, which the worker fills and other threads read.
    mutable std::mutex mutex_;
    std::vector<CameraFileHandle> files_;
    std::atomic<int> percent_{0};
    std::atomic<bool> sessionRequested_{false};
    // Touched on the worker thread only (and in the destructor, after the worker has ended).
    ::Camera* camera_ = nullptr;
    GPContext* context_ = nullptr;
    // Declared last, so its thread starts after the other members are set up and it is the first
    // member to be destroyed.
    Worker worker_;
};

// With the device gone, the handler is called here, before the caller has the returned request;
// otherwise it runs later on the device's worker.
std::shared_ptr<CameraRequest> GPhotoFile::requestThumbnail(ThumbnailHandler handler) {
    auto request = std::make_shared<Cancellable>();
    if (auto device = device_.lock())
        device->thumbnail(folder_, name_, request, std::move(handler));
    else
        handler(std::nullopt);
    return request;
}

// The size from the listing goes along because the device uses it to choose between memory and
// streaming.
void GPhotoFile::download(std::filesystem::path folder, std::string name, DownloadHandler handler) {
    if (auto device = device_.lock())
        device->download(folder_, name_, size_, std::move(folder), std::move(name), std::move(handler));
    else
        handler({std::nullopt, "The camera is no longer connected."});
}

// Ports of mounted storage: their path part is where the files are.
std::optional<std::filesystem::path> mountPointOf(const std::string& port) {
    // "disk:/media/card" gives "/media/card"; a port such as "usb:001,004" matches no prefix and
    // has no mount point.
    for (const char* prefix : {"disk:", "usbdiskdirect:", "usbscsi:"}) {
        const std::string_view p(prefix);
        if (port.compare(0, p.size(), p) == 0) return std::filesystem::path(port.substr(p.size()));
    }
    return std::nullopt;
}

}  // namespace

// The discovery thread works on this record. The options and events are set before it starts and
// not changed afterwards, so they are read without the lock.
struct GPhotoCameraBackend::State {
    Options options;
    EventsPtr events;
    std::mutex mutex;
    std::condition_variable_any wake;
    // Keyed by model and port, so another model on the same port counts as a new device.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<GPhotoDevice>> devices;
    std::jthread discovery;

    // Compares what is connected now with the devices known from the last round. A device found
    // again keeps its object, and with it its session and file list.
    void detect() {
        struct Found {
            std::string model, port;
            std::optional<std::filesystem::path> mount;
        };
        std::vector<Found> found;
        if (options.autodetect) {
            GPContext* context = gp_context_new();
            CameraList* list = nullptr;
            gp_list_new(&list);
            if (gp_camera_autodetect(list, context) >= GP_OK) {
                for (int i = 0, n = gp_list_count(list); i < n; ++i) {
                    const char* model = nullptr;
                    const char* port = nullptr;
                    gp_list_get_name(list, i, &model);
                    gp_list_get_value(list, i, &port);
                    // Both strings belong to the list and are copied into found before it is
                    // freed.
                    if (model && port) found.push_back({model, port, mountPointOf(port)});
                }
            }
            gp_list_free(list);
            gp_context_unref(context);
        }
        if (options.extraDevice) found.push_back({options.extraDevice->first, options.extraDevice->second, {}});

        std::vector<std::shared_ptr<GPhotoDevice>> added, removed;
        {
            std::lock_guard lock(mutex);
            std::map<std::pair<std::string, std::string>, std::shared_ptr<GPhotoDevice>> next;
            for (auto& f : found) {
                auto key = std::make_pair(f.model, f.port);
                // A device reported twice, for example by autodetection and as the extra device,
                // is taken once; the first entry wins, with its mount point.
                if (next.count(key)) continue;
                auto it = devices.find(key);
                if (it != devices.end()) {
                    next.emplace(key, it->second);
                    // Matches are taken out, so what is left in devices after the loop is what has
                    // disappeared. With A and B known and B and C found, B moves over, C is
                    // created and A remains.
                    devices.erase(it);
                } else {
                    auto device = std::make_shared<GPhotoDevice>(f.model, f.port, f.mount, events, options.streamAbove);
                    added.push_back(device);
                    next.emplace(key, std::move(device));
                }
            }
            for (auto& [key, device] : devices) removed.push_back(device);
            devices = std::move(next);
        }
        for (auto& device : removed) {
            // Waits for the running job, so the device's own events come before its removed event.
            // This and the handlers run outside the lock, which the wait would otherwise hold for
            // as long as a transfer takes.
            device->shutdown();
            if (events->removed) events->removed(device);
        }
        // Removals are announced first, so a camera that reappears on another port leaves before
        // it arrives.
        for (auto& device : added)
            if (events->added) events->added(device);
    }
};

GPhotoCameraBackend::GPhotoCameraBackend() : GPhotoCameraBackend(Options{}) {}

GPhotoCameraBackend::GPhotoCameraBackend(Options options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
}

GPhotoCameraBackend::~GPhotoCameraBackend() {
    if (state_->discovery.joinable()) {
        // Discovery ends before the devices are shut down; a detect() still running could
        // otherwise add one that the loop below misses.
        state_->discovery.request_stop();
        state_->wake.notify_all();
        state_->discovery.join();
    }
    std::lock_guard lock(state_->mutex);
    // Others may still hold handles to a device, so dropping the map would not end its worker.
    for (auto& [key, device] : state_->devices) device->shutdown();
}

void GPhotoCameraBackend::start(Events events) {
    // A second start is ignored, and its events with it.
    if (state_->discovery.joinable()) return;
    state_->events = std::make_shared<const Events>(std::move(events));
    // The thread borrows the state by plain pointer; the destructor joins it before giving the
    // state up.
    state_->discovery = std::jthread([state = state_.get()](std::stop_token stop) {
        while (!stop.stop_requested()) {
            state->detect();
            std::unique_lock lock(state->mutex);
            // The predicate is constantly false, so a notification alone does not end the wait:
            // the next round comes after two seconds, or the loop ends as soon as a stop is
            // requested.
            state->wake.wait_for(lock, stop, 2s, [] { return false; });
        }
    });
}

}  // namespace quorvel
