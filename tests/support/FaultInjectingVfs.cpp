/*
 * Puts a layer of its own in front of SQLite's default file layer and makes chosen writes, syncs
 * and truncations report an I/O error. installAsDefault fills the globals that the hooks read, so
 * it has to run before a database is opened through the layer. Hooks forward to the wrapped file
 * stored behind ours, and those for counted operations first ask admit, which numbers the
 * operations under a mutex and decides their fate. A test picks the failing number with failAt,
 * runs its work, then reads count and failure.
 */
#include "support/FaultInjectingVfs.hpp"

#include <sqlite3.h>

#include <cstddef>
#include <stdexcept>

namespace quorvel::testing {

namespace {

// Two slots per operation, one for each file kind: operation value 1 with kind value 1 lands in
// slot 3. A third file kind would need a larger factor.
constexpr std::size_t index(FaultInjectingVfs::Operation operation, FaultInjectingVfs::FileKind kind) {
    return static_cast<std::size_t>(operation) * 2 + static_cast<std::size_t>(kind);
}

std::string describe(FaultInjectingVfs::Operation operation, FaultInjectingVfs::FileKind kind) {
    const char* what = operation == FaultInjectingVfs::Operation::write  ? "write"
                       : operation == FaultInjectingVfs::Operation::sync ? "sync"
                                                                         : "truncation";
    const char* file = kind == FaultInjectingVfs::FileKind::mainDatabase ? "the database" : "the write-ahead log";
    return std::string(what) + " of " + file;
}

// Our file object: the wrapped layer's file follows it in the same allocation, which
// SQLite sizes from szOsFile.
struct File {
    // This must stay the first member: SQLite passes a sqlite3_file pointer, and the hooks cast it
    // back to File.
    sqlite3_file base;
    // Set on open. It is false for files other than the main database and its log, such as
    // temporary files, whose operations pass through unnumbered.
    bool counted;
    FaultInjectingVfs::FileKind kind;
};

// Rounds the size of File up to the strictest alignment, so that the wrapped layer's object may
// start there. With an alignment of 16, a size of 24 becomes 32.
constexpr std::size_t kRealOffset = (sizeof(File) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                    alignof(std::max_align_t);

sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + kRealOffset); }

sqlite3_vfs* root = nullptr;
// SQLite keeps a pointer to a registered layer, so this object needs static storage.
sqlite3_vfs layer;
FaultInjectingVfs* instance = nullptr;

}  // namespace

struct FaultInjectingVfs::Hooks {
    static bool fails(sqlite3_file* file, Operation operation) {
        const File* self = reinterpret_cast<const File*>(file);
        // The short circuit matters: files that are not counted never reach admit and so do not
        // use up numbers.
        return self->counted && instance->admit(operation, self->kind);
    }

