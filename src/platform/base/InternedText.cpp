#include "platform/base/InternedText.hpp"

#include <array>
#include <functional>
#include <mutex>
#include <ostream>
#include <unordered_set>

namespace quorvel {

namespace {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Shards keep pool threads that decode at the same time from queueing on one lock. Node-based
// sets never move their strings, so the pointers handed out stay valid.
struct Pool {
    struct Shard {
        std::mutex mutex;
        std::unordered_set<std::string, TextHash, std::equal_to<>> texts;
    };
    std::array<Shard, 16> shards;
};

Pool& pool() {
    // Never destroyed: records in static storage may still hold texts while statics go away.
    static Pool* const instance = new Pool;
    return *instance;
}

}  // namespace

const std::string* InternedText::intern(std::string_view text) {
    const std::size_t hash = TextHash{}(text);
    // Each thread remembers texts it interned lately, without a lock: a library's texts repeat
    // photo after photo, and the decoding threads would otherwise all queue on the shard that
    // holds the same camera's name. Interned texts are never freed, so the pointers stay good.
    thread_local std::array<const std::string*, 64> recent{};
    const std::string*& remembered = recent[hash % recent.size()];
    if (remembered && *remembered == text) return remembered;
    Pool::Shard& shard = pool().shards[(hash >> 7) % pool().shards.size()];
    const std::lock_guard lock(shard.mutex);
    auto found = shard.texts.find(text);
    if (found == shard.texts.end()) found = shard.texts.emplace(text).first;
    remembered = &*found;
    return remembered;
}

std::size_t InternedText::internedCount() {
    std::size_t count = 0;
    for (Pool::Shard& shard : pool().shards) {
        const std::lock_guard lock(shard.mutex);
        count += shard.texts.size();
    }
    return count;
}

void PrintTo(const InternedText& text, std::ostream* out) {
    if (text)
        *out << '"' << *text << '"';
    else
        *out << "nullopt";
}

}  // namespace quorvel
