#include "link/ReceivedOriginals.hpp"

#include "catalog/Catalog.hpp"
#include "link/PhoneLinkConnection.hpp"
#include "link/Sha256OfFile.hpp"
#include "platform/base/AsciiText.hpp"
#include "platform/codecs/ImageType.hpp"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <span>
#include <vector>
#include <stdexcept>
#include <system_error>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <exception>
#include <initializer_list>
#include <future>

namespace quorvel {

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

void requireDigest(int status) {
    if (status != 1) throw std::runtime_error("OpenSSL cannot compute a SHA-256");
}

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

class WrittenFile {
public:
    explicit WrittenFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)) {
        if (fd_ < 0) throwErrno("Cannot create the file");
        // Exactly 0600, whatever the umask.
        if (::fchmod(fd_, 0600) != 0) {
            const int error = errno;
            ::close(fd_);
            throw std::system_error(error, std::generic_category(), "Cannot set the file's mode");
        }
    }
    ~WrittenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;

    void write(const std::uint8_t* data, std::size_t count) {
        while (count > 0) {
            const ssize_t written = ::write(fd_, data, count);
            if (written < 0) {
                if (errno == EINTR) continue;
                throwErrno("Cannot write the file");
            }
            data += written;
            count -= static_cast<std::size_t>(written);
        }
    }
    // Starts writing `count` bytes from `offset` to the disk without waiting, so the flush at
    // the end has little left to do.
    void startWriteback(std::int64_t offset, std::size_t count) {
        (void)::sync_file_range(fd_, offset, static_cast<off_t>(count), SYNC_FILE_RANGE_WRITE);
    }
    void finish() {
        if (::fsync(fd_) != 0) throwErrno("Cannot flush the file");
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throwErrno("Cannot close the file");
    }

private:
    int fd_;
};

}  // namespace

namespace {

// Reads and drops `count` bytes of an original this computer cannot keep, so the stream stays
// in step and the phone, done sending, reads the reply.
void discard(std::int64_t count, PhoneLinkConnection& connection) {
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, std::int64_t(buffer.size())));
        count -= static_cast<std::int64_t>(connection.receiveInto(std::span(buffer.data(), want)));
    }
}

}  // namespace

std::string receiveToFile(std::int64_t byteCount, PhoneLinkConnection& connection, const std::filesystem::path& file) {
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context) throw std::runtime_error("OpenSSL cannot compute a SHA-256");
    requireDigest(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr));
    // Bytes of the original not yet taken from the connection.
    std::int64_t unread = byteCount;
    std::optional<WrittenFile> out;
    try {
        out.emplace(file);
    } catch (const std::system_error&) {
        discard(unread, connection);
        throw;
    }
    // Three stages run at once on three chunk buffers: chunk i is received while chunk i-1
    // is hashed and chunk i-2 is written. Each chunk is hashed before it is written, and
    // chunks are hashed and written in order; a buffer is reused only once its chunk is written.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    struct Chunk {
        std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kChunk);
        std::size_t count = 0;
        std::int64_t offset = 0;
    };
    Chunk chunks[3];
    std::future<void> hashing;
    std::future<void> writing;
    const auto settle = [](std::future<void>& stage) {
        if (stage.valid()) stage.get();
    };
    const auto startWriting = [&out, &writing](const Chunk& chunk) {
        writing = std::async(std::launch::async, [&out, &chunk] {
            out->write(chunk.bytes.data(), chunk.count);
            out->startWriteback(chunk.offset, chunk.count);
        });
    };
    try {
        std::int64_t offset = 0;
        const Chunk* hashed = nullptr;  // the chunk being hashed, written next
        for (int current = 0; unread > 0; current = (current + 1) % 3) {
            Chunk& chunk = chunks[current];
            // Never more than is still due, so the next frame stays unread.
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(unread, std::int64_t(kChunk)));
            chunk.count = 0;
            chunk.offset = offset;
            while (chunk.count < want) {
                const std::size_t got =
                    connection.receiveInto(std::span(chunk.bytes.data() + chunk.count, want - chunk.count));
                chunk.count += got;
                unread -= static_cast<std::int64_t>(got);
            }
            settle(hashing);
            settle(writing);
            if (hashed) startWriting(*hashed);
            hashing = std::async(std::launch::async, [&context, &chunk] {
                requireDigest(EVP_DigestUpdate(context.get(), chunk.bytes.data(), chunk.count));
            });
            hashed = &chunk;
            offset += static_cast<std::int64_t>(chunk.count);
        }
        settle(hashing);
        settle(writing);
        if (hashed) {
            startWriting(*hashed);
            settle(writing);
        }
        out->finish();
    } catch (const std::system_error&) {
        // The stages use the file, the digest and the buffers: they finish before those go.
        if (hashing.valid()) hashing.wait();
        if (writing.valid()) writing.wait();
        discard(unread, connection);
        throw;
    } catch (...) {
        if (hashing.valid()) hashing.wait();
        if (writing.valid()) writing.wait();
        throw;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    requireDigest(EVP_DigestFinal_ex(context.get(), digest, &length));
    constexpr char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

std::optional<std::string> libraryFileName(Date capturedAt, std::string_view extension) {
    const double seconds = std::floor(capturedAt.secondsSince1970());
    // Years 1 to 9999 in any time zone.
    if (!std::isfinite(seconds) || seconds < -62'135'596'800.0 + 86'400.0 || seconds > 253'402'300'799.0 - 86'400.0)
        return std::nullopt;
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&time, &local)) return std::nullopt;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "Quorvel_%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string name = stamp;
    name += '.';
    name += asciiLowercased(extension);
    return name;
}

