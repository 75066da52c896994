/*
 * Turns drags and lock changes into crops written to the active photo's recipe, and derives what
 * the overlay shows from the stored crop. The drag path computes a box with the static geometry
 * functions and hands it to the model; when the model signals a change, modelUpdated rereads
 * crop_, from which the frame, grips and readout are computed. start_ both marks a drag under way
 * and holds the box it began with, so dragEnded acts only after a dragChanged. The static
 * functions touch no member state and work in fractions of the image, going to pixels only for
 * proportions and labels.
 */
#include "views/editor/CropOverlayLogic.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "appmodel/AppModel.hpp"
#include "appmodel/CatalogLookup.hpp"
#include "catalog/Catalog.hpp"

namespace quorvel {

namespace {

using Handle = CropOverlayLogic::Handle;

// A side to divide a translation by: under 1 point (or broken) counts as 1.
double divisor(double side) { return std::isfinite(side) && side > 1 ? side : 1; }

// Also rejects NaN and the -1 sides of an unset QSizeF, so callers can divide by the value
// afterwards.
bool positive(double value) { return std::isfinite(value) && value > 0; }

// The pixel size of the largest box of ratio `r` (long over short, oriented as the box)
// inside a box of pw x ph pixels.
std::pair<double, double> fittedPixels(double pw, double ph, double ratio) {
    // The ratio is turned to match the box, a square one counting as wide. With 1.5, a box of 1000
    // x 400 is too wide and becomes 600 x 400, while 400 x 1000 uses 1 / 1.5 and becomes 400 x
    // 600. The result never exceeds the box on either axis.
    const double r = pw >= ph ? ratio : 1 / ratio;
    if (pw / ph > r) return {r * ph, ph};
    return {pw, pw / r};
}

bool isCorner(Handle handle) {
    return handle == Handle::topLeft || handle == Handle::topRight || handle == Handle::bottomLeft ||
           handle == Handle::bottomRight;
}

// "+1.5°": the C locale's "%+.1f", whatever the process locale says.
QString angleText(double angle) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), angle,
                                      std::chars_format::fixed, 1);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (!text.startsWith(QLatin1Char('-'))) text.prepend(QLatin1Char('+'));
    return text + QStringLiteral("°");
}

}  // namespace

CropOverlayLogic::CropOverlayLogic(QObject* parent) : QObject(parent) {}

CropOverlayLogic::~CropOverlayLogic() {
    // A readout timer still pending has nothing left to hide.
    straightenHideTask_.cancel();
    // The tool left mid-drag (Return, Esc, a menu): the recipe edit still closes.
    if (start_) {
        start_.reset();
        if (AppModel* m = appModel()) m->commitRecipeEdit();
    }
}

QObject* CropOverlayLogic::model() const { return model_; }

// Null for no model, a destroyed one or an object of another type, which is why callers test the
// result before using it.
AppModel* CropOverlayLogic::appModel() const { return qobject_cast<AppModel*>(model_.data()); }

void CropOverlayLogic::setModel(QObject* model) {
    if (model == model_) return;
    // Without this, the previous model would go on driving modelUpdated here.
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    if (AppModel* m = appModel()) connect(m, &AppModel::changed, this, &CropOverlayLogic::modelUpdated);
    // Must come before lastAngle_ is taken below, since that is copied from the crop read here.
    // With both baselines set, a photo already straightened does not flash the readout and an
    // existing lock does not refit the crop.
    readCrop();
    // The lock and angle the overlay appears with are not changes.
    lastLock_ = lock();
    lastAngle_ = crop_.angle;
    emit modelChanged();
    emit changed();
}

void CropOverlayLogic::setImageRect(const QRectF& rect) {
    if (rect == imageRect_) return;
    imageRect_ = rect;
    emit changed();
}

void CropOverlayLogic::setImageSize(const QSizeF& size) {
    if (size == imageSize_) return;
    imageSize_ = size;
    emit changed();
}

void CropOverlayLogic::setOriginalPixelSize(const QSizeF& size) {
    if (size == originalPixelSize_) return;
    originalPixelSize_ = size;
    emit changed();
}

CropLock CropOverlayLogic::lock() const {
    const AppModel* m = appModel();
    return m ? m->cropLock() : CropLock::free;
}