    // ---- File methods: counted ones may fail, the rest pass through ----------------------
    static int close(sqlite3_file* file) { return real(file)->pMethods->xClose(real(file)); }
    static int read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
        return real(file)->pMethods->xRead(real(file), buffer, amount, offset);
    }
    static int write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
        // The error is returned before forwarding, so a failed write leaves the file as it was,
        // with no partial data.
        if (fails(file, Operation::write)) return SQLITE_IOERR_WRITE;
        return real(file)->pMethods->xWrite(real(file), buffer, amount, offset);
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size) {
        if (fails(file, Operation::truncate)) return SQLITE_IOERR_TRUNCATE;
        return real(file)->pMethods->xTruncate(real(file), size);
    }
    static int sync(sqlite3_file* file, int flags) {
        // A sync is still numbered and may still fail, even though a successful one does no work.
        if (fails(file, Operation::sync)) return SQLITE_IOERR_FSYNC;
        // Not carried out: see the header (on a busy disk, syncs were most of the time).
        (void)flags;
        return SQLITE_OK;
    }
    static int fileSize(sqlite3_file* file, sqlite3_int64* size) {
        return real(file)->pMethods->xFileSize(real(file), size);
    }
    static int lock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
    static int unlock(sqlite3_file* file, int level) { return real(file)->pMethods->xUnlock(real(file), level); }
    static int checkReservedLock(sqlite3_file* file, int* out) {
        return real(file)->pMethods->xCheckReservedLock(real(file), out);
    }
    static int fileControl(sqlite3_file* file, int op, void* argument) {
        return real(file)->pMethods->xFileControl(real(file), op, argument);
    }
    static int sectorSize(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
    static int deviceCharacteristics(sqlite3_file* file) {
        return real(file)->pMethods->xDeviceCharacteristics(real(file));
    }
    static int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
        return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
    }
    static int shmLock(sqlite3_file* file, int offset, int n, int flags) {
        return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* file) { real(file)->pMethods->xShmBarrier(real(file)); }
    static int shmUnmap(sqlite3_file* file, int deleteFlag) {
        return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
    }
    static int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
        return real(file)->pMethods->xFetch(real(file), offset, amount, out);
    }
    static int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer) {
        return real(file)->pMethods->xUnfetch(real(file), offset, pointer);
    }

    // The entries are positional and must follow the order of sqlite3_io_methods. Version 3 tells
    // SQLite that the shared-memory and fetch methods are present.
    static constexpr sqlite3_io_methods kMethods = {
        3,     &close,      &read,          &write,   &truncate, &sync,      &fileSize,
        &lock, &unlock,     &checkReservedLock,       &fileControl,          &sectorSize,
        &deviceCharacteristics, &shmMap, &shmLock, &shmBarrier, &shmUnmap, &fetch, &unfetch,
    };

    // ---- Layer methods ----------------------------------------------------------------
    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
        File* self = reinterpret_cast<File*>(file);
        self->counted = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)) != 0;
        // Files that are neither database nor log are labelled mainDatabase too, but the label is
        // unused because they are not counted.
        self->kind = (flags & SQLITE_OPEN_WAL) ? FileKind::writeAheadLog : FileKind::mainDatabase;
        sqlite3_file* inner = real(file);
        // Cleared first, so that a non-null value after the call can only come from the wrapped
        // layer.
        inner->pMethods = nullptr;
        // The wrapped layer gets its own sqlite3_vfs, not ours, since it may look up its private
        // data there. The same holds for the other forwards below.
        const int rc = root->xOpen(root, name, inner, flags, outFlags);
        // SQLite closes a file whose methods are set, even after a failed open; the
        // wrapped layer says by its own methods whether there is anything to close. The
        // unix layer's methods are all of version 3, as ours.
        self->base.pMethods = inner->pMethods ? &kMethods : nullptr;
        return rc;
    }
    static int remove(sqlite3_vfs*, const char* name, int syncDir) {
        // Deletions are not numbered, but they are refused once a lasting failure has begun, so
        // that the files stay as they were at that moment.
        if (instance->stopped()) return SQLITE_IOERR_DELETE;
        return root->xDelete(root, name, syncDir);
    }
    static int access(sqlite3_vfs*, const char* name, int flags, int* out) {
        return root->xAccess(root, name, flags, out);
    }
    static int fullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
        return root->xFullPathname(root, name, size, out);
    }
    static void* dlOpen(sqlite3_vfs*, const char* name) { return root->xDlOpen(root, name); }
    static void dlError(sqlite3_vfs*, int size, char* out) { root->xDlError(root, size, out); }
    static void (*dlSym(sqlite3_vfs*, void* handle, const char* symbol))(void) {
        return root->xDlSym(root, handle, symbol);
    }
    static void dlClose(sqlite3_vfs*, void* handle) { root->xDlClose(root, handle); }
    static int randomness(sqlite3_vfs*, int size, char* out) { return root->xRandomness(root, size, out); }
    static int sleep(sqlite3_vfs*, int microseconds) { return root->xSleep(root, microseconds); }
    static int currentTime(sqlite3_vfs*, double* out) { return root->xCurrentTime(root, out); }
    static int lastError(sqlite3_vfs*, int size, char* out) { return root->xGetLastError(root, size, out); }
    static int currentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return root->xCurrentTimeInt64(root, out); }
    static int setSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call) {
        return root->xSetSystemCall(root, name, call);
    }
    static sqlite3_syscall_ptr getSystemCall(sqlite3_vfs*, const char* name) {
        return root->xGetSystemCall(root, name);
    }
    static const char* nextSystemCall(sqlite3_vfs*, const char* name) { return root->xNextSystemCall(root, name); }
};

