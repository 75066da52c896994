/*
 * Turns changes of the shown photo into background renders and brings their bitmaps back as
 * stills. shownPhotoChanged compares ids, then calls stop before start, because start puts a new
 * Run in run_ and the old one has to get its stop request first. The pool job works on captured
 * copies; its batches return through post, and current decides whether store may take them.
 */
#include "views/panels/LookStillsLoader.hpp"

#include <utility>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "platform/concurrency/ExecutorMailbox.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "views/panels/ActivePhoto.hpp"
#include "views/panels/FilmsSectionLogic.hpp"

namespace quorvel {

namespace {

// Built on the first call, so it is ready whatever the order of static initialization. The
// reference lets the setter write the very object that constructors copy from.
LookStillsLoader::LookPreviewsFunction& defaultLookPreviews() {
    static LookStillsLoader::LookPreviewsFunction function;
    return function;
}

}  // namespace

LookStillsLoader::LookStillsLoader(QObject* parent) : PanelLogic(parent), lookPreviews_(defaultLookPreviews()) {}

LookStillsLoader::~LookStillsLoader() {
    stop();
    // A posted job that still runs after this fails its lock before it reads a member.
    alive_.reset();
}

void LookStillsLoader::setDefaultLookPreviews(LookPreviewsFunction function) {
    defaultLookPreviews() = std::move(function);
}

void LookStillsLoader::setLookPreviews(LookPreviewsFunction function) { lookPreviews_ = std::move(function); }

// A new input announces no photo change by itself, so the check runs here. A run needs both
// inputs; whichever is set second starts it.
void LookStillsLoader::inputReplaced(Input) {
    emit inputsChanged();
    shownPhotoChanged();
}

SharedStill LookStillsLoader::still(PhotoLook look) const {
    const auto found = stills_.find(look);
    return found == stills_.end() ? nullptr : found->second;
}

void LookStillsLoader::shownPhotoChanged() {
    // Either input missing counts as no photo. The conditional yields a temporary, which the
    // reference keeps alive to the end of the method.
    const auto& photo = activePhoto() && model() ? activePhoto()->photo() : std::nullopt;
    const std::optional<Uuid> id = photo ? std::optional<Uuid>(photo->id) : std::nullopt;
    if (id == photoID_) return;  // the same photo, edited or not: no new run
    // Recorded before start emits stillsChanged, so a slot that leads back here finds the same id
    // and returns.
    photoID_ = id;
    stop();
    if (photo) {
        start(*photo);
    } else if (!stills_.empty()) {
        stills_.clear();
        emit stillsChanged();
    }
}

void LookStillsLoader::stop() {
    if (!run_) return;
    run_->stop.request_stop();
    // What the stopped run still posts would not be stored: it is dropped on the way.
    run_->mailbox->close();
    // The pool job holds its own token and mailbox pointer, so the Run can go while a render is
    // still ending.
    run_.reset();
}

// A batch of run 3 that arrives once generation_ is 4 fails the first test. The model's active id
// is checked too, since it can differ from photoID_ before ActivePhoto announces the change.
bool LookStillsLoader::current(std::uint64_t generation, const std::stop_token& stop) const {
    return generation == generation_ && !stop.stop_requested() && model() && photoID_ &&
           model()->activeID() == photoID_;
}

// Batches add up: four looks, then three others, give seven stills. A final result of six then
// leaves exactly six. Holders of an earlier SharedStill keep their bitmap, as only the map's
// pointer is replaced.
void LookStillsLoader::store(const RenderService::LookPreviews& previews, bool replace) {
    if (replace) stills_.clear();
    for (const auto& [look, bitmap] : previews) stills_[look] = std::make_shared<const Bitmap>(bitmap);
    emit stillsChanged();
}

void LookStillsLoader::start(const CatalogPhoto& photo) {
    const std::uint64_t generation = ++generation_;
    run_.emplace(Run{{}, std::make_shared<ExecutorMailbox>(model()->executor())});
    const std::stop_token stop = run_->stop.get_token();
    if (!stills_.empty()) {
        stills_.clear();
        emit stillsChanged();
    }
    LookPreviewsFunction function = lookPreviews_;
    if (!function) {
        const std::shared_ptr<const RenderService> service = model()->render().renderService();
        if (!service) return;  // a model that renders nothing: plain boxes
        // The captured shared_ptr keeps the service alive for as long as the job may call it.
        function = [service](const CatalogPhoto& p, const LookRecipe& recipe, std::span<const PhotoLook> looks,
                             const RenderService::BatchReceiver& receiver, std::stop_token token) {
            return service->lookPreviews(p, recipe, looks, receiver, token);
        };
    }
    TaskPool& pool = model()->environment().taskPool ? *model()->environment().taskPool : TaskPool::shared();
    const std::weak_ptr<int> alive = alive_;
    // Every job that comes back checks that the loader is still there before touching it.
    auto post = [this, mailbox = run_->mailbox, alive, generation, stop](RenderService::LookPreviews previews,
                                                                         bool final) {
        mailbox->post([this, alive, generation, stop, previews = std::move(previews), final] {
            // The lock comes first because current reads members. An empty final result then
            // leaves the stored batches as they are.
            if (!alive.lock() || !current(generation, stop)) return;
            if (final && previews.empty()) return;
            store(previews, final);
        });
    };
    // The job owns the list of looks, as the function gets only a span over it. A throw skips the
    // final post, so batches stored earlier stay.
    pool.submit(TaskPriority::userInitiated, [function = std::move(function), photo,
                                              looks = filmsListedLooks(photo.recipe.look), post, stop] {
        RenderService::LookPreviews result;
        try {
            result = function(photo, photo.recipe, looks,
                              [&post](const RenderService::LookPreviews& batch) { post(batch, false); }, stop);
        } catch (...) {
            // An original that cannot be read or a failed base: plain boxes.
            return;
        }
        post(std::move(result), true);
    });
}

}  // namespace quorvel
