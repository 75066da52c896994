#include "views/panels/LookStillsLoader.hpp"

#include <mutex>
#include <utility>
#include <vector>

#include "appmodel/AppModel.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "views/panels/ActivePhoto.hpp"
#include "views/panels/FilmsSectionLogic.hpp"

namespace quorvel {

struct LookStillsLoader::Mailbox {
    std::mutex mutex;
    MainExecutor* executor = nullptr;

    void post(MainExecutor::Job job) {
        std::lock_guard lock(mutex);
        if (executor) executor->post(std::move(job));
    }
    void close() {
        std::lock_guard lock(mutex);
        executor = nullptr;
    }
};

namespace {

LookStillsLoader::LookPreviewsFunction& defaultLookPreviews() {
    static LookStillsLoader::LookPreviewsFunction function;
    return function;
}

}  // namespace

LookStillsLoader::LookStillsLoader(QObject* parent)
    : QObject(parent), lookPreviews_(defaultLookPreviews()), mailbox_(std::make_shared<Mailbox>()) {}

LookStillsLoader::~LookStillsLoader() {
    stop();
    mailbox_->close();
    alive_.reset();
}

void LookStillsLoader::setDefaultLookPreviews(LookPreviewsFunction function) {
    defaultLookPreviews() = std::move(function);
}

void LookStillsLoader::setLookPreviews(LookPreviewsFunction function) { lookPreviews_ = std::move(function); }

QObject* LookStillsLoader::modelObject() const { return model_; }

void LookStillsLoader::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void LookStillsLoader::setModel(AppModel* model) {
    if (model == model_) return;
    model_ = model;
    emit inputsChanged();
    photoChanged();
}

QObject* LookStillsLoader::activePhotoObject() const { return photo_; }

void LookStillsLoader::setActivePhotoObject(QObject* photo) { setActivePhoto(qobject_cast<ActivePhoto*>(photo)); }

void LookStillsLoader::setActivePhoto(ActivePhoto* photo) {
    if (photo == photo_) return;
    disconnect(photoConnection_);
    photo_ = photo;
    if (photo) photoConnection_ = connect(photo, &ActivePhoto::photoChanged, this, &LookStillsLoader::photoChanged);
    emit inputsChanged();
    photoChanged();
}

SharedStill LookStillsLoader::still(PhotoLook look) const {
    const auto found = stills_.find(look);
    return found == stills_.end() ? nullptr : found->second;
}

void LookStillsLoader::photoChanged() {
    const auto& photo = photo_ && model_ ? photo_->photo() : std::nullopt;
    const std::optional<Uuid> id = photo ? std::optional<Uuid>(photo->id) : std::nullopt;
    if (id == photoID_) return;  // the same photo, edited or not: no new run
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
    if (run_) run_->request_stop();
    run_.reset();
}

bool LookStillsLoader::current(std::uint64_t generation, const std::stop_token& stop) const {
    return generation == generation_ && !stop.stop_requested() && model_ && photoID_ &&
           model_->activeID() == photoID_;
}

void LookStillsLoader::store(const RenderService::LookPreviews& previews, bool replace) {
    if (replace) stills_.clear();
    for (const auto& [look, bitmap] : previews) stills_[look] = std::make_shared<const Bitmap>(bitmap);
    emit stillsChanged();
}

void LookStillsLoader::start(const CatalogPhoto& photo) {
    const std::uint64_t generation = ++generation_;
    run_.emplace();
    const std::stop_token stop = run_->get_token();
    if (!stills_.empty()) {
        stills_.clear();
        emit stillsChanged();
    }
    LookPreviewsFunction function = lookPreviews_;
    if (!function) {
        const std::shared_ptr<const RenderService> service = model_->render().renderService();
        if (!service) return;  // a model that renders nothing: plain boxes
        function = [service](const CatalogPhoto& p, const LookRecipe& recipe, std::span<const PhotoLook> looks,
                             const RenderService::BatchReceiver& receiver, std::stop_token token) {
            return service->lookPreviews(p, recipe, looks, receiver, token);
        };
    }
    {
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->executor = &model_->executor();
    }
    TaskPool& pool = model_->environment().taskPool ? *model_->environment().taskPool : TaskPool::shared();
    const std::weak_ptr<int> alive = alive_;
    // Every job that comes back checks that the loader is still there before touching it.
    auto post = [this, mailbox = mailbox_, alive, generation, stop](RenderService::LookPreviews previews, bool final) {
        mailbox->post([this, alive, generation, stop, previews = std::move(previews), final] {
            if (!alive.lock() || !current(generation, stop)) return;
            if (final && previews.empty()) return;
            store(previews, final);
        });
    };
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
