/*
 * Collects a brush stroke over the image, runs the heal on a task pool and appends the resulting
 * spots to the photo's recipe. Pointer events add points; release calls startHeal, whose worker
 * posts its outcome through the mailbox to healEnded, and finishHeal then lowers healWorking and
 * drops the stroke. While that flag is up, input is refused. The owner of the flag is shared by
 * the overlays and identified by generation, so a late result cannot end a newer heal. Separately,
 * updateSpotMarks projects the stored spots onto the image whenever recipe, photo or rectangle
 * changes.
 */
#include "views/editor/HealOverlayLogic.hpp"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "appmodel/AppModel.hpp"
#include "appmodel/EditSessionState.hpp"
#include "catalog/Catalog.hpp"
#include "platform/concurrency/ExecutorMailbox.hpp"
#include "platform/concurrency/TaskPool.hpp"
#include "render/CropGeometry.hpp"
#include "views/editor/EditorRenderer.hpp"

namespace quorvel {
namespace {

// The heal that owns EditSessionState.healWorking, 0 for none. One editor per process, so one
// owner: heals are started and ended on the main thread only.
std::uint64_t gFlagOwner = 0;
// Raised before each heal and shared by the overlays, so one number stands for one heal across
// them.
std::uint64_t gLastGeneration = 0;

}  // namespace

// Reads healRadius as a percentage of the image's shorter side: 3 on 800 x 600 gives fraction
// 0.03, radius 18 and step 12.6. The fraction is kept within 0.005 and 0.2.
HealBrush healBrush(double healRadius, double width, double height) {
    HealBrush brush;
    brush.fraction = std::min(std::max(healRadius / 100.0, 0.005), 0.2);
    // NaN passes through the min and max above, as its comparisons are false, and is replaced
    // here.
    if (!std::isfinite(brush.fraction)) brush.fraction = 0.03;
    brush.radius = brush.fraction * std::min(width, height);
    brush.step = std::max(0.7 * brush.radius, 1.0);
    return brush;
}

// Stores points as fractions of the image but measures spacing in view units, so marks are evenly
// spaced on a picture that is not square. Positions outside the image, and NaN, are ignored.
void addStrokePoint(std::vector<QPointF>& points, double x, double y, double width, double height, double radius) {
    if (!(width > 0 && height > 0 && x >= 0 && x <= width && y >= 0 && y <= height)) return;
    const QPointF n(x / width, y / height);
    if (points.empty()) {
        points.push_back(n);
        return;
    }
    const QPointF last = points.back();
    const QPointF d = n - last;
    const double dist = std::hypot(width * d.x(), height * d.y());
    const double step = std::max(0.7 * radius, 1.0);
    if (dist < step) return;
    // Fills a fast drag with evenly spaced marks. With a step of 12.6 a move of 30 adds two, at
    // 12.6 and 25.2; the remaining 4.8 is not lost, since the next distance is measured from the
    // last stored point.
    const auto k = static_cast<int>(std::floor(dist / step));
    for (int i = 1; i <= k; ++i) points.push_back(last + d * (i * step / dist));
}

HealOverlayLogic::HealOverlayLogic(QObject* parent) : QObject(parent) {}

HealOverlayLogic::~HealOverlayLogic() {
    disappear();
    if (mailbox_) mailbox_->close();
}

QObject* HealOverlayLogic::modelObject() const { return model_; }

// Maps the spots through crop and straighten into view coordinates; sizes that are not positive
// give no marks. For a 6000 x 4000 photo shown at 600 x 400 with zoom 1 and a full frame, the
// radius scale is 400, so radius 0.03 draws as 12. With a 3000 x 2000 frame the scale is 800 and
// the same spot draws as 24.
std::vector<HealSpotMark> healSpotMarks(const LookRecipe& recipe, int pixelWidth, int pixelHeight, double width,
                                        double height) {
    std::vector<HealSpotMark> marks;
    if (pixelWidth < 1 || pixelHeight < 1 || !(width > 0) || !(height > 0)) return marks;
    const double W = pixelWidth, H = pixelHeight;
    const CropGeometry geometry = CropGeometry::of(recipe, W, H);
    const Rect F = geometry.frame();
    if (!(F.width > 0) || !(F.height > 0)) return marks;
    // A spot's radius is a fraction of the upright photo's shorter side; on the picture it is
    // zoomed by the straighten cover scale and measured against the picture's shorter side.
    const double radiusScale = geometry.zoom() * std::min(W, H) / std::min(F.width, F.height) * std::min(width, height);
    for (const HealSpot& spot : recipe.healSpots) {
        // Spots count y from the top; the geometry's points count it from the bottom.
        const ImagePoint shown = geometry.map({spot.centerX * W, (1 - spot.centerY) * H});
        const double x = shown.x / F.width * width;
        // Turns y back to counting from the top, as the view does.
        const double y = (1 - shown.y / F.height) * height;
        const double radius = spot.radius * radiusScale;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius)) continue;
        marks.push_back({QPointF(x, y), radius});
    }
    return marks;
}

