#pragma once
// Bytes read once and then shared read-only by everything that needs them: an original
// file travels from the reader to the decoders, caches and renders by reference, never
// copied again. The vector is never changed once shared, so holders on any thread may
// read it, and its data pointer stays valid as long as one holder lives.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quorvel {

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// Takes the bytes over without copying them.
inline SharedBytes shareBytes(std::vector<std::uint8_t>&& bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// For callers that hold the bytes in some other form: one copy, made here.
inline SharedBytes copySharedBytes(std::span<const std::uint8_t> bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// The bytes as a span; empty for a null reference.
inline std::span<const std::uint8_t> bytesOf(const SharedBytes& bytes) {
    return bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>();
}

}  // namespace quorvel
