#pragma once
// The crop tool's frame over the canvas: the active photo's crop mapped onto `imageRect`, the
// nine grips that move it and drag its edges and corners, the aspect lock applied while
// dragging and refitted when the lock changes, and the readout of aspect, pixel size and
// straighten angle.
//
// Rules:
// - The crop is read from the catalog on every model change (the identity without an active
//   photo), normalised with CropBox::clamped; its angle, turns and flip pass through unchanged.
// - A drag is one recipe edit: beginRecipeEdit at its first change, setRecipe for every change
//   (the box computed from the drag's start and its total translation, never from the last
//   change), commitRecipeEdit at its end. Every crop written sets the print aspect to native.
// - A drag that never ends normally still ends: a cancelled grab calls dragEnded, and so does
//   the logic's destruction (the tool left mid-drag), so the edit never stays open.
// - A lock change refits without a transaction: setRecipe alone is one undo step.
// - The readout hides 0.85 s after the last straighten change, on the model's executor.
// Main thread only.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "appmodel/CropLock.hpp"
#include "model/CropBox.hpp"
#include "platform/concurrency/MainExecutor.hpp"

namespace quorvel {

class AppModel;

class CropOverlayLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // The canvas's geometry: where the uncropped preview is drawn, its pixel size and the
    // photo's own pixel size (invalid, or a side not above 0, when unknown).
    Q_PROPERTY(QRectF imageRect READ imageRect WRITE setImageRect NOTIFY changed)
    Q_PROPERTY(QSizeF imageSize READ imageSize WRITE setImageSize NOTIFY changed)
    Q_PROPERTY(QSizeF originalPixelSize READ originalPixelSize WRITE setOriginalPixelSize NOTIFY changed)
    // The crop in the overlay's coordinates.
    Q_PROPERTY(QRectF frame READ frame NOTIFY changed)
    // The grips' rectangles in Handle order.
    Q_PROPERTY(QVariantList gripRects READ gripRects NOTIFY changed)
    // The grips' hover cursors (Qt::CursorShape) in Handle order.
    Q_PROPERTY(QVariantList gripCursors READ gripCursors NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(bool draggingMove READ draggingMove NOTIFY changed)
    Q_PROPERTY(bool straightenVisible READ straightenVisible NOTIFY changed)
    Q_PROPERTY(bool readoutShown READ readoutShown NOTIFY changed)
    // The readout fades only when the straighten feedback turns it on or off; a drag shows
    // and hides it at once.
    Q_PROPERTY(bool readoutAnimated READ readoutAnimated NOTIFY changed)
    Q_PROPERTY(QString readoutText READ readoutText NOTIFY changed)
    Q_PROPERTY(QPointF readoutCenter READ readoutCenter NOTIFY changed)

public:
    enum class Handle { move, topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right };
    Q_ENUM(Handle)
    static constexpr double kMinimumSide = 0.02;
    static constexpr double kHideDelay = 0.85;

    explicit CropOverlayLogic(QObject* parent = nullptr);
    ~CropOverlayLogic() override;

    QObject* model() const;
    void setModel(QObject* model);
    QRectF imageRect() const { return imageRect_; }
    void setImageRect(const QRectF& rect);
    QSizeF imageSize() const { return imageSize_; }
    void setImageSize(const QSizeF& size);
    QSizeF originalPixelSize() const { return originalPixelSize_; }
    void setOriginalPixelSize(const QSizeF& size);

    // The derived crop: the active photo's, else the identity; normalised.
    const CropBox& crop() const { return crop_; }
    QRectF frame() const { return frameRect(crop_, imageRect_); }
    QVariantList gripRects() const;
    QVariantList gripCursors() const;
    // For QML, which cannot name the lower-case handles.
    Q_INVOKABLE static bool isCornerHandle(int handle);
    Q_INVOKABLE static bool isEdgeHandle(int handle);
    bool dragging() const { return start_.has_value(); }
    bool draggingMove() const { return draggingMove_; }
    bool straightenVisible() const { return straightenVisible_; }
    bool readoutShown() const { return dragging() || straightenVisible_; }
    bool readoutAnimated() const { return readoutAnimated_; }
    QString readoutText() const;
    QPointF readoutCenter() const { return readoutCenter(frame(), imageRect_); }

    // One change of a drag on a grip: the total translation in points since the press.
    void dragChanged(Handle handle, double tx, double ty);
    Q_INVOKABLE void dragChanged(int handle, double tx, double ty);
    // The end of a drag (release, cancelled grab); nothing without a drag under way.
    Q_INVOKABLE void dragEnded();
    // Fits the current crop to the model's lock, centred where it was; one undo step.
    void refitToLock();

    // ---- Pure geometry, in normalised image coordinates ----------------------------------
    // The crop in the overlay's coordinates.
    static QRectF frameRect(const CropBox& crop, const QRectF& imageRect);
    // The dragged box before the lock: the grip's corners moved by (du, dv), kept inside the
    // image and at least kMinimumSide on each axis, the sides the grip does not hold staying
    // in place; angle, turns and flip of `start`.
    static CropBox draggedBox(const CropBox& start, Handle handle, double du, double dv);
    // The largest box of the lock's proportion (in pixels of `imageSize`, oriented as the
    // box) inside `box`, holding the side or corner opposite the grip; `box` itself for
    // `free` or an image side not above 0.
    static CropBox applyAspectLock(const CropBox& box, Handle handle, CropLock lock, const QSizeF& imageSize);
    // The lock's box centred on `crop` and pushed inside the image, normalised; nothing for
    // `free` or an image side not above 0.
    static std::optional<CropBox> refittedBox(const CropBox& crop, CropLock lock, const QSizeF& imageSize);
    // The readout's label for a pixel size under the lock.
    static QString aspectLabel(CropLock lock, double widthPixels, double heightPixels);
    // "label · W × H", then " · +1.5°" when |angle| >= 0.05. `base` is the photo's pixel
    // size when both sides are above 0, else `imageSize`.
    static QString readoutText(CropLock lock, const CropBox& crop, const QSizeF& originalPixelSize,
                               const QSizeF& imageSize);
    // Near the frame's top edge, no closer than 90 points to the image's left or right side.
    static QPointF readoutCenter(const QRectF& frame, const QRectF& imageRect);
    // The grip's pointer area: the move grip inside the frame, 12 points short of each corner;
    // an edge grip kEdgeReach either side of its line along the same length; a corner grip
    // kCornerReach either way from its corner point (over the edges' ends).
    static constexpr double kEdgeReach = 8;
    static constexpr double kCornerReach = 12;
    static QRectF gripRect(Handle handle, const QRectF& frame);
    // Open hand (closed while moving), up-down for top and bottom, left-right for the
    // sides, crosshair for the corners.
    static Qt::CursorShape gripCursor(Handle handle, bool draggingMove);

signals:
    void modelChanged();
    void changed();

private:
    AppModel* appModel() const;
    void modelUpdated();
    void readCrop();
    void straightenChanged();
    void setStraightenVisible(bool visible);
    void writeCrop(const CropBox& box);
    CropLock lock() const;

    QPointer<QObject> model_;
    QRectF imageRect_;
    QSizeF imageSize_;
    QSizeF originalPixelSize_{-1, -1};
    CropBox crop_;
    std::optional<CropBox> start_;
    bool draggingMove_ = false;
    bool straightenVisible_ = false;
    bool readoutAnimated_ = false;
    TimerHandle straightenHideTask_;
    CropLock lastLock_ = CropLock::free;
    double lastAngle_ = 0;
};

}  // namespace quorvel