void HealOverlayLogic::setModelObject(QObject* model) { setModel(qobject_cast<AppModel*>(model)); }

void HealOverlayLogic::setModel(AppModel* model, std::shared_ptr<EditorRenderer> renderer, TaskPool* pool) {
    if (model == model_ && renderer == renderer_ && pool == pool_) return;
    // The running heal was started with the old model, renderer or pool, so it is stopped before
    // these are replaced.
    cancelHeal();
    if (model != model_) {
        // A heal for the previous model reports nowhere: its photo is not this model's.
        if (mailbox_) mailbox_->close();
        mailbox_ = model ? std::make_shared<ExecutorMailbox>(model->executor()) : nullptr;
    }
    model_ = model;
    renderer_ = std::move(renderer);
    pool_ = pool;
    connectModel();
    updateSpotMarks();
    emit modelChanged();
    emit geometryChanged();
    emit workingChanged();
    emit hoverChanged();
}

void HealOverlayLogic::connectModel() {
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    if (!model_) return;
    EditSessionState* state = model_->editState();
    connections_.push_back(connect(state, &EditSessionState::healRadiusChanged, this,
                                   &HealOverlayLogic::geometryChanged));
    connections_.push_back(connect(state, &EditSessionState::healWorkingChanged, this, [this] {
        // The flag decides inputEnabled and, through it, ringVisible, so both signals are needed
        // for the ring to vanish and return.
        emit workingChanged();
        emit hoverChanged();
    }));
    // A recipe written (a heal, Undo Last, Clear All, an undo) changes the spots drawn.
    connections_.push_back(connect(model_, &AppModel::changed, this, &HealOverlayLogic::updateSpotMarks));
}

void HealOverlayLogic::updateSpotMarks() {
    std::vector<HealSpotMark> marks;
    if (model_ && photoID_) {
        if (const std::optional<CatalogPhoto> photo = model_->catalog().photo(*photoID_)) {
            marks = healSpotMarks(photo->recipe, photo->pixelWidth, photo->pixelHeight, imageRect_.width(),
                                  imageRect_.height());
        }
    }
    // AppModel::changed can also come from edits that leave the spots alone; comparing first
    // avoids a needless repaint.
    const bool same = marks.size() == spotMarks_.size() &&
                      std::equal(marks.begin(), marks.end(), spotMarks_.begin(), [](const auto& a, const auto& b) {
                          return a.centre == b.centre && a.radius == b.radius;
                      });
    if (same) return;
    spotMarks_ = std::move(marks);
    emit spotsChanged();
}

QString HealOverlayLogic::photoIDText() const {
    return photoID_ ? QString::fromStdString(photoID_->text()) : QString();
}

void HealOverlayLogic::setPhotoIDText(const QString& text) {
    setPhotoID(text.isEmpty() ? std::nullopt : Uuid::parse(text.toStdString()));
}

