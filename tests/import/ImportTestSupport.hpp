#pragma once
// Fakes of the device watcher's outside world: a scripted mount table, labels by device,
// a mount-change source the test fires, an ejector that records, and a small sysfs tree.
#include "import/devices/MountTable.hpp"
#include "import/devices/MountWatch.hpp"
#include "import/devices/VolumeEjector.hpp"
#include "import/devices/VolumeLabels.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quorvel::testing {

class FakeMountTable final : public MountTable {
public:
    // One scripted answer: its volumes, and a gate the answer waits for when given.
    struct Answer {
        std::vector<MountEntry> volumes;
        std::shared_future<void> gate;
        std::promise<void> entered;
    };

    void set(std::vector<MountEntry> volumes) {
        std::lock_guard lock(mutex_);
        volumes_ = std::move(volumes);
    }
    // The next call answers `volumes` once `gate` opens; returns when the call has begun.
    std::shared_future<void> script(std::vector<MountEntry> volumes, std::shared_future<void> gate) {
        std::lock_guard lock(mutex_);
        auto& answer = scripted_.emplace_back(std::make_unique<Answer>());
        answer->volumes = std::move(volumes);
        answer->gate = std::move(gate);
        return answer->entered.get_future().share();
    }
    int calls() const { return calls_; }

    std::vector<MountEntry> mountedVolumes() override {
        ++calls_;
        std::unique_ptr<Answer> answer;
        {
            std::lock_guard lock(mutex_);
            if (scripted_.empty()) return volumes_;
            answer = std::move(scripted_.front());
            scripted_.erase(scripted_.begin());
        }
        answer->entered.set_value();
        if (answer->gate.valid()) answer->gate.wait();
        return answer->volumes;
    }

private:
    std::mutex mutex_;
    std::vector<MountEntry> volumes_;
    std::vector<std::unique_ptr<Answer>> scripted_;
    std::atomic<int> calls_{0};
};

class FakeVolumeLabels final : public VolumeLabels {
public:
    explicit FakeVolumeLabels(std::map<std::string, std::string> labels = {}) : labels_(std::move(labels)) {}
    std::optional<std::string> label(const std::string& device) override {
        auto it = labels_.find(device);
        if (it == labels_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string> labels_;
};

class FakeMountChanges final : public MountChangeSource {
public:
    struct State {
        std::atomic<int> starts{0};
        std::atomic<int> stops{0};
        OnChange onChange;
    };
    explicit FakeMountChanges(std::shared_ptr<State> state) : state_(std::move(state)) {}
    void start(OnChange onChange) override {
        ++state_->starts;
        state_->onChange = std::move(onChange);
    }
    void stop() override { ++state_->stops; }

private:
    std::shared_ptr<State> state_;
};

class FakeVolumeEjector final : public VolumeEjector {
public:
    std::function<void(const std::filesystem::path&)> onEject;
    EjectOutcome eject(const std::filesystem::path& mountPoint) override {
        {
            std::lock_guard lock(mutex_);
            ejected_.push_back(mountPoint);
        }
        if (onEject) onEject(mountPoint);
        return EjectOutcome::ejected;
    }
    std::vector<std::filesystem::path> ejected() const {
        std::lock_guard lock(mutex_);
        return ejected_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::filesystem::path> ejected_;
};

// A sysfs tree with the block devices of the tests: an SD slot (mmcblk0p1), a USB stick that
// reports "removable" 0 (sda1), a SATA disk (sdb1), a card reader that reports 1 (sdc1) and
// two loop devices.
inline void buildFakeSysfs(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    auto file = [](const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text << '\n';
    };
    auto link = [&](const fs::path& at, const fs::path& target) {
        fs::create_directories(at.parent_path());
        fs::create_symlink(fs::relative(target, at.parent_path()), at);
    };
    fs::create_directories(root / "bus/usb");
    fs::create_directories(root / "bus/mmc");
    fs::create_directories(root / "bus/scsi");
    struct Disk {
        const char* bus;  // the device that carries a subsystem link, relative to devices/
        const char* busName;
        const char* diskDir;
        const char* disk;
        const char* partition;  // empty: the disk itself is mounted
        const char* removable;
    };
    const Disk disks[] = {
        {"platform/mmc_host/mmc0/mmc0:0001", "mmc", "platform/mmc_host/mmc0/mmc0:0001/block", "mmcblk0", "mmcblk0p1", "0"},
        {"pci0000:00/usb1/1-1", "usb", "pci0000:00/usb1/1-1/1-1:1.0/host6/target6:0:0/6:0:0:0/block", "sda", "sda1", "0"},
        {"pci0000:00/ata1/host0/target0:0:0/0:0:0:0", "scsi", "pci0000:00/ata1/host0/target0:0:0/0:0:0:0/block", "sdb", "sdb1", "0"},
        {"pci0000:00/ata2/host1/target1:0:0/1:0:0:0", "scsi", "pci0000:00/ata2/host1/target1:0:0/1:0:0:0/block", "sdc", "sdc1", "1"},
        {"", "", "virtual/block", "loop0", "", "0"},
        {"", "", "virtual/block", "loop1", "", "0"},
    };
    for (const Disk& d : disks) {
        const fs::path disk = root / "devices" / d.diskDir / d.disk;
        file(disk / "removable", d.removable);
        if (*d.bus) link(root / "devices" / d.bus / "subsystem", root / "bus" / d.busName);
        link(root / "class/block" / d.disk, disk);
        if (*d.partition) {
            file(disk / d.partition / "partition", "1");
            link(root / "class/block" / d.partition, disk / d.partition);
        }
    }
}

}  // namespace quorvel::testing
