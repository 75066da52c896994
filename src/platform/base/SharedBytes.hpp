#pragma once
// Bytes read once and then shared read-only by everything that needs them: an original
// file travels from the reader to the decoders, caches and renders by reference, never
// copied again. A ByteBuffer never changes once shared, so holders on any thread may read
// it, and its data pointer stays valid as long as one holder lives.
//
// A file is read straight into uninitialised memory (readSharedBytes): a value-initialised
// vector would write every byte twice, zeros first, for a 48 MB RAW original a whole pass
// of fresh memory before the read even starts. Large buffers given up by their last holder
// are kept for the next read of about their size (a few, up to a byte budget), so a batch
// of originals faults its memory in once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <span>
#include <vector>

namespace quorvel {

class ByteBuffer {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    ByteBuffer() = default;
    // Takes the vector's bytes over without copying them.
    explicit ByteBuffer(std::vector<std::uint8_t>&& bytes);
    ByteBuffer(std::initializer_list<std::uint8_t> bytes) : ByteBuffer(std::vector<std::uint8_t>(bytes)) {}
    // One copy of `bytes`, into uninitialised memory.
    static ByteBuffer copyOf(std::span<const std::uint8_t> bytes);
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const_iterator begin() const { return data_; }
    const_iterator end() const { return data_ + size_; }
    std::uint8_t operator[](std::size_t i) const { return data_[i]; }
    std::span<const std::uint8_t> span() const { return {data_, size_}; }
    operator std::span<const std::uint8_t>() const { return span(); }

    // Equal when the bytes are: two reads of one file compare equal.
    friend bool operator==(const ByteBuffer& a, const ByteBuffer& b) { return equalBytes(a.span(), b.span()); }
    friend bool operator==(const ByteBuffer& a, const std::vector<std::uint8_t>& b) { return equalBytes(a.span(), b); }

private:
    friend class ByteBufferFill;
    static bool equalBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    void release() noexcept;

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::uint8_t* owned_ = nullptr;  // an uninitialised allocation of ours, or null
    std::size_t capacity_ = 0;       // its size
    std::vector<std::uint8_t> vector_;  // adopted bytes, when they came as a vector
};

// Prints a short summary in test failures instead of every byte.
void PrintTo(const ByteBuffer& bytes, std::ostream* out);

using SharedBytes = std::shared_ptr<const ByteBuffer>;

// Takes the bytes over without copying them.
inline SharedBytes shareBytes(std::vector<std::uint8_t>&& bytes) {
    return std::make_shared<const ByteBuffer>(std::move(bytes));
}

// For callers that hold the bytes in some other form: one copy, made here.
inline SharedBytes copySharedBytes(std::span<const std::uint8_t> bytes) {
    return std::make_shared<const ByteBuffer>(ByteBuffer::copyOf(bytes));
}

// The bytes as a span; empty for a null reference.
inline std::span<const std::uint8_t> bytesOf(const SharedBytes& bytes) {
    return bytes ? bytes->span() : std::span<const std::uint8_t>();
}

// Reads the open descriptor `fd` from its current offset to the end of the file into
// uninitialised memory. `expectedSize` (fstat's size) sizes the buffer; a file that turns
// out longer is still read whole, a shorter one gives what it has. EINTR is retried.
// Returns 0, or the failed read's errno (`out` is then left as it was).
int readSharedBytes(int fd, std::size_t expectedSize, SharedBytes& out);

}  // namespace quorvel
