#pragma once
// The canvas's renders held by the test: every call is recorded with its arguments and its
// stop token and waits (on its pool thread) until the test ends it with a value or an
// error. Calls still waiting when the fake is released or destroyed end as cancelled.
// `capturesAtOnce` lets the original's resolution return at once, so a test sees only the
// renders.
//
// A stopped call gives up at once (as cancelled) by default. After `holdStoppedCalls()` it
// waits for the test to end it, as a real render goes on until its next cancellation check:
// the test then decides when the stopped render is over, so what starts next no longer
// depends on how fast a pool thread wakes. `releaseAll` ends the hold for good.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/concurrency/TaskPool.hpp"
#include "views/editor/EditorRenderer.hpp"

namespace quorvel::testing {

class FakeEditorRenderer final : public EditorRenderer {
public:
    enum class Kind { captured, draft, full, thumbnail, heal };
    struct Call {
        Kind kind = Kind::draft;
        Uuid photoID;
        LookRecipe recipe;
        double edge = 0;
        bool interactive = false;
        std::stop_token stop;
        // The spot search's stroke and brush fraction.
        std::vector<ImagePoint> points = {};
        double radius = 0;
    };

    explicit FakeEditorRenderer(bool capturesAtOnce = true) : capturesAtOnce_(capturesAtOnce) {}
    ~FakeEditorRenderer() override { releaseAll(); }

    CapturedPhoto capturedPhoto(const CatalogPhoto& photo, std::stop_token stop) const override {
        CapturedPhoto captured;
        captured.id = photo.id;
        captured.originalExtension = "jpg";
        if (capturesAtOnce_) return captured;
        wait(record({Kind::captured, photo.id, {}, 0, false, stop}));
        return captured;
    }
    DraftPreview draftPreview(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                              bool interactive, std::stop_token stop) const override {
        return wait(record({Kind::draft, photo.id, recipe, maximumEdge, interactive, stop}));
    }
    DraftPreview fullImagePreview(const CapturedPhoto& photo, const LookRecipe& recipe,
                                  std::stop_token stop) const override {
        return wait(record({Kind::full, photo.id, recipe, 0, false, stop}));
    }

    // A thumbnail's "JPEG" is the text "thumbnail <call index>", so a test can tell whose
    // bytes were written.
    std::vector<std::uint8_t> thumbnailJPEG(const CapturedPhoto& photo, const LookRecipe& recipe, double maximumEdge,
                                            std::stop_token stop) const override {
        const std::size_t index = record({Kind::thumbnail, photo.id, recipe, maximumEdge, false, stop});
        wait(index);
        const std::string text = "thumbnail " + std::to_string(index);
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }

    std::vector<HealSpot> healSpot(const CapturedPhoto& photo, const LookRecipe& recipe,
                                   std::span<const ImagePoint> points, double radius,
                                   std::stop_token stop) const override {
        const std::size_t index =
            record({Kind::heal, photo.id, recipe, 0, false, stop, {points.begin(), points.end()}, radius});
        wait(index);
        std::lock_guard lock(mutex_);
        return calls_.at(index).spots;
    }

    void holdStoppedCalls() {
        std::lock_guard lock(mutex_);
        holdsStopped_ = true;
    }

    // Waits (up to 10 s) until `count` calls have been made.
    bool waitForCalls(std::size_t count) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
    }
    std::size_t callCount() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    Call call(std::size_t index) const {
        std::lock_guard lock(mutex_);
        return calls_.at(index).call;
    }
    bool stopped(std::size_t index) const { return call(index).stop.stop_requested(); }
    bool ended(std::size_t index) const {
        std::lock_guard lock(mutex_);
        return calls_.at(index).ended;
    }

    // Ends the call with a draft `width` x `height` (by default the asked edge at 3:2, or
    // 6000 x 4000 for a full render).
    void finish(std::size_t index, int width = 0, int height = 0) {
        std::lock_guard lock(mutex_);
        Entry& entry = calls_.at(index);
        DraftPreview draft;
        const bool full = entry.call.kind == Kind::full;
        draft.pixelWidth = width > 0 ? width : full ? 6000 : static_cast<int>(entry.call.edge);
        draft.pixelHeight = height > 0 ? height : full ? 4000 : static_cast<int>(entry.call.edge * 2 / 3);
        // A tiny stand-in picture: the size is what the canvas reads.
        draft.rgba.assign(16, 200);
        entry.value = std::move(draft);
        end(entry);
    }
    // Ends the call with the given draft (a real picture, for the tests that measure it).
    void finishWith(std::size_t index, DraftPreview draft) {
        std::lock_guard lock(mutex_);
        Entry& entry = calls_.at(index);
        entry.value = std::move(draft);
        end(entry);
    }
    // Ends a spot search with these spots.
    void finishHeal(std::size_t index, std::vector<HealSpot> spots) {
        std::lock_guard lock(mutex_);
        Entry& entry = calls_.at(index);
        entry.spots = std::move(spots);
        end(entry);
    }
    void fail(std::size_t index, const std::string& message) {
        std::lock_guard lock(mutex_);
        Entry& entry = calls_.at(index);
        entry.error = std::make_exception_ptr(std::runtime_error(message));
        end(entry);
    }
    // Ends every waiting call as cancelled; from now on stopped calls give up at once.
    void releaseAll() {
        std::lock_guard lock(mutex_);
        holdsStopped_ = false;
        changed_.notify_all();
        for (Entry& entry : calls_) {
            if (!entry.ended) {
                entry.error = std::make_exception_ptr(TaskCancelled());
                end(entry);
            }
        }
    }

private:
    struct Entry {
        Call call;
        bool ended = false;
        std::optional<DraftPreview> value;
        std::vector<HealSpot> spots;
        std::exception_ptr error;
    };
    std::size_t record(Call call) const {
        std::lock_guard lock(mutex_);
        calls_.push_back(Entry{std::move(call)});
        changed_.notify_all();
        return calls_.size() - 1;
    }
    DraftPreview wait(std::size_t index) const {
        std::unique_lock lock(mutex_);
        // A held call gives up once its task is cancelled, as the real renderer does; otherwise a
        // call that starts after the test released everything would hold a pool thread for good.
        const std::stop_token stop = calls_.at(index).call.stop;
        changed_.wait(lock, stop, [&] { return calls_.at(index).ended; });
        // A held stopped call waits on for the test (or releaseAll) to end it.
        changed_.wait(lock, [&] { return calls_.at(index).ended || !holdsStopped_; });
        const Entry& entry = calls_.at(index);
        if (!entry.ended) throw TaskCancelled();
        if (entry.error) std::rethrow_exception(entry.error);
        return entry.value.value_or(DraftPreview{});
    }
    void end(Entry& entry) {
        entry.ended = true;
        changed_.notify_all();
    }

    const bool capturesAtOnce_;
    bool holdsStopped_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    mutable std::deque<Entry> calls_;
};

}  // namespace quorvel::testing
