// The smart trip import's runner: pump, run loop, chunks and report on the main executor.
#include "intelligence/SmartTripImportRunner.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "catalog/Catalog.hpp"
#include "platform/base/Check.hpp"

namespace quorvel {

namespace {

// Photos enter through enqueue, wait in pending_ and go to pool tasks, whose Outcomes are posted
// back to receive; it gathers the results and writes them to the host's catalog in chunks. run_
// holds the loop's state: empty means idle, and its generation lets callbacks of an ended run be
// recognised and dropped. Each outcome frees a slot that fill takes up again, and once nothing is
// running finish applies the rest, ends the run and reports. Photos enqueued after a stop wait
// until the cancelled run has drained, then start a new one.
struct Item {
    CatalogPhoto photo;  // as it was when enqueued
    TripContext trip;
};

// What one analysis task gives back: its item with a result or an error.
struct Outcome {
    Item item;
    // A task posts back either a result or an error, never both: its catch block clears the
    // result.
    std::optional<SmartImportResult> result;
    std::exception_ptr error;
};

const std::string kDot = " \u00B7 ";

std::string number(std::size_t n) { return std::to_string(n); }

}  // namespace

// Held by shared_ptr so that tasks and posted jobs can carry a weak_ptr and find nothing once the
// runner has let go.
class SmartTripImportRunner::Core : public std::enable_shared_from_this<Core> {
public:
    Core(SmartTripImport& owner, MainExecutor& executor, TaskPool& pool, Analyze analyze, ReadOriginal readOriginal)
        : owner_(owner), executor_(executor), pool_(pool), analyze_(std::move(analyze)),
          readOriginal_(std::move(readOriginal)) {}

    const std::optional<std::string>& progress() const { return progress_; }

    void enqueue(const std::vector<Uuid>& ids, const TripContext& trip, const std::shared_ptr<SmartTripImportHost>& host) {
        QUORVEL_CHECK(executor_.isCurrent());
        if (!host) return;
        std::vector<Item> items;
        // Ids the catalog doesn't know are dropped here and never count towards the total. The
        // copy taken now is what isUnchanged later compares with.
        for (const Uuid& id : ids)
            if (std::optional<CatalogPhoto> photo = host->catalog().photo(id)) items.push_back({std::move(*photo), trip});
        pump(std::move(items), host);
    }

    void stop() {
        QUORVEL_CHECK(executor_.isCurrent());
        // Emptied before the run drains, so whatever finish finds in pending_ was enqueued after
        // the stop.
        pending_.clear();
        if (run_) {
            // The run is only marked: it lasts until its running analyses have posted back, and
            // then finish reports.
            run_->cancelled = true;
            cancelAnalyses();
        }
    }

    // The runner is going away: its analyses are asked to stop and nothing more is applied.
    void shutDown() {
        pending_.clear();
        cancelAnalyses();
        // With run_ empty, isCurrent is false for every generation, so a late callback does
        // nothing.
        run_.reset();
    }

private:
    struct Run {
        std::uint64_t generation = 0;
        std::weak_ptr<SmartTripImportHost> host;
        bool cancelled = false;  // the run's task: the stop action cancels it
        // Analyses launched whose outcomes have not been received; the run may finish only at 0.
        int running = 0;
        std::map<std::uint64_t, std::shared_ptr<std::stop_source>> analyses;  // in flight, by key
        // The working collections; they always hold the same ids.
        std::unordered_map<Uuid, LookRecipe> recipes;
        std::unordered_map<Uuid, SmartImportResult> results;
        std::unordered_map<Uuid, CatalogPhoto> enqueued;
    };

    void setProgress(std::optional<std::string> text) {
        // Stored before the owner is told, so that progress() already returns the new text during
        // the notification.
        progress_ = std::move(text);
        owner_.progressDidChange();
    }

    // An idle runner starts a run, a live one has its total extended, and a cancelled one only
    // queues. Enqueuing 12 photos at 4 of 10 gives "4 of 22".
    void pump(std::vector<Item> items, const std::weak_ptr<SmartTripImportHost>& host) {
        if (items.empty()) return;
        // The counters still belong to the cancelled run's report, so they stay untouched; finish
        // pumps these photos again and they are counted then.
        if (run_ && run_->cancelled) {
            for (Item& item : items) pending_.push_back(std::move(item));
            setProgress("Stopping previous analysis" + kDot + number(pending_.size()) + " new photos waiting");
            return;
        }
        if (!run_) {
            total_ = done_ = applied_ = skipped_ = 0;
            failures_.clear();
        }
        total_ += items.size();
        for (Item& item : items) pending_.push_back(std::move(item));
        setProgress("Preparing looks" + kDot + number(done_) + " of " + number(total_));
        // The existing run takes the new photos from pending_ itself, in start or after its next
        // outcome.
        if (run_) return;
        run_.emplace();
        run_->generation = ++generations_;
        run_->host = host;
        // The run starts as its own job on the main executor, after the caller's.
        executor_.post([weak = weak_from_this(), generation = run_->generation] {
            if (auto core = weak.lock()) core->start(generation);
        });
    }

