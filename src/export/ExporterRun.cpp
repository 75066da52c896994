// Exporter: the run on the main executor, its workers and its published fields.
#include "export/Exporter.hpp"

#include <algorithm>
#include <exception>
#include <sched.h>
#include <system_error>
#include <thread>

#include "platform/base/Check.hpp"

namespace quorvel {

// State of one run, touched on the main executor. The rendering and the reserver are shared
// pointers because each task keeps its own reference and never reaches into this struct. `written`
// fills in arrival order, with the photo index kept for sorting at the end.
struct Exporter::Run {
    std::vector<CatalogPhoto> photos;
    std::filesystem::path folder;
    ExportSettings settings;
    std::shared_ptr<const ExportRendering> rendering;
    std::shared_ptr<DestinationReserver> reserver = std::make_shared<DestinationReserver>();
    Completion completion;
    std::size_t next = 0;  // index of the next photo to start
    std::vector<std::pair<std::size_t, std::filesystem::path>> written;
};

Exporter::Exporter(MainExecutor& main, TaskPool& pool, std::function<int()> processorCount)
    : main_(main), pool_(pool), processorCount_(processorCount ? std::move(processorCount) : activeProcessorCount) {}

Exporter::~Exporter() {
    // Expired first, so an outcome already posted, or posted during the waits below, finds the
    // token gone and does not touch the destroyed exporter.
    lifetime_.reset();
    // Every task is asked to stop before the first wait, so they wind down side by side and not
    // one after another.
    for (auto& [index, photo] : inFlight_) photo.stop.request_stop();
    for (auto& [index, photo] : inFlight_) photo.task.wait();
}

int Exporter::workerCount(int photoCount, int processorCount) {
    if (photoCount == 1) return 1;
    if (processorCount < 4) return 2;
    // With 4 processors this gives 2, with 6 it gives 3, and from 8 up it stays at 4.
    return std::min(processorCount / 2, 4);
}

int Exporter::activeProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // Reached when the affinity call fails. `hardware_concurrency` may return 0 for unknown, hence
    // the lower bound.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

template <class T>
void Exporter::store(T& field, T value, Field which) {
    // An unchanged value sends no signal. The field is stored before sending, so a listener that
    // reads it back sees the new value.
    if (field == value) return;
    field = std::move(value);
    changed.send(which);
}

void Exporter::export_(std::vector<CatalogPhoto> photos, std::filesystem::path folder, ExportSettings settings,
                       ExportRendering rendering, Completion completion) {
    QUORVEL_CHECK(main_.isCurrent());
    QUORVEL_CHECK(!running_);
    store(running_, true, Field::running);
    cancelled_ = false;
    store(done_, 0, Field::done);
    store(total_, static_cast<int>(photos.size()), Field::total);
    store(failures_, {}, Field::failures);
    // With no photos there is no task to end the run, so it ends here and the completion is called
    // before export_ returns.
    if (photos.empty()) {
        store(running_, false, Field::running);
        if (completion) completion({});
        return;
    }
    const int workers = workerCount(static_cast<int>(photos.size()), processorCount_());
    run_ = std::make_unique<Run>();
    run_->photos = std::move(photos);
    run_->folder = std::move(folder);
    run_->settings = std::move(settings);
    run_->rendering = std::make_shared<const ExportRendering>(std::move(rendering));
    run_->completion = std::move(completion);
    // More workers than photos does no harm: startNext returns once the list is used up. After
    // this, each finished photo starts its successor, which keeps the number in progress level.
    for (int i = 0; i < workers; ++i) startNext();
}

void Exporter::stop() {
    QUORVEL_CHECK(main_.isCurrent());
    if (!running_) return;
    cancelled_ = true;
    // The run is not ended here. Each photo in progress still reports back, and the last one to do
    // so finishes the run.
    for (auto& [index, photo] : inFlight_) photo.stop.request_stop();
}

void Exporter::startNext() {
    if (!run_ || cancelled_ || run_->next >= run_->photos.size()) return;
    const std::size_t index = run_->next++;
    // References into a std::map survive later insertions and erasures of other entries, so this
    // slot stays valid while the task is submitted.
    InFlight& slot = inFlight_[index];
    // The captures are evaluated here, on the main executor, before the task is queued. That is
    // what reserves names in list order; index 0 reserves position 1.
    slot.task = pool_.submit(
        TaskPriority::userInitiated,
        [photo = run_->photos[index], settings = run_->settings,
         destination = reserveDestination(run_->photos[index], static_cast<int>(index) + 1, run_->settings,
                                          run_->folder, *run_->reserver),
         rendering = run_->rendering, reserver = run_->reserver, stop = slot.stop.get_token(), main = &main_,
         alive = std::weak_ptr<int>(lifetime_), this, index]() {
            Outcome outcome;
            try {
                outcome.location = exportOne(photo, settings, destination, *rendering, *reserver, stop);
            } catch (const TaskCancelled&) {
                outcome.cancelled = true;
            } catch (const std::system_error& e) {
                outcome.error = e.code().message();
            } catch (const std::exception& e) {
                outcome.error = e.what();
            } catch (...) {
                outcome.error = "The photo could not be exported.";
            }
            main->post([alive, this, index, outcome = std::move(outcome)]() mutable {
                if (alive.lock()) finishPhoto(index, std::move(outcome));
            });
        });
}

void Exporter::finishPhoto(std::size_t index, Outcome outcome) {
    // Removed first, so that the emptiness test at the end counts only other photos and a newly
    // started one.
    inFlight_.erase(index);
    if (!outcome.cancelled) {
        if (outcome.location.empty()) {
            failures_.push_back(run_->photos[index].filename + ": " + outcome.error);
            changed.send(Field::failures);
        } else {
            run_->written.emplace_back(index, std::move(outcome.location));
        }
        // A cancelled photo is neither written nor failed, so after a stop `done` can remain below
        // `total`.
        store(done_, done_ + 1, Field::done);
    }
    // The successor must start before the emptiness test; with a single photo in progress the run
    // would otherwise finish after the first one.
    if (!cancelled_) startNext();
    if (inFlight_.empty()) finishRun();
}

void Exporter::finishRun() {
    // The run is moved out and `running_` cleared before the completion is called, so the
    // completion may itself start a new export without its state being overwritten.
    auto run = std::move(run_);
    std::sort(run->written.begin(), run->written.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::filesystem::path> locations;
    locations.reserve(run->written.size());
    for (auto& [index, location] : run->written) locations.push_back(std::move(location));
    store(running_, false, Field::running);
    if (run->completion) run->completion(std::move(locations));
}

}  // namespace quorvel
