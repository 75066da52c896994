#pragma once
// Unmounts and ejects the volume mounted at a path. UDisksVolumeEjector asks UDisks2 over
// D-Bus (the object whose Filesystem.MountPoints holds the path: Unmount, then Drive.Eject
// when the drive is ejectable, else PowerOff); when no UDisks2 object holds the path, or
// there is no bus, it calls umount2 (not following a final link). Every D-Bus call has a
// bounded time-out. No shell and no child process is ever used: the path comes from a
// volume label. Blocking; call it off the main thread.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel {

enum class EjectOutcome {
    ejected,    // unmounted, and the drive ejected or powered off
    unmounted,  // unmounted; no drive to eject, or the drive refused
    failed,     // still mounted (busy, not permitted, unknown path)
};

class VolumeEjector {
public:
    virtual ~VolumeEjector() = default;
    virtual EjectOutcome eject(const std::filesystem::path& mountPoint) = 0;
};

class UDisksVolumeEjector final : public VolumeEjector {
public:
    // Uses the system bus.
    UDisksVolumeEjector();
    // A D-Bus address ("unix:path=..."); std::nullopt: no bus at all, umount2 only.
    explicit UDisksVolumeEjector(std::optional<std::string> busAddress);

    EjectOutcome eject(const std::filesystem::path& mountPoint) override;

    // Per call; a stuck daemon costs at most this much.
    static constexpr std::chrono::milliseconds kQueryTimeout{5000};
    static constexpr std::chrono::milliseconds kUnmountTimeout{30000};

private:
    bool useSystemBus_ = true;
    std::optional<std::string> busAddress_;
};

}  // namespace quorvel