    bool isCurrent(std::uint64_t generation) const { return run_ && run_->generation == generation; }

    void start(std::uint64_t generation) {
        if (!isCurrent(generation)) return;
        if (!run_->host.lock()) {
            abandon();
            return;
        }
        fill();
        // A run stopped before this job came round launches nothing, so no outcome would ever
        // arrive to finish it.
        if (run_->running == 0) finish();
    }

    // The host is gone: nothing can be applied or reported.
    void abandon() {
        // Must precede the reset, since the stop sources are reached through run_.
        cancelAnalyses();
        run_.reset();
        pending_.clear();
        setProgress(std::nullopt);
    }

    void fill() {
        while (run_->running < kWorkerLimit && !pending_.empty() && !run_->cancelled) {
            Item item = std::move(pending_.front());
            pending_.pop_front();
            // done_ counts finished photos, not launched ones: the first two launches of 12 both
            // show "Analyzing 1 of 12", and the second filename stays.
            setProgress("Analyzing " + number(std::min(done_ + 1, total_)) + " of " + number(total_) + kDot +
                        item.photo.filename);
            launch(std::move(item));
            ++run_->running;
        }
    }

    void launch(Item item) {
        const std::uint64_t key = ++analysisKeys_;
        auto stop = std::make_shared<std::stop_source>();
        run_->analyses.emplace(key, stop);
        // The task owns copies of both callables and a share of its stop source, so it depends on
        // neither Core nor the run while it works.
        pool_.submit(TaskPriority::utility, [weak = weak_from_this(), generation = run_->generation, key, stop,
                                             item = std::move(item), analyze = analyze_, readOriginal = readOriginal_,
                                             &executor = executor_]() mutable {
            Outcome outcome{std::move(item), std::nullopt, nullptr};
            try {
                const std::stop_token token = stop->get_token();
                // A task stopped while still queued in the pool ends here, before the original is
                // read.
                throwIfCancelled(token);
                CapturedPhoto original = readOriginal(outcome.item.photo);
                throwIfCancelled(token);
                outcome.result = analyze(original.originalData, outcome.item.trip,
                                         outcome.item.photo.recipe, token);
                // An analysis that completes despite a stop request is still treated as cancelled.
                throwIfCancelled(token);
            } catch (...) {
                outcome.result.reset();
                outcome.error = std::current_exception();
            }
            // Outside the try, so success, failure and cancellation all report back; without that,
            // running would never reach 0.
            executor.post([weak, generation, key, outcome = std::move(outcome)]() mutable {
                if (auto core = weak.lock()) core->receive(generation, key, std::move(outcome));
            });
        });
    }

    void cancelAnalyses() {
        if (!run_) return;
        for (auto& [key, stop] : run_->analyses) stop->request_stop();
    }

    void receive(std::uint64_t generation, std::uint64_t key, Outcome outcome) {
        // Comes before any use of run_, which may be empty or belong to a later run.
        if (!isCurrent(generation)) return;
        run_->analyses.erase(key);
        run_->running = std::max(run_->running - 1, 0);
        const std::shared_ptr<SmartTripImportHost> host = run_->host.lock();
        if (!host) {
            abandon();
            return;
        }
        // Outcomes arriving after a stop are discarded, even successful ones; results gathered
        // earlier are still applied by finish.
        if (run_->cancelled) {
            cancelAnalyses();
            if (run_->running == 0) finish();
            return;
        }
        const CatalogPhoto& photo = outcome.item.photo;
        if (outcome.result) {
            // A first check on arrival; applyChunk repeats it, because the photo can change while
            // its chunk fills up.
            const std::optional<CatalogPhoto> current = host->catalog().photo(photo.id);
            if (!current || !isUnchanged(*current, photo)) {
                ++skipped_;
            } else {
                // The recipe is copied before the next line moves the whole result away.
                run_->recipes[photo.id] = outcome.result->recipe;
                run_->results[photo.id] = std::move(*outcome.result);
                run_->enqueued[photo.id] = photo;
                ++applied_;
                // With 60 distinct unchanged photos, chunks of 25 and 25 are applied here and the
                // last 10 in finish.
                if (run_->recipes.size() >= kChunkSize) applyChunk(*host);
            }
            ++done_;
        } else {
            try {
                std::rethrow_exception(outcome.error);
            } catch (const TaskCancelled&) {
                cancelAnalyses();
                if (run_->running == 0) finish();
                return;
            } catch (const std::exception& error) {
                failures_.push_back(photo.filename + ": " + error.what());
            } catch (...) {
                failures_.push_back(photo.filename + ": The analysis failed.");
            }
            ++done_;
        }
        if (run_->running < kWorkerLimit) fill();
        // Has to follow fill, or a run could end with photos still pending.
        if (run_->running == 0) finish();
    }

