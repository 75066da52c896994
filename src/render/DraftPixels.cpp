/*
 * Keeps a mutex-guarded list of released pixel buffers: give appends to it and take removes the
 * newest one of the exact size, or allocates when there is none. The byte total changes under the
 * same lock as the list, so the two always agree.
 */
#include "render/DraftPixels.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace quorvel::DraftPixels {

namespace {

struct Kept {
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> buffers;  // oldest first
    std::size_t bytes = 0;
};

Kept& kept() {
    static Kept* k = new Kept;  // never destroyed: drafts may be let go during exit
    return *k;
}

}  // namespace

std::vector<std::uint8_t> take(std::size_t bytes) {
    {
        Kept& k = kept();
        std::lock_guard lock(k.mutex);
        for (auto it = k.buffers.rbegin(); it != k.buffers.rend(); ++it) {
            if (it->size() != bytes) continue;
            std::vector<std::uint8_t> found = std::move(*it);
            // A reverse iterator's base lies one past its element, so the next one's base is the
            // element just moved from.
            k.buffers.erase(std::next(it).base());
            k.bytes -= bytes;
            return found;
        }
    }
    return std::vector<std::uint8_t>(bytes);
}

void give(std::vector<std::uint8_t>&& pixels) {
    const std::size_t bytes = pixels.size();
    if (bytes == 0 || bytes > kLargestKept) return;
    std::vector<std::uint8_t> dropped;  // freed outside the lock
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    k.buffers.push_back(std::move(pixels));
    k.bytes += bytes;
    // Cannot drop the buffer just added, which is at most half the budget.
    while (k.bytes > kKeptBytes) {
        k.bytes -= k.buffers.front().size();
        dropped = std::move(k.buffers.front());
        k.buffers.erase(k.buffers.begin());
    }
}

std::size_t keptBytes() {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    return k.bytes;
}

void clear() {
    // Declared before the lock, so the memory is freed after the mutex is released.
    std::vector<std::vector<std::uint8_t>> buffers;
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    buffers.swap(k.buffers);
    k.bytes = 0;
}

}  // namespace quorvel::DraftPixels