void CropOverlayLogic::readCrop() {
    const AppModel* m = appModel();
    // A missing model, active photo, catalog entry or stored crop all lead to the identity crop,
    // so crop_ is usable in each case.
    const CatalogPhoto* photo = m && m->activeID() ? findPhoto(m->catalog(), *m->activeID()) : nullptr;
    crop_ = (photo && photo->recipe.crop ? *photo->recipe.crop : CropBox::identity()).clamped();
}

void CropOverlayLogic::modelUpdated() {
    readCrop();
    const CropLock current = lock();
    if (current != lastLock_) {
        // Recorded before the refit writes to the model: should that write bring control back
        // here, the lock no longer differs and no second refit starts.
        lastLock_ = current;
        refitToLock();
        // Picks up the box the refit has just written, so the angle test and the signal below work
        // on the current crop.
        readCrop();
    }
    // The tolerance keeps rounding noise in the angle from counting as a straighten change.
    if (std::abs(crop_.angle - lastAngle_) > 0.001) {
        lastAngle_ = crop_.angle;
        straightenChanged();
    }
    emit changed();
}

void CropOverlayLogic::straightenChanged() {
    AppModel* m = appModel();
    if (!m) return;
    setStraightenVisible(true);
    // Each change restarts the delay, so the readout stays up through a continuous adjustment and
    // hides only once the angle has rested.
    straightenHideTask_.cancel();
    // The task holds a QPointer, so it does nothing if this object is gone when it runs.
    straightenHideTask_ = m->executor().postAfter(kHideDelay, [self = QPointer<CropOverlayLogic>(this)] {
        if (self) self->setStraightenVisible(false);
    });
}

void CropOverlayLogic::setStraightenVisible(bool visible) {
    if (visible == straightenVisible_) return;
    straightenVisible_ = visible;
    // Set before the signal, so a listener reading the new visibility also finds the fade switched
    // on.
    readoutAnimated_ = true;
    emit changed();
}

void CropOverlayLogic::writeCrop(const CropBox& box) {
    AppModel* m = appModel();
    if (!m || !m->activeID()) return;
    const CatalogPhoto* photo = findPhoto(m->catalog(), *m->activeID());
    if (!photo) return;
    // Starts from a copy of the photo's recipe, so settings other than the crop and print aspect
    // are written back as they were. Without an active photo in the catalog nothing is written.
    LookRecipe recipe = photo->recipe;
    recipe.crop = box.clamped();
    recipe.aspect = FrameAspect::native;
    m->setRecipe(recipe);
}

void CropOverlayLogic::dragChanged(int handle, double tx, double ty) {
    // Integers come from QML and are checked here, because the cast itself accepts any value.
    if (handle < 0 || handle > static_cast<int>(Handle::right)) return;
    dragChanged(static_cast<Handle>(handle), tx, ty);
}

void CropOverlayLogic::dragChanged(Handle handle, double tx, double ty) {
    AppModel* m = appModel();
    if (!start_) {
        // Frozen for the whole drag, while crop_ follows each write. Measuring a total translation
        // from crop_ would add the earlier movement again.
        start_ = crop_;
        draggingMove_ = handle == Handle::move;
        readoutAnimated_ = false;
        if (m) m->beginRecipeEdit();
    }
    // A broken event's translation moves nothing on that axis.
    const double du = (std::isfinite(tx) ? tx : 0) / divisor(imageRect_.width());
    const double dv = (std::isfinite(ty) ? ty : 0) / divisor(imageRect_.height());
    CropBox box = draggedBox(*start_, handle, du, dv);
    // A move keeps the box's size and so its proportion; fitting it again could only disturb that.
    if (handle != Handle::move) box = applyAspectLock(box, handle, lock(), imageSize_);
    writeCrop(box);
    emit changed();
}

void CropOverlayLogic::dragEnded() {
    if (!start_) return;
    // Cleared before the commit, so anything that asks dragging() during it already sees the drag
    // as over. It also makes a second dragEnded a no-op.
    start_.reset();
    draggingMove_ = false;
    readoutAnimated_ = false;
    if (AppModel* m = appModel()) m->commitRecipeEdit();
    emit changed();
}

void CropOverlayLogic::refitToLock() {
    const auto box = refittedBox(crop_, lock(), imageSize_);
    // A crop that already fits is left unwritten, so choosing its lock adds no undo step.
    if (!box || *box == crop_) return;
    writeCrop(*box);
}

QVariantList CropOverlayLogic::gripRects() const {
    QVariantList rects;
    const QRectF f = frame();
    // The loop relies on move being the first handle and right the last; a handle added after
    // right would get no rectangle here and no cursor below.
    for (int h = 0; h <= static_cast<int>(Handle::right); ++h) rects.append(gripRect(static_cast<Handle>(h), f));
    return rects;
}