void HealOverlayLogic::setPhotoID(std::optional<Uuid> id) {
    // photoSeen_ tells "never set" from "set to none", so a first call with no id still counts as
    // the first.
    if (photoSeen_ && id == photoID_) return;
    const bool first = !photoSeen_;
    photoSeen_ = true;
    photoID_ = std::move(id);
    // Not when first shown: the photo the overlay appears with is no change.
    if (!first) {
        cancelHeal();
        strokePoints_.clear();
        emit strokeChanged();
        setError(std::nullopt);
    }
    updateSpotMarks();
    emit photoIDChanged();
}

void HealOverlayLogic::setImageRect(QRectF rect) {
    if (rect == imageRect_) return;
    imageRect_ = rect;
    // The marks are in view units, so they are recomputed before geometryChanged is announced.
    updateSpotMarks();
    emit geometryChanged();
}

HealBrush HealOverlayLogic::brush() const {
    const double radius = model_ ? model_->editState()->healRadius() : 3.0;
    return healBrush(radius, imageRect_.width(), imageRect_.height());
}

QVariantList HealOverlayLogic::strokePointList() const {
    QVariantList list;
    list.reserve(static_cast<qsizetype>(strokePoints_.size()));
    for (const QPointF& p : strokePoints_) list.push_back(p);
    return list;
}

bool HealOverlayLogic::ringVisible() const { return hoverLocation_.has_value() && inputEnabled(); }

bool HealOverlayLogic::inputEnabled() const { return !(model_ && model_->editState()->healWorking()); }

QString HealOverlayLogic::errorText() const {
    return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
}

void HealOverlayLogic::addPoint(double x, double y) {
    const std::size_t before = strokePoints_.size();
    addStrokePoint(strokePoints_, x, y, imageRect_.width(), imageRect_.height(), brush().radius);
    // A move shorter than a step adds nothing and causes no repaint.
    if (strokePoints_.size() != before) emit strokeChanged();
}

void HealOverlayLogic::press(double x, double y) {
    if (!inputEnabled()) return;
    setHover(QPointF(x, y));
    addPoint(x, y);
}

// Shares press's path, so the ring follows the drag, and a drag that begins outside the image
// starts its stroke on entering it.
void HealOverlayLogic::move(double x, double y) { press(x, y); }

void HealOverlayLogic::release(double x, double y) {
    if (!inputEnabled()) return;
    // The last position counts only inside the image and a full step away, but the heal starts
    // either way with the points gathered.
    addPoint(x, y);
    startHeal(brush().fraction);
}

void HealOverlayLogic::hover(double x, double y) { setHover(QPointF(x, y)); }

void HealOverlayLogic::hoverLeft() { setHover(std::nullopt); }

void HealOverlayLogic::setHover(std::optional<QPointF> location) {
    if (location == hoverLocation_) return;
    hoverLocation_ = location;
    emit hoverChanged();
}

void HealOverlayLogic::setError(std::optional<std::string> message) {
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit errorChanged();
}