FaultInjectingVfs& FaultInjectingVfs::installAsDefault() {
    // The static initialiser runs once, even with several threads calling. If it throws, the next
    // call tries again.
    static FaultInjectingVfs* const registered = [] {
        root = sqlite3_vfs_find(nullptr);
        // Version 3 is required because the layer announces it and forwards the system-call
        // methods, which older versions lack.
        if (!root || root->iVersion < 3) throw std::runtime_error("no default SQLite file layer to wrap");
        // Never deleted, because SQLite can call the hooks for as long as the process runs.
        instance = new FaultInjectingVfs();
        // The file size given to SQLite covers both parts of the allocation: our rounded header
        // and whatever the wrapped layer needs.
        layer = sqlite3_vfs{
            .iVersion = 3,
            .szOsFile = static_cast<int>(kRealOffset) + root->szOsFile,
            .mxPathname = root->mxPathname,
            .pNext = nullptr,
            .zName = kName,
            .pAppData = nullptr,
            .xOpen = &Hooks::open,
            .xDelete = &Hooks::remove,
            .xAccess = &Hooks::access,
            .xFullPathname = &Hooks::fullPathname,
            .xDlOpen = &Hooks::dlOpen,
            .xDlError = &Hooks::dlError,
            .xDlSym = &Hooks::dlSym,
            .xDlClose = &Hooks::dlClose,
            .xRandomness = &Hooks::randomness,
            .xSleep = &Hooks::sleep,
            .xCurrentTime = &Hooks::currentTime,
            .xGetLastError = &Hooks::lastError,
            .xCurrentTimeInt64 = &Hooks::currentTimeInt64,
            .xSetSystemCall = &Hooks::setSystemCall,
            .xGetSystemCall = &Hooks::getSystemCall,
            .xNextSystemCall = &Hooks::nextSystemCall,
        };
        // The 1 makes this the default layer, so databases opened without naming a layer go
        // through it.
        if (sqlite3_vfs_register(&layer, 1) != SQLITE_OK) throw std::runtime_error("cannot register the SQLite file layer");
        return instance;
    }();
    return *registered;
}

// Zero never matches in admit, so no operation fails; the counts start again from zero as well.
void FaultInjectingVfs::reset() { failAt(0, Failure::once); }

// Numbers are counted from this call: 1 means the next counted operation, over all operations and
// file kinds together. A failure from an earlier run is forgotten.
void FaultInjectingVfs::failAt(std::int64_t n, Failure failure) {
    std::lock_guard guard(mutex_);
    failAt_ = n;
    failure_ = failure;
    total_ = 0;
    counts_.fill(0);
    failed_.reset();
    stopped_ = false;
}

// Returns true if the operation must fail. After failAt(3, Failure::fromThenOn), operations 1 and
// 2 pass, and 3 and all later ones fail; with Failure::once, 4 passes again.
bool FaultInjectingVfs::admit(Operation operation, FileKind kind) {
    std::lock_guard guard(mutex_);
    ++total_;
    // Counting comes before the decision, so failed operations are included in the totals.
    ++counts_[index(operation, kind)];
    if (stopped_) return true;
    if (failAt_ <= 0 || total_ != failAt_) return false;
    // Reached at most once per failAt, so the description stays that of the first failure even
    // when later operations fail too.
    failed_ = describe(operation, kind);
    stopped_ = failure_ == Failure::fromThenOn;
    return true;
}

// Takes the lock itself, so it must not be called from admit, which already holds it.
bool FaultInjectingVfs::stopped() const {
    std::lock_guard guard(mutex_);
    return stopped_;
}

std::int64_t FaultInjectingVfs::count() const {
    std::lock_guard guard(mutex_);
    return total_;
}

std::int64_t FaultInjectingVfs::count(Operation operation, FileKind kind) const {
    std::lock_guard guard(mutex_);
    return counts_[index(operation, kind)];
}

// Empty until the chosen operation has been reached, which lets a test tell that its number lay
// beyond the work done.
std::optional<std::string> FaultInjectingVfs::failure() const {
    std::lock_guard guard(mutex_);
    return failed_;
}

}  // namespace quorvel::testing
