/*
 * Streams a file through one OpenSSL digest context and returns the hex digest with the number of
 * bytes that went into it, so both describe the same pass over the file. The context is set up
 * before the file is opened, and both are held by owners that release them when anything throws.
 * Reading ends only at a read of 0 bytes, never at a size taken beforehand.
 */
#include "link/Sha256OfFile.hpp"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace quorvel {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// Closes on every path; an error on closing a file that was only read changes nothing.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd_ < 0) {
            throw std::filesystem::filesystem_error("Cannot open the file", path,
                                                    std::error_code(errno, std::generic_category()));
        }
    }
    ~ReadOnlyFile() { close(); }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    int fd() const { return fd_; }
    // Resetting the descriptor makes a second call do nothing, which matters because the
    // destructor runs after each explicit close.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

ssize_t systemRead(int descriptor, std::span<std::uint8_t> buffer) {
    return ::read(descriptor, buffer.data(), buffer.size());
}

// OpenSSL's digest calls report success as 1, so any other value counts as failure.
void requireDigest(int status) {
    if (status != 1) throw std::runtime_error("OpenSSL cannot compute a SHA-256");
}

}  // namespace

FileSha256 sha256OfFile(const std::filesystem::path& path, const FileChunkReader& read) {
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(EVP_MD_CTX_new());
    if (!context) throw std::runtime_error("OpenSSL cannot compute a SHA-256");
    requireDigest(EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr));

    ReadOnlyFile file(path);
    std::vector<std::uint8_t> buffer(kChunk);
    FileSha256 result;
    for (;;) {
        // Without a caller's reader the std::function is empty, and calling it would throw, so
        // read(2) is used directly.
        const ssize_t count = read ? read(file.fd(), buffer) : systemRead(file.fd(), buffer);
        if (count < 0) {
            // Saved at once, since closing the file may overwrite errno. An interrupted read is
            // simply repeated.
            const int error = errno;
            if (error == EINTR) continue;
            file.close();
            throw std::filesystem::filesystem_error("Cannot read the file", path,
                                                    std::error_code(error, std::generic_category()));
        }
        if (count == 0) break;
        // A read may fill only part of the buffer; the bytes after `count` are left over from
        // earlier and must not be hashed.
        requireDigest(EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)));
        result.byteCount += count;
    }
    file.close();

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    requireDigest(EVP_DigestFinal_ex(context.get(), digest, &length));
    constexpr char kHex[] = "0123456789abcdef";
    result.sha256.reserve(2 * length);
    // High half first: the byte 0x3F gives '3', then 'f'.
    for (unsigned int i = 0; i < length; ++i) {
        result.sha256.push_back(kHex[digest[i] >> 4]);
        result.sha256.push_back(kHex[digest[i] & 0x0F]);
    }
    return result;
}

}  // namespace quorvel