// strokePoints_ is copied for the worker and not cleared here, so the stroke stays visible until
// finishHeal.
void HealOverlayLogic::startHeal(double fraction) {
    if (strokePoints_.empty() || !model_) return;
    EditSessionState& state = *model_->editState();
    if (state.healWorking()) return;
    const std::optional<CatalogPhoto> photo = model_->catalog().photo(photoID_);
    if (!photo) {
        // Nothing to heal: the stroke is dropped as an ended heal would drop it.
        strokePoints_.clear();
        emit strokeChanged();
        return;
    }
    std::vector<ImagePoint> points;
    points.reserve(strokePoints_.size());
    for (const QPointF& p : strokePoints_) points.push_back({p.x(), p.y()});
    setError(std::nullopt);
    cancelHeal();
    const std::uint64_t generation = ++gLastGeneration;
    // Taking ownership makes an older heal's finishHeal return early, leaving the flag to this
    // one.
    gFlagOwner = generation;
    healTask_ = Running{generation, std::stop_source()};
    state.setHealWorking(true);

    std::shared_ptr<EditorRenderer> renderer = renderer_ ? renderer_ : ServiceEditorRenderer::of(*model_);
    TaskPool& pool = pool_ ? *pool_ : TaskPool::shared();
    const std::stop_token stop = healTask_->stop.get_token();
    // The worker gets its own copies of photo, points and fraction and does not use this itself;
    // it only hands it on to the posted closure. Cancellation and std::exception errors become an
    // Outcome, so the post is reached and the flag can be lowered.
    pool.submit(TaskPriority::userInitiated,
                [renderer = std::move(renderer), photo = *photo, points = std::move(points), fraction, stop,
                 mailbox = mailbox_, alive = std::weak_ptr<int>(alive_), this, generation] {
                    Outcome outcome;
                    try {
                        const CapturedPhoto captured = renderer->capturedPhoto(photo, stop);
                        throwIfCancelled(stop);
                        outcome.spots = renderer->healSpot(captured, photo.recipe, points, fraction, stop);
                    } catch (const TaskCancelled&) {
                        outcome.cancelled = true;
                    } catch (const std::exception& error) {
                        outcome.error = error.what();
                    }
                    mailbox->post([this, alive, generation, photo, stop, outcome = std::move(outcome)]() mutable {
                        // The overlay may be gone by the time this runs. The weak pointer is
                        // tested before a member is touched.
                        if (!alive.lock()) return;
                        healEnded(generation, photo.id, photo.recipe, stop, std::move(outcome));
                    });
                });
}

void HealOverlayLogic::healEnded(std::uint64_t generation, const Uuid& photoID, const LookRecipe& start,
                                 std::stop_token stop, Outcome outcome) {
    // A cancelled heal may report after a newer one has started; the newer one's task must stay.
    if (healTask_ && healTask_->generation == generation) healTask_.reset();
    if (!stop.stop_requested() && !outcome.cancelled && model_) {
        if (outcome.error) {
            setError(std::move(outcome.error));
        } else {
            // Edits made during the search win: the spots apply only to the unchanged photo.
            const std::optional<CatalogPhoto> now = model_->catalog().photo(photoID);
            // setRecipe names no photo, hence the check that this one is still active. The spots
            // are appended in a single call, after those already there.
            if (model_->activeID() == photoID && now && now->recipe == start && !outcome.spots.empty()) {
                LookRecipe recipe = now->recipe;
                recipe.healSpots.insert(recipe.healSpots.end(), outcome.spots.begin(), outcome.spots.end());
                model_->setRecipe(recipe);
            }
        }
    }
    finishHeal(generation);
}

// Reached for cancelled and failed heals too: cancelHeal leaves the flag up, and after a photo
// change it is lowered here.
void HealOverlayLogic::finishHeal(std::uint64_t generation) {
    // A heal that lost the flag (its overlay went away, another heal started) ends quietly.
    if (gFlagOwner != generation) return;
    gFlagOwner = 0;
    if (model_) model_->editState()->setHealWorking(false);
    if (!strokePoints_.empty()) {
        strokePoints_.clear();
        emit strokeChanged();
    }
}

// Only asks the worker to stop and forgets the task; owner and flag stay as they are for
// finishHeal or disappear to settle.
void HealOverlayLogic::cancelHeal() {
    if (!healTask_) return;
    healTask_->stop.request_stop();
    healTask_.reset();
}

void HealOverlayLogic::disappear() {
    if (gone_) return;
    gone_ = true;
    // Generations start at 1, so 0 stands for no heal of this overlay.
    const std::uint64_t own = healTask_ ? healTask_->generation : 0;
    cancelHeal();
    strokePoints_.clear();
    // The flag is this overlay's to clear when its own heal holds it or no heal does.
    if (gFlagOwner == 0 || (own != 0 && gFlagOwner == own)) {
        gFlagOwner = 0;
        if (model_) model_->editState()->setHealWorking(false);
    }
}

}  // namespace quorvel