QVariantList CropOverlayLogic::gripCursors() const {
    QVariantList cursors;
    for (int h = 0; h <= static_cast<int>(Handle::right); ++h)
        cursors.append(static_cast<int>(gripCursor(static_cast<Handle>(h), draggingMove_)));
    return cursors;
}

bool CropOverlayLogic::isCornerHandle(int handle) {
    return handle >= 0 && handle <= static_cast<int>(Handle::right) && isCorner(static_cast<Handle>(handle));
}

bool CropOverlayLogic::isEdgeHandle(int handle) {
    // Holds because the four edges are declared together at the end of the enumeration.
    return handle >= static_cast<int>(Handle::top) && handle <= static_cast<int>(Handle::right);
}

QString CropOverlayLogic::readoutText() const {
    return readoutText(lock(), crop_, originalPixelSize_, imageSize_);
}

// ---- Pure geometry -----------------------------------------------------------------------

QRectF CropOverlayLogic::frameRect(const CropBox& crop, const QRectF& imageRect) {
    return {imageRect.x() + crop.x * imageRect.width(), imageRect.y() + crop.y * imageRect.height(),
            crop.width * imageRect.width(), crop.height * imageRect.height()};
}

CropBox CropOverlayLogic::draggedBox(const CropBox& start, Handle handle, double du, double dv) {
    const double x = start.x;
    const double y = start.y;
    const double w = start.width;
    const double h = start.height;
    double ax = x, ay = y, bx = x + w, by = y + h;
    switch (handle) {
        case Handle::move:
            // The position is limited rather than the sides, so a box pushed against the image's
            // border stops at full size. With x 0.3, width 0.4 and du 0.5, ax is 0.6 and the right
            // side lands on 1.
            ax = std::min(std::max(x + du, 0.0), 1 - w);
            ay = std::min(std::max(y + dv, 0.0), 1 - h);
            bx = ax + w;
            by = ay + h;
            break;
        case Handle::topLeft: ax += du; ay += dv; break;
        case Handle::topRight: ay += dv; bx += du; break;
        case Handle::bottomLeft: ax += du; by += dv; break;
        case Handle::bottomRight: bx += du; by += dv; break;
        case Handle::top: ay += dv; break;
        case Handle::bottom: by += dv; break;
        case Handle::left: ax += du; break;
        case Handle::right: bx += du; break;
    }
    // Never inside out, and a dragged side stops kMinimumSide before the opposite one, which
    // stays where it was (whichever side the grip holds); the move grip keeps its size.
    const auto axis = [](double a, double b, double startA, double startB, bool movesMin, bool movesMax,
                         double& lo, double& hi) {
        // The side not held is taken from the start and limits the moving one. For a start of 0.2
        // to 0.6 with the left side dragged by 0.5, hi is 0.6 and lo becomes 0.58 instead of 0.7.
        if (movesMin && !movesMax) {
            hi = std::min(1.0, startB);
            lo = std::max(0.0, std::min(a, hi - kMinimumSide));
        } else if (movesMax && !movesMin) {
            lo = std::max(0.0, startA);
            hi = std::min(1.0, std::max(b, lo + kMinimumSide));
        } else {
            // Taken by the move grip, and by an edge grip on the axis it does not drag, where a
            // and b are still the start's sides.
            lo = std::max(0.0, std::min(a, b - kMinimumSide));
            hi = std::min(1.0, std::max(b, lo + kMinimumSide));
        }
    };
    const bool left = handle == Handle::topLeft || handle == Handle::bottomLeft || handle == Handle::left;
    const bool right = handle == Handle::topRight || handle == Handle::bottomRight || handle == Handle::right;
    const bool top = handle == Handle::topLeft || handle == Handle::topRight || handle == Handle::top;
    const bool bottom = handle == Handle::bottomLeft || handle == Handle::bottomRight || handle == Handle::bottom;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    axis(ax, bx, x, x + w, left, right, minX, maxX);
    axis(ay, by, y, y + h, top, bottom, minY, maxY);
    CropBox box = start;
    box.x = minX;
    box.y = minY;
    box.width = maxX - minX;
    box.height = maxY - minY;
    return box;
}