    void applyChunk(SmartTripImportHost& host) {
        if (run_->recipes.empty()) return;
        Catalog& catalog = host.catalog();
        std::unordered_map<Uuid, LookRecipe> apply;
        std::unordered_map<Uuid, SmartImportResult> results;
        for (auto& [id, recipe] : run_->recipes) {
            const auto enqueued = run_->enqueued.find(id);
            const std::optional<CatalogPhoto> current = catalog.photo(id);
            if (enqueued != run_->enqueued.end() && current && isUnchanged(*current, enqueued->second)) {
                apply.emplace(id, std::move(recipe));
                if (auto result = run_->results.find(id); result != run_->results.end())
                    results.emplace(id, std::move(result->second));
            } else {
                // receive already counted this photo as applied, so it moves to skipped: 25
                // gathered with 2 edited since gives 23 and 2. The floor keeps the unsigned count
                // from wrapping.
                applied_ = applied_ > 0 ? applied_ - 1 : 0;
                ++skipped_;
            }
        }
        // Emptied before the host is called, so no recipe is handed over twice.
        run_->recipes.clear();
        run_->results.clear();
        run_->enqueued.clear();
        if (apply.empty()) return;
        host.applyRecipes(apply);
        std::unordered_set<Uuid> ids;
        for (const auto& [id, result] : results) ids.insert(id);
        // The callback borrows the local results, so it must run before this function returns.
        catalog.updatePhotos(ids, [&results](CatalogPhoto& photo) {
            if (auto result = results.find(photo.id); result != results.end()) photo.importAnalysis = result->second;
        });
    }

    void finish() {
        const std::shared_ptr<SmartTripImportHost> host = run_->host.lock();
        if (!host) {
            abandon();
            return;
        }
        applyChunk(*host);
        const bool stopped = run_->cancelled;
        std::deque<Item> leftover;
        // A stopped run's queue holds only newer photos, which are saved for the next run.
        if (stopped) leftover = std::move(pending_);
        pending_.clear();
        // Must be empty before the pump below, which would otherwise see a cancelled run and
        // merely queue the leftovers.
        run_.reset();
        setProgress(std::nullopt);
        // Built before that pump too, since a new run zeroes the counters. Only the first failure
        // is quoted.
        std::string report = "Automatic looks applied to " + number(applied_) + " photos.";
        if (skipped_ > 0) report += " " + number(skipped_) + " already edited or removed; left unchanged.";
        if (!failures_.empty()) report += " " + number(failures_.size()) + " couldn't be analyzed: " + failures_.front();
        if (stopped) report += " Stopped; remaining originals are ready for manual editing.";
        host->setMessage(std::move(report));
        if (!leftover.empty()) pump(std::vector<Item>(std::make_move_iterator(leftover.begin()),
                                                      std::make_move_iterator(leftover.end())),
                                    host);
    }

    SmartTripImport& owner_;
    MainExecutor& executor_;
    TaskPool& pool_;
    const Analyze analyze_;
    const ReadOriginal readOriginal_;

    std::optional<std::string> progress_;
    std::deque<Item> pending_;
    std::optional<Run> run_;
    std::uint64_t generations_ = 0;
    std::uint64_t analysisKeys_ = 0;
    // After each received outcome, done_ equals applied_ plus skipped_ plus the number of
    // failures.
    std::size_t total_ = 0;
    std::size_t done_ = 0;
    std::size_t applied_ = 0;
    std::size_t skipped_ = 0;
    std::vector<std::string> failures_;
};

SmartTripImportRunner::SmartTripImportRunner(MainExecutor& executor, TaskPool& pool, Analyze analyze,
                                             ReadOriginal readOriginal)
    : core_(std::make_shared<Core>(*this, executor, pool, std::move(analyze), std::move(readOriginal))) {}

// Releasing core_ alone would not stop running tasks, which share their stop sources.
SmartTripImportRunner::~SmartTripImportRunner() { core_->shutDown(); }

const std::optional<std::string>& SmartTripImportRunner::progress() const { return core_->progress(); }

void SmartTripImportRunner::enqueue(const std::vector<Uuid>& ids, const TripContext& trip,
                                    const std::shared_ptr<SmartTripImportHost>& host) {
    core_->enqueue(ids, trip, host);
}

void SmartTripImportRunner::stopAnalysis() { core_->stop(); }

SmartTripImportRunner::Analyze SmartTripImportRunner::analysis(SmartImport::AnalysisServices services) {
    return [services = std::move(services)](const SharedBytes& bytes, const TripContext& trip, const LookRecipe& recipe,
                                            std::stop_token stop) {
        return SmartImport::analyze(bytes, trip, recipe, services, std::move(stop));
    };
}

bool SmartTripImportRunner::isUnchanged(const CatalogPhoto& current, const CatalogPhoto& enqueued) {
    // The edit time catches an edit that ended on the same recipe; other fields, such as the
    // filename, are not compared.
    return current.id == enqueued.id && current.recipe == enqueued.recipe && current.editedAt == enqueued.editedAt;
}

}  // namespace quorvel