std::optional<std::string> originalExtension(const std::filesystem::path& file, std::string_view claimedExtension) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return std::nullopt;
    }
    // Mapped, not read: a DNG's markers may lie anywhere in its first directory, and only the
    // pages the sniffer touches are loaded.
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return std::nullopt;
    const ImageType type = sniffImageType(std::span(static_cast<const std::uint8_t*>(mapped), size));
    ::munmap(mapped, size);
    const auto claimed = [&](std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), claimedExtension) != names.end();
    };
    switch (type) {
    case ImageType::jpeg:
        return std::string(claimed({"jpg", "jpeg"}) ? claimedExtension : "jpg");
    case ImageType::dng:
        return std::string("dng");
    case ImageType::heif:
        return std::string(claimed({"heic", "heif"}) ? claimedExtension : "heic");
    case ImageType::avif:
        return std::string(claimed({"heic", "heif"}) ? claimedExtension : "heif");
    default:
        return std::nullopt;
    }
}

bool isAlreadyStored(const Catalog& catalog, const PhoneLinkItem& item) {
    const auto photo = catalog.photo(item.id);
    if (!photo || !photo->syncSHA256 || *photo->syncSHA256 != item.sha256) return false;
    struct stat st {};
    if (::stat(photo->path.c_str(), &st) != 0) return false;
    return static_cast<std::int64_t>(st.st_size) == item.byteCount;
}

std::vector<HeldOriginal> heldOriginals(Catalog& catalog, const std::vector<PhoneLinkItem>& items) {
    std::vector<HeldOriginal> held;
    if (!catalog.flush()) return held;
    for (const auto& item : items) {
        if (!isAlreadyStored(catalog, item)) continue;
        held.push_back({item, catalog.photo(item.id)->path});
    }
    return held;
}

std::vector<Uuid> verifiedIDs(const std::vector<HeldOriginal>& held) {
    std::vector<Uuid> ids;
    for (const auto& original : held) {
        try {
            const auto digest = sha256OfFile(original.file);
            if (digest.sha256 == original.item.sha256 && digest.byteCount == original.item.byteCount)
                ids.push_back(original.item.id);
        } catch (const std::exception&) {
            // Unreadable: not verified, so the phone keeps its copy.
        }
    }
    return ids;
}

}  // namespace quorvel
