/*
 * Looks after the dated originals folders: it deletes temporary files left behind, and finds a
 * file already there that equals an import source. The cleanup walks year and day folders and
 * removes only regular files that match the temporary name pattern and are old enough. The search
 * compares sizes first and bytes second, then lets the caller's claim function decide.
 */
#include "import/ImportOriginals.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// Closes a descriptor on every path out.
struct Fd {
    int fd = -1;
    explicit Fd(int value) : fd(value) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Fills the whole length or fails. read may return less than asked, or be interrupted by a signal,
// so it loops; an end of file before the length is reached counts as failure.
bool readAll(int fd, char* to, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::read(fd, to, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n;
        length -= std::size_t(n);
    }
    return true;
}

bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// ".IMG_1.JPG.k3x9a0qz.tmp" matches; with an uppercase letter in the random part it doesn't. The
// shortest match has 15 characters, and the length check also keeps the subtractions below from
// wrapping.
bool isImportTemporaryName(std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    constexpr std::size_t kRandom = 8;
    // "." + at least one character + "." + random + ".tmp"
    if (name.size() < 1 + 1 + 1 + kRandom + kSuffix.size() || name.front() != '.') return false;
    if (name.substr(name.size() - kSuffix.size()) != kSuffix) return false;
    const std::string_view random = name.substr(name.size() - kSuffix.size() - kRandom, kRandom);
    for (char c : random)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return name[name.size() - kSuffix.size() - kRandom - 1] == '.';
}

int removeStaleImportTemporaries(const fs::path& dayFolder, std::chrono::seconds minimumAge) {
    // O_NOFOLLOW refuses a day folder that is itself a symbolic link. Later calls go through this
    // descriptor, so they stay in the same folder even if its path is renamed.
    const int dfd = ::open(dayFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) return 0;
    // On success the stream owns the descriptor and closedir closes it; only the failure branch
    // must close it by hand.
    DIR* dir = ::fdopendir(dfd);
    if (!dir) {
        ::close(dfd);
        return 0;
    }
    // Names are gathered before anything is deleted, since removing entries during readdir leaves
    // it unspecified what the listing still returns.
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir))
        if (isImportTemporaryName(e->d_name)) names.emplace_back(e->d_name);
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // Spares files that may still be being written: with a minimum of 3600 seconds, one
        // changed 600 seconds ago stays. A modification time in the future gives a negative age
        // and stays too.
        if (now - st.st_mtime < minimumAge.count()) continue;
        if (::unlinkat(dfd, name.c_str(), 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

int removeStaleImportTemporariesInOriginals(const fs::path& originals, std::chrono::seconds minimumAge) {
    int removed = 0;
    std::error_code ec;
    // A folder that can't be opened gives an empty loop, so a missing originals folder returns 0.
    for (const fs::directory_entry& year : fs::directory_iterator(originals, ec)) {
        const std::string yearName = year.path().filename().string();
        if (yearName.size() != 4 || !isDigits(yearName) || !year.is_directory(ec) || year.is_symlink(ec)) continue;
        std::error_code inner;
        for (const fs::directory_entry& day : fs::directory_iterator(year.path(), inner)) {
            // YYYY-MM-DD
            const std::string dayName = day.path().filename().string();
            // The day must repeat its year: under "2024", "2024-03-01" is entered and "2023-12-31"
            // is skipped.
            if (dayName.size() != 10 || dayName.compare(0, 4, yearName) != 0) continue;
            if (!day.is_directory(inner) || day.is_symlink(inner)) continue;
            removed += removeStaleImportTemporaries(day.path(), minimumAge);
        }
    }
    return removed;
}

// True only when both files were read to the end of their common size and every byte matched; any
// open, stat or read error gives false. Two empty files are equal.
bool sameFileContents(const fs::path& a, const fs::path& b) {
    Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC));
    if (fa.fd < 0 || fb.fd < 0) return false;
    struct stat sa {}, sb {};
    if (::fstat(fa.fd, &sa) != 0 || ::fstat(fb.fd, &sb) != 0 || sa.st_size != sb.st_size) return false;
    constexpr std::size_t kChunk = 1 << 20;
    std::vector<char> bufferA(kChunk), bufferB(kChunk);
    for (off_t left = sa.st_size; left > 0;) {
        // A file of 2.5 MiB is compared in steps of 1, 1 and 0.5 MiB, so memory use doesn't grow
        // with file size.
        const std::size_t n = std::size_t(std::min<off_t>(left, off_t(kChunk)));
        if (!readAll(fa.fd, bufferA.data(), n) || !readAll(fb.fd, bufferB.data(), n)) return false;
        if (std::memcmp(bufferA.data(), bufferB.data(), n) != 0) return false;
        left -= off_t(n);
    }
    return true;
}

// Returns the first file in the folder that has the source's bytes and that `claim` accepts. When
// `claim` refuses, the search goes on, so a second identical file can still be taken.
std::optional<fs::path> findAdoptableOriginal(const fs::path& source, std::uintmax_t size, const fs::path& dayFolder,
                                              const std::function<bool(const fs::path&)>& claim) {
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(dayFolder, ec)) {
        const std::string name = entry.path().filename().string();
        // Names with a leading dot are passed over, which includes the import's temporaries.
        if (name.empty() || name.front() == '.') continue;
        std::error_code inner;
        // The size test spares reading files that can't match. The final `inner` rejects an entry
        // whose size couldn't be read.
        if (entry.is_symlink(inner) || !entry.is_regular_file(inner) || entry.file_size(inner) != size || inner) continue;
        // Compared first and claimed after, so a file compared for another candidate at the
        // same time is never held from the one it belongs to.
        if (sameFileContents(source, entry.path()) && claim(entry.path())) return entry.path();
    }
    return std::nullopt;
}

}  // namespace quorvel