CropBox CropOverlayLogic::applyAspectLock(const CropBox& box, Handle handle, CropLock lock, const QSizeF& imageSize) {
    const double W = imageSize.width();
    const double H = imageSize.height();
    if (!positive(W) || !positive(H)) return box;
    const auto ratio = longToShortRatio(lock, W, H);
    if (!ratio) return box;
    // The proportion holds in pixels, not in fractions, because the two axes scale differently.
    // Half by half of a 3000 x 2000 image is 1500 x 1000 pixels; a ratio of 1 makes it 1000 x
    // 1000, which is a third of the width and half of the height.
    const auto [fw, fh] = fittedPixels(box.width * W, box.height * H, *ratio);
    const double width = std::min(fw / W, 1.0);
    const double height = std::min(fh / H, 1.0);
    const double bx = box.x + box.width;
    const double by = box.y + box.height;
    double x = box.x;
    double y = box.y;
    // The fit shrinks the box, and this picks the corner that stays put. Corner grips hold the
    // opposite corner. Of the edges, top holds the bottom left corner, left holds the top right
    // one, and bottom and right hold the top left one, so the side an edge grip does not drag
    // gives way at its right or bottom end.
    switch (handle) {
        case Handle::topLeft: x = bx - width; y = by - height; break;
        case Handle::topRight:
        case Handle::top: y = by - height; break;
        case Handle::bottomLeft:
        case Handle::left: x = bx - width; break;
        case Handle::move:
        case Handle::bottomRight:
        case Handle::bottom:
        case Handle::right: break;
    }
    CropBox locked = box;
    locked.x = std::max(std::min(x, 1 - width), 0.0);
    locked.y = std::max(std::min(y, 1 - height), 0.0);
    locked.width = width;
    locked.height = height;
    return locked;
}

std::optional<CropBox> CropOverlayLogic::refittedBox(const CropBox& crop, CropLock lock, const QSizeF& imageSize) {
    const double W = imageSize.width();
    const double H = imageSize.height();
    if (!positive(W) || !positive(H)) return std::nullopt;
    const auto ratio = longToShortRatio(lock, W, H);
    if (!ratio) return std::nullopt;
    const auto [fw, fh] = fittedPixels(crop.width * W, crop.height * H, *ratio);
    // Only this floor can make the box larger than the crop; otherwise a refit shrinks it, so
    // switching through several locks does not bring back the earlier size.
    const double width = std::min(std::max(fw / W, kMinimumSide), 1.0);
    const double height = std::min(std::max(fh / H, kMinimumSide), 1.0);
    const double cx = crop.x + crop.width / 2;
    const double cy = crop.y + crop.height / 2;
    CropBox box = crop;
    // For a crop from 0.1 to 0.9 whose fitted width is 0.5, the centre 0.5 gives x 0.25. The
    // limits matter when the floor above has widened a box close to the border.
    box.x = std::max(0.0, std::min(cx - width / 2, 1 - width));
    box.y = std::max(0.0, std::min(cy - height / 2, 1 - height));
    box.width = width;
    box.height = height;
    return box.clamped();
}

QString CropOverlayLogic::aspectLabel(CropLock lock, double widthPixels, double heightPixels) {
    // Equal sides count as wide.
    const bool portrait = widthPixels < heightPixels;
    const auto pair = [portrait](const char* tall, const char* wide) {
        return QString::fromLatin1(portrait ? tall : wide);
    };
    switch (lock) {
        case CropLock::original: return QStringLiteral("Original");
        case CropLock::square: return QStringLiteral("1:1");
        case CropLock::r4x5: return pair("4:5", "5:4");
        case CropLock::r2x3: return pair("2:3", "3:2");
        case CropLock::r16x9: return pair("9:16", "16:9");
        case CropLock::r65x24: return pair("24:65", "65:24");
        case CropLock::free: break;
    }
    // Without a lock the label is recognised from the pixels: 1200 x 800 gives 1.5 and reads
    // "3:2", 800 x 1200 reads "2:3". The tolerances absorb rounding to whole pixels, and their
    // ranges do not overlap, so the order of the tests does not matter. The divisor is at least 1,
    // which rules out dividing by zero.
    const double q = std::max(widthPixels, heightPixels) / std::max(std::min(widthPixels, heightPixels), 1.0);
    if (std::abs(q - 1) < 0.02) return QStringLiteral("1:1");
    if (std::abs(q - 1.25) < 0.02) return pair("4:5", "5:4");
    if (std::abs(q - 4.0 / 3.0) < 0.02) return pair("3:4", "4:3");
    if (std::abs(q - 1.5) < 0.02) return pair("2:3", "3:2");
    if (std::abs(q - 16.0 / 9.0) < 0.03) return pair("9:16", "16:9");
    return QStringLiteral("Free");
}

