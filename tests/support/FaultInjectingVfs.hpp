#pragma once
// A SQLite file layer for crash-safety tests. It passes everything to the system's default
// (unix) layer and numbers the operations that change what a later reader sees: the
// writes, syncs and truncations of main database files and write-ahead logs. Any one of
// them can be made to fail, so a test can walk a save through every point at which a
// disk error or a killed process could stop it.
//
// The failures modelled are disk errors and killed processes, not power loss: the system
// keeps every byte written before the failure. So syncs are only counted, never carried
// out: they would cost time and change nothing such a test can see.
//
// Installed once per process as SQLite's default layer, so every connection opened
// afterwards goes through it without naming it; while nothing is armed it only counts.
// Safe to use from any thread.
//
//     auto& vfs = FaultInjectingVfs::installAsDefault();
//     vfs.failAt(7, FaultInjectingVfs::Failure::fromThenOn);
//     ... save, close ...
//     vfs.reset();  // before reading the result back
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel::testing {

class FaultInjectingVfs {
public:
    static constexpr const char* kName = "quorvel-fault-injecting";

    enum class Operation { write, sync, truncate };
    enum class FileKind { mainDatabase, writeAheadLog };

    enum class Failure {
        // The chosen operation fails with an I/O error and changes nothing; later ones go
        // through, as after a passing disk error.
        once,
        // The chosen operation and every later one fail and change nothing, deletions
        // included, so the files stay as a process killed just before it leaves them.
        fromThenOn,
    };

    // Registers the layer (first call only) and makes it the default. Never unregistered:
    // SQLite keeps pointers to it in every connection.
    static FaultInjectingVfs& installAsDefault();

    // Counts from zero again; nothing fails.
    void reset();
    // Counts from zero again; the n-th counted operation (from 1) fails as given.
    void failAt(std::int64_t n, Failure failure);

    // Counted operations since the last reset or failAt, failed ones included.
    std::int64_t count() const;
    std::int64_t count(Operation operation, FileKind kind) const;
    // The operation that failed first since the last reset or failAt, e.g. "sync of the
    // write-ahead log"; nothing while none has failed.
    std::optional<std::string> failure() const;

private:
    // The functions SQLite calls.
    struct Hooks;

    FaultInjectingVfs() = default;

    // True when the operation is to fail.
    bool admit(Operation operation, FileKind kind);
    // True once a fromThenOn failure has happened: nothing may change on disk any more.
    bool stopped() const;

    mutable std::mutex mutex_;
    std::int64_t failAt_ = 0;
    Failure failure_ = Failure::once;
    std::int64_t total_ = 0;
    std::array<std::int64_t, 6> counts_{};
    std::optional<std::string> failed_;
    bool stopped_ = false;
};

}  // namespace quorvel::testing
