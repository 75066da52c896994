/*
 * Builds the editing and export contexts on first request and clears pooled image buffers after a
 * run of ticks or on purge. Clearing is skipped until the editing context exists. The editing
 * context and the tick count have separate locks, and neither is held while the clear callback
 * runs.
 */
#include "render/RenderContexts.hpp"

#include "platform/imaging/Image.hpp"

#include <unistd.h>

namespace quorvel {

// Limits use decimal gigabytes: 4 GiB is 4,294,967,296 bytes and gets 256, not 192. An unknown
// size of 0 gets the smallest limit.
int exportMemoryLimitMegabytes(std::uint64_t physicalMemory) {
    if (physicalMemory < 4'000'000'000ULL) return 192;
    if (physicalMemory < 6'000'000'000ULL) return 256;
    return 512;
}

std::uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

RenderContexts::RenderContexts(std::function<void()> clearCaches, std::optional<std::uint64_t> physicalMemory)
    : clearCaches_(clearCaches ? std::move(clearCaches)
                               : std::function<void()>([] { Image::releasePooledBuffers(kIdleAtClear); })),
      physicalMemory_(physicalMemory) {}

std::shared_ptr<RenderContexts> RenderContexts::shared() {
    static const std::shared_ptr<RenderContexts> contexts = std::make_shared<RenderContexts>();
    return contexts;
}

const RenderContext& RenderContexts::editingContext() {
    std::lock_guard lock(editingLock_);
    if (!editing_) editing_ = RenderContext{RenderingContext::editing, "Quorvel.editing", true, std::nullopt};
    return *editing_;
}

bool RenderContexts::editingContextBuilt() const {
    std::lock_guard lock(editingLock_);
    return editing_.has_value();
}

// The context and its memory budget are built in one step from the same limit, so neither is seen
// without the other. A limit of 256 becomes 268,435,456 bytes.
const RenderContext& RenderContexts::exportContext() {
    std::call_once(exportOnce_, [this] {
        const std::uint64_t memory = physicalMemory_ ? *physicalMemory_ : physicalMemoryBytes();
        const int limit = exportMemoryLimitMegabytes(memory);
        export_ = RenderContext{RenderingContext::export_, "Quorvel.export", false, limit};
        exportMemory_.emplace(std::size_t(limit) << 20);
    });
    return *export_;
}

MemoryBudget& RenderContexts::exportMemory() {
    // Called for its side effect: the budget is empty until the export context has been built.
    exportContext();
    return *exportMemory_;
}

bool RenderContexts::tick() {
    {
        std::lock_guard lock(budgetLock_);
        // The call that reaches kClearEvery restarts the count and returns true, even if there was
        // no editing context to clear.
        if (++used_ < kClearEvery) return false;
        used_ = 0;
    }
    clearEditingCachesIfBuilt();
    return true;
}

int RenderContexts::used() const {
    std::lock_guard lock(budgetLock_);
    return used_;
}

void RenderContexts::purge() {
    {
        std::lock_guard lock(budgetLock_);
        used_ = 0;
    }
    clearEditingCachesIfBuilt();
}

void RenderContexts::clearEditingCachesIfBuilt() {
    // Read under the lock, clear outside it: the clear may take a while and must not hold up
    // a render reading the context.
    if (editingContextBuilt()) clearCaches_();
}

}  // namespace quorvel
