/*
 * Draws nothing itself, but turns model, photo and size changes into a background tint render and
 * turns pointer drags into recipe writes. Changes to the model or its edit state, the photo and
 * the image size meet in update(), which reads the photo again and hands a key to the keyed task.
 * The task calls startRun, a pool job renders, and the mailbox brings the outcome back to
 * runEnded. No render starts until appear() has been called. A drag takes the other direction,
 * from normalised points into the active photo's recipe.
 */
#include "views/editor/MaskOverlayLogic.hpp"

#include <algorithm>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ExecutorMailbox.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "views/editor/MaskList.hpp"

namespace quorvel {

namespace {

// One factory shared by all overlays, created at first use. Until one is set it tests as false,
// and renderer() takes the model's render service.
MaskOverlayLogic::RendererFactory& rendererFactory() {
    static MaskOverlayLogic::RendererFactory factory;
    return factory;
}

// NaN, infinities and negative sizes all become 0, which overlayKey then raises to a side of 1.
double finiteOrZero(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

constexpr const char* kNoRegion = "No region detected. Try a Linear Gradient.";
constexpr const char* kUnavailable = "Mask preview unavailable.";

}  // namespace

MaskOverlayLogic::OverlayKey MaskOverlayLogic::overlayKey(const Uuid& photoID, const UserMask* selected,
                                                          const LookRecipe& recipe, QSizeF imageSize, bool show) {
    const double w = finiteOrZero(imageSize.width());
    const double h = finiteOrZero(imageSize.height());
    const double longSide = std::max(w, h);
    // Only shrinks: 6000 x 4000 gives k = 0.2 and a key of 1200 x 800, while 800 x 600 keeps k =
    // 1. Beyond that edge, two preview sizes of the same proportions give the same key.
    const double k = longSide > kKeyEdge ? kKeyEdge / longSide : 1.0;
    OverlayKey key;
    key.photoID = photoID;
    // Without a selection these fields stay empty. The mask's adjustment values are left out, so a
    // change to them alone gives an equal key.
    if (selected) {
        key.maskID = selected->id;
        key.kind = selected->kind;
        key.start = selected->start;
        key.end = selected->end;
    }
    key.crop = recipe.crop;
    key.aspect = recipe.aspect;
    key.width = std::max(1, static_cast<int>(std::round(w * k)));
    key.height = std::max(1, static_cast<int>(std::round(h * k)));
    key.show = show;
    return key;
}

MaskOverlayLogic::GradientDrag MaskOverlayLogic::pickHandle(QPointF location, const UserMask& mask, QSizeF size) {
    // The ends are stored as fractions of the image, so they are scaled to points before
    // measuring. On a 400 x 200 image a start of (0.25, 0.5) lies at (100, 100), and a press at
    // (110, 100) is 10 away.
    const double dStart =
        std::hypot(location.x() - mask.start.x * size.width(), location.y() - mask.start.y * size.height());
    const double dEnd = std::hypot(location.x() - mask.end.x * size.width(), location.y() - mask.end.y * size.height());
    // A tie goes to the start. When both ends are in reach and the end is nearer, this test fails
    // and the next one picks the end.
    if (dStart < kHandleReach && dEnd >= dStart) return GradientDrag::start;
    if (dEnd < kHandleReach) return GradientDrag::end;
    return GradientDrag::drawNew;
}

UserMask::Point MaskOverlayLogic::normalizedPoint(QPointF location, QSizeF size) {
    auto axis = [](double v, double side) {
        // On a side of 400, a location of 500 gives 1.25 and is clamped to 1, so a drag that
        // leaves the image stops at its edge.
        const double n = v / std::max(side, 1.0);
        return std::isfinite(n) ? std::clamp(n, 0.0, 1.0) : 0.5;
    };
    return {axis(location.x(), size.width()), axis(location.y(), size.height())};
}

LookRecipe MaskOverlayLogic::recipeWithDraggedGradient(const LookRecipe& recipe, const Uuid& maskID,
                                                       GradientDrag drag, UserMask::Point p, UserMask::Point q) {
    std::vector<UserMask> masks = MaskList::masks(recipe);
    UserMask* mask = MaskList::find(masks, maskID);
    if (!mask) return recipe;
    switch (drag) {
        case GradientDrag::start: mask->start = p; break;
        case GradientDrag::end: mask->end = p; break;
        case GradientDrag::drawNew:
            mask->start = q;
            mask->end = p;
            break;
    }
    return MaskList::storing(recipe, std::move(masks));
}

void MaskOverlayLogic::setRendererFactory(RendererFactory factory) { rendererFactory() = std::move(factory); }

MaskOverlayLogic::MaskOverlayLogic(QObject* parent) : QObject(parent) {}

MaskOverlayLogic::~MaskOverlayLogic() {
    // Ended first, while the model pointer and connections are still in place, so the open recipe
    // edit gets its commit.
    gradientDragEnded();
    for (const auto& c : connections_) disconnect(c);
    task_.cancel();
    if (mailbox_) mailbox_->close();
}

QObject* MaskOverlayLogic::modelObject() const { return model_; }

void MaskOverlayLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void MaskOverlayLogic::setModel(AppModel* model) {
    if (model == model_) return;
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    // The runs for the previous model report nowhere: their photo is not this model's.
    task_.cancel();
    if (mailbox_) mailbox_->close();
    // Each run holds the mailbox it started with, so a late run of the previous model posts to the
    // closed one and not to this one.
    mailbox_ = model ? std::make_shared<ExecutorMailbox>(model->executor()) : nullptr;
    model_ = model;
    if (model_) {
        EditSessionState* state = model_->editState();
        connections_.push_back(connect(model_, &AppModel::changed, this, &MaskOverlayLogic::update));
        connections_.push_back(connect(state, &EditSessionState::selectedMaskIDChanged, this, &MaskOverlayLogic::update));
        connections_.push_back(connect(state, &EditSessionState::showMaskOverlayChanged, this, &MaskOverlayLogic::update));
        connections_.push_back(connect(state, &EditSessionState::canvasToolChanged, this, &MaskOverlayLogic::update));
    }
    emit inputsChanged();
    update();
}

void MaskOverlayLogic::setPhotoID(const QString& id) {
    if (id == photoID_) return;
    photoID_ = id;
    emit inputsChanged();
    update();
}

void MaskOverlayLogic::setImageRect(QRectF rect) {
    if (rect == imageRect_) return;
    imageRect_ = rect;
    emit inputsChanged();
    // The rectangle only places the handles and is not part of the key, so the bindings are
    // refreshed without going through update().
    emit stateChanged();
}

void MaskOverlayLogic::setImageSize(QSizeF size) {
    if (size == imageSize_) return;
    imageSize_ = size;
    emit inputsChanged();
    update();
}

void MaskOverlayLogic::setRenderer(std::shared_ptr<EditorRenderer> renderer, TaskPool* pool) {
    renderer_ = std::move(renderer);
    pool_ = pool;
}

std::shared_ptr<EditorRenderer> MaskOverlayLogic::renderer() {
    // Looked up at first need and then kept. After an exception it stays null, so the next run
    // tries again.
    if (!renderer_ && model_) {
        try {
            renderer_ = rendererFactory() ? rendererFactory()(*model_) : ServiceEditorRenderer::of(*model_);
        } catch (const std::exception&) {
            // A model without a render service: each run reports the preview unavailable.
        }
    }
    return renderer_;
}

// The result points into photo_, which update() replaces, so it must not be kept across an update.
const UserMask* MaskOverlayLogic::selectedMask() const {
    if (!model_ || !photo_) return nullptr;
    const auto& list = photo_->recipe.resolvedAdjustments().masks;
    return list ? MaskList::find(*list, model_->editState()->selectedMaskID()) : nullptr;
}

bool MaskOverlayLogic::show() const { return model_ && model_->editState()->showMaskOverlay() && selectedMask(); }

bool MaskOverlayLogic::showsGradientHandles() const {
    const UserMask* mask = selectedMask();
    return mask && mask->kind == UserMaskKind::linearGradient &&
           model_->editState()->canvasTool() == ActiveEditCanvasTool::masks;
}

QPointF MaskOverlayLogic::startPoint() const {
    const UserMask* mask = selectedMask();
    if (!mask) return {};
    // Fractions are scaled by the rectangle and moved by its origin: x = 50, width 400 and a start
    // of 0.25 give 150.
    return {imageRect_.x() + mask->start.x * imageRect_.width(), imageRect_.y() + mask->start.y * imageRect_.height()};
}

QPointF MaskOverlayLogic::endPoint() const {
    const UserMask* mask = selectedMask();
    if (!mask) return {};
    return {imageRect_.x() + mask->end.x * imageRect_.width(), imageRect_.y() + mask->end.y * imageRect_.height()};
}

QString MaskOverlayLogic::statusText() const { return status_ ? QString::fromStdString(*status_) : QString(); }

void MaskOverlayLogic::appear() {
    appeared_ = true;
    update();
}

void MaskOverlayLogic::disappear() {
    // Cleared before the drag ends, so an update set off by the commit takes the stopping branch
    // and starts no render.
    appeared_ = false;
    gradientDragEnded();
    task_.cancel();
    setLoading(false);
}

void MaskOverlayLogic::update() {
    photo_.reset();
    if (model_) photo_ = model_->catalog().photo(Uuid::parse(photoID_.toStdString()));
    // Sent every time, because the handles and the selection can change while the key stays equal.
    emit stateChanged();
    if (!appeared_ || !photo_) {
        task_.cancel();
        setTint(nullptr);
        setStatus(std::nullopt);
        setLoading(false);
        return;
    }
    task_.setKey(overlayKey(photo_->id, selectedMask(), photo_->recipe, imageSize_, show()),
                 [this](const OverlayKey& key, KeyedTaskRun run) { startRun(key, std::move(run)); });
}

void MaskOverlayLogic::startRun(const OverlayKey& key, KeyedTaskRun run) {
    setTint(nullptr);
    setStatus(std::nullopt);
    const UserMask* mask = selectedMask();
    if (!key.show || !mask) {
        setLoading(false);
        // No job is submitted on this path, so runEnded will not come and the run has to be ended
        // here.
        task_.end(run.id);
        return;
    }
    loadingRun_ = run.id;
    setLoading(true);
    TaskPool& pool = pool_ ? *pool_ : TaskPool::shared();
    // The renderer is looked up here on the main thread, and the photo and mask are copied, so the
    // job reads no member of the overlay. It only passes `this` on to the posted closure, which
    // checks `alive` before using it.
    pool.submit(TaskPriority::userInitiated, [renderer = renderer(), photo = *photo_, mask = *mask, key, run,
                                              mailbox = mailbox_, this, alive = std::weak_ptr<int>(alive_)] {
        std::optional<Bitmap> result;
        std::optional<std::string> failure;
        try {
            if (!renderer) throw std::runtime_error(kUnavailable);
            const CapturedPhoto captured = renderer->capturedPhoto(photo, run.stop);
            // Keeps a run that was stopped while the photo was loading from going on to the mask
            // render.
            throwIfCancelled(run.stop);
            result = renderer->maskOverlay(captured, mask, photo.recipe, key.width, key.height, run.stop);
        } catch (const TaskCancelled&) {
            // Dropped without a message.
        } catch (...) {
            failure = kUnavailable;
        }
        mailbox->post([this, alive, run, result = std::move(result), failure = std::move(failure)]() mutable {
            if (!alive.lock()) return;
            runEnded(run, std::move(result), std::move(failure));
        });
    });
}

void MaskOverlayLogic::runEnded(KeyedTaskRun run, std::optional<Bitmap> result, std::optional<std::string> failure) {
    task_.end(run.id);
    // A stopped run applies nothing, and leaves the spinner to the run that replaced it.
    if (run.stop.stop_requested()) {
        // If run 3 was replaced by a rendering run 4, loadingRun_ is 4 and the spinner stays on.
        // If nothing took over, it is still 3 and the spinner is cleared here.
        if (loadingRun_ == run.id) setLoading(false);
        return;
    }
    if (failure) {
        setStatus(failure);
    } else if (result && result->width > 0 && result->height > 0) {
        auto tint = std::make_shared<DraftPreview>();
        tint->rgba = std::move(result->rgba);
        tint->pixelWidth = result->width;
        tint->pixelHeight = result->height;
        setTint(std::move(tint));
    } else if (result) {
        // An empty image (a gradient whose ends meet): nothing to tint, nothing to report.
    } else {
        setStatus(std::string(kNoRegion));
    }
    setLoading(false);
}

void MaskOverlayLogic::setTint(SharedDraft tint) {
    // Compares pointers, not pixels, so each finished render counts as a new tint.
    if (tint == tint_) return;
    tint_ = std::move(tint);
    emit tintChanged();
}

void MaskOverlayLogic::setStatus(std::optional<std::string> status) {
    if (status == status_) return;
    status_ = std::move(status);
    emit stateChanged();
}

void MaskOverlayLogic::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    emit stateChanged();
}

void MaskOverlayLogic::gradientDragChanged(double startX, double startY, double x, double y) {
    if (!model_) return;
    const QSizeF size = imageRect_.size();
    if (!activeDrag_) {
        const UserMask* mask = selectedMask();
        if (!mask || !showsGradientHandles()) return;
        // Chosen once, from where the drag began, and kept to its end, so the drag does not switch
        // handles when the ends cross.
        activeDrag_ = pickHandle(QPointF(startX, startY), *mask, size);
        draggedMask_ = mask->id;
        model_->beginRecipeEdit();
    }
    const UserMask::Point p = normalizedPoint(QPointF(x, y), size);
    const UserMask::Point q = normalizedPoint(QPointF(startX, startY), size);
    // Read again at each change, so every write builds on the recipe as it stands, including the
    // drag's previous step.
    const auto recipe = MaskList::activeRecipe(*model_);
    if (!recipe) return;
    model_->setRecipe(recipeWithDraggedGradient(*recipe, draggedMask_, *activeDrag_, p, q));
}

void MaskOverlayLogic::gradientDragEnded() {
    if (!activeDrag_) return;
    // Cleared before the commit, so a second end, such as disappear() followed by the destructor,
    // returns early and commits nothing more.
    activeDrag_.reset();
    if (model_) model_->commitRecipeEdit();
}

}  // namespace quorvel
