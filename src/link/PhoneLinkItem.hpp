#pragma once
// One original as the phone offers it in "have" and "verify": its photo's identity, the SHA-256
// of its bytes and its size. Coded by PhoneLinkMessage.cpp.
#include "model/HashCombine.hpp"
#include "platform/base/Uuid.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

struct PhoneLinkItem {
    Uuid id;
    // 64 lower-case hexadecimal digits, as the sender computed them; carried as received.
    std::string sha256;
    std::int64_t byteCount = 0;

    bool operator==(const PhoneLinkItem&) const = default;
};

}  // namespace quorvel

template <>
struct std::hash<quorvel::PhoneLinkItem> {
    std::size_t operator()(const quorvel::PhoneLinkItem& item) const noexcept {
        std::size_t seed = std::hash<quorvel::Uuid>{}(item.id);
        quorvel::hashCombine(seed, std::hash<std::string>{}(item.sha256));
        quorvel::hashCombine(seed, std::hash<std::int64_t>{}(item.byteCount));
        return seed;
    }
};