QString CropOverlayLogic::readoutText(CropLock lock, const CropBox& crop, const QSizeF& originalPixelSize,
                                      const QSizeF& imageSize) {
    const bool original = positive(originalPixelSize.width()) && positive(originalPixelSize.height());
    // The preview's size stands in until the photo's own is known, so the figures can change while
    // the crop does not.
    const QSizeF base = original ? originalPixelSize : imageSize;
    // Rounded halves away from zero; a broken size counts as 1 pixel.
    const auto pixels = [](double value) {
        const double rounded = std::round(value);
        return std::isfinite(rounded) ? std::max(1.0, rounded) : 1.0;
    };
    // The label is judged from the same rounded pixels that are printed. Half by half of a 6000 x
    // 4000 photo without a lock reads "3:2 · 3000 × 2000".
    const double wpx = pixels(base.width() * crop.width);
    const double hpx = pixels(base.height() * crop.height);
    QString text = aspectLabel(lock, wpx, hpx) + QStringLiteral(" · ") +
                   QString::number(static_cast<qint64>(wpx)) + QStringLiteral(" × ") +
                   QString::number(static_cast<qint64>(hpx));
    // Angles that would print as zero to one decimal are left out.
    if (std::abs(crop.angle) >= 0.05) text += QStringLiteral(" · ") + angleText(crop.angle);
    return text;
}

QPointF CropOverlayLogic::readoutCenter(const QRectF& frame, const QRectF& imageRect) {
    // On an image narrower than 180 points the two limits cross and the right one wins, as it is
    // applied last.
    const double x = std::min(std::max(frame.center().x(), imageRect.left() + 90), imageRect.right() - 90);
    // Measured from whichever top edge is lower, so a frame reaching above the image does not pull
    // the readout out of it.
    const double y = std::max(imageRect.top(), frame.top()) + 22;
    return {x, y};
}

QRectF CropOverlayLogic::gripRect(Handle handle, const QRectF& frame) {
    // The 24 points are the 12 that the corner grips take at each end. A 200 x 100 frame gets a
    // move grip of 176 x 76 and a top grip of 176 x 16. The floor of 1 keeps a tiny frame's
    // rectangles from turning negative.
    const double longW = std::max(frame.width() - 24, 1.0);
    const double longH = std::max(frame.height() - 24, 1.0);
    const auto centred = [](QPointF centre, double w, double h) {
        return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
    };
    const QPointF mid = frame.center();
    switch (handle) {
        case Handle::move: return centred(mid, longW, longH);
        // A grip is wider than the line that marks it: an edge takes presses within 8 points of
        // its line, a corner within 12 points of its corner point on either axis.
        case Handle::top: return centred({mid.x(), frame.top()}, longW, 2 * kEdgeReach);
        case Handle::bottom: return centred({mid.x(), frame.bottom()}, longW, 2 * kEdgeReach);
        case Handle::left: return centred({frame.left(), mid.y()}, 2 * kEdgeReach, longH);
        case Handle::right: return centred({frame.right(), mid.y()}, 2 * kEdgeReach, longH);
        case Handle::topLeft: return centred(frame.topLeft(), 2 * kCornerReach, 2 * kCornerReach);
        case Handle::topRight: return centred(frame.topRight(), 2 * kCornerReach, 2 * kCornerReach);
        case Handle::bottomLeft: return centred(frame.bottomLeft(), 2 * kCornerReach, 2 * kCornerReach);
        case Handle::bottomRight: return centred(frame.bottomRight(), 2 * kCornerReach, 2 * kCornerReach);
    }
    // Reached only by a value outside the enumeration.
    return {};
}

Qt::CursorShape CropOverlayLogic::gripCursor(Handle handle, bool draggingMove) {
    switch (handle) {
        case Handle::move: return draggingMove ? Qt::ClosedHandCursor : Qt::OpenHandCursor;
        case Handle::top:
        case Handle::bottom: return Qt::SizeVerCursor;
        case Handle::left:
        case Handle::right: return Qt::SizeHorCursor;
        case Handle::topLeft:
        case Handle::topRight:
        case Handle::bottomLeft:
        case Handle::bottomRight: return Qt::CrossCursor;
    }
    return Qt::ArrowCursor;
}


}  // namespace quorvel
