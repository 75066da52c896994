#pragma once
// The two rendering contexts every render runs in, and the editing context's cache budget.
//
// The editing context serves interactive work (previews, renders with a long edge, heal spot
// finding, mask overlays) and keeps intermediate caches; the export context serves full-size
// renders, thumbnails and export files, caches nothing and has a memory limit chosen from
// the machine's size, which its memory gate enforces: each export-context render holds its
// expected working set from the gate while it runs, so together they stay inside the limit
// (a render larger than the limit runs alone; none fails for it). In this image layer the
// only render cache that outlives a render is the pool of reusable image buffers, so
// "clearing the editing context's caches" releases from that pool the buffers no render has
// taken back for kIdleAtClear (unless a test injects its own hook); the renderer's purge
// releases all of them. Not all at every clear: a slider drag counts 24 renders in 0.4 s, and
// emptying the pool then made the settled picture after the drag fault in its 120 MB afresh.
//
// Locks: the editing context's state and the budget each have their own mutex; no operation
// holds both, and the clear hook always runs after both are released.
#include "platform/imaging/MemoryBudget.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvel {

// The two rendering contexts of the process. This image layer renders eagerly and keeps no
// intermediates of its own, so a context says only whether a render may keep stage results
// for the next render of the same preview (editing: previews, renders with a long edge) or
// must leave the kept results alone (export: thumbnails, full-size renders, exports), so
// background thumbnails never push out what a slider drag reuses.
enum class RenderingContext { editing, export_ };

// What a context is: its name and whether it caches intermediates and caps its memory.
struct RenderContext {
    RenderingContext kind = RenderingContext::editing;
    std::string name;                  // "Quorvel.editing" or "Quorvel.export"
    bool cachesIntermediates = false;  // editing only
    std::optional<int> memoryLimitMegabytes;  // export only
};

// The export context's memory limit for a machine of `physicalMemory` bytes: 192 MB below
// 4,000,000,000 bytes, 256 MB below 6,000,000,000 bytes, else 512 MB.
int exportMemoryLimitMegabytes(std::uint64_t physicalMemory);

// The machine's physical memory in bytes (0 when the system does not say).
std::uint64_t physicalMemoryBytes();

class RenderContexts {
public:
    // `clearCaches` is what clearing the editing context's caches does; `physicalMemory`
    // chooses the export context's limit. The defaults are the process's own.
    explicit RenderContexts(std::function<void()> clearCaches = {},
                            std::optional<std::uint64_t> physicalMemory = std::nullopt);
    RenderContexts(const RenderContexts&) = delete;
    RenderContexts& operator=(const RenderContexts&) = delete;

    // The process's contexts, made on first use and never released.
    static std::shared_ptr<RenderContexts> shared();

    // The editing context, built on the first read and then reused.
    const RenderContext& editingContext();
    // Whether the editing context has been built yet (nothing else builds it).
    bool editingContextBuilt() const;
    // The export context, built once on first use.
    const RenderContext& exportContext();
    // The export context's memory gate, its capacity the context's memory limit (builds the
    // context when it is not built yet).
    MemoryBudget& exportMemory();

    // Counts one editing render; on every 24th the count returns to 0 and the editing
    // context's caches are cleared when it exists. True when this tick cleared them.
    bool tick();
    // The count of editing renders since the last clear (0...23).
    int used() const;

    // The budget's part of the renderer's purge: the count returns to 0 and the editing
    // context, if built, has its caches cleared (the purge never builds it).
    void purge();

    static constexpr int kClearEvery = 24;
    static constexpr std::chrono::seconds kIdleAtClear{10};

private:
    void clearEditingCachesIfBuilt();

    std::function<void()> clearCaches_;
    std::optional<std::uint64_t> physicalMemory_;

    mutable std::mutex editingLock_;
    std::optional<RenderContext> editing_;

    std::once_flag exportOnce_;
    std::optional<RenderContext> export_;
    std::optional<MemoryBudget> exportMemory_;

    mutable std::mutex budgetLock_;
    int used_ = 0;
};

}  // namespace quorvel
