#pragma once
// The mask overlay's logic (MaskOverlay.qml only draws it): which mask is selected on the
// shown photo, whether its tint and its gradient handles show, the tint render task with its
// status pill, and the gradient drag on the handles.
//
// The tint is a task keyed by OverlayKey (only what changes the tint's shape or placement):
// each new key drops the tint and starts a render of the renderer's `maskOverlay` on the task
// pool's user-initiated lane; a stopped run applies nothing. The pill shows a spinner while the
// live run renders, and a message when the run found no region or failed.
//
// A gradient drag opens the model's recipe edit at its first change, writes the active photo's
// recipe at every change and commits at its end; an end without a release (a grab taken away,
// the overlay destroyed) ends it too, so one drag is one undo step and the edit never stays
// open. Main thread only.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/CropBox.hpp"
#include "model/FrameAspect.hpp"
#include "model/LookRecipe.hpp"
#include "model/UserMask.hpp"
#include "platform/base/Uuid.hpp"
#include "views/editor/EditorRenderer.hpp"
#include "views/editor/KeyedTask.hpp"

namespace quorvel {

class AppModel;
class ExecutorMailbox;
class TaskPool;

class MaskOverlayLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY inputsChanged)
    // The photo on the canvas as UUID text.
    Q_PROPERTY(QString photoID READ photoID WRITE setPhotoID NOTIFY inputsChanged)
    // Where the image is drawn (overlay space, points) and the pixel size of the drawn preview.
    Q_PROPERTY(QRectF imageRect READ imageRect WRITE setImageRect NOTIFY inputsChanged)
    Q_PROPERTY(QSizeF imageSize READ imageSize WRITE setImageSize NOTIFY inputsChanged)
    Q_PROPERTY(bool show READ show NOTIFY stateChanged)
    Q_PROPERTY(bool showsGradientHandles READ showsGradientHandles NOTIFY stateChanged)
    // The gradient's ends in overlay space.
    Q_PROPERTY(QPointF startPoint READ startPoint NOTIFY stateChanged)
    Q_PROPERTY(QPointF endPoint READ endPoint NOTIFY stateChanged)
    Q_PROPERTY(bool hasTint READ hasTint NOTIFY tintChanged)
    Q_PROPERTY(QString statusMessage READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool showsPill READ showsPill NOTIFY stateChanged)

public:
    // What one tint render depends on; equal keys render the same tint.
    struct OverlayKey {
        Uuid photoID;
        std::optional<Uuid> maskID;
        std::optional<UserMaskKind> kind;
        std::optional<UserMask::Point> start;
        std::optional<UserMask::Point> end;
        std::optional<CropBox> crop;
        FrameAspect aspect = FrameAspect::native;
        int width = 1;
        int height = 1;
        bool show = false;
        bool operator==(const OverlayKey&) const = default;
    };
    enum class GradientDrag { start, end, drawNew };

    static constexpr double kKeyEdge = 1200;
    static constexpr double kHandleReach = 20;

    // The key for a photo, its selected mask (or none) and the preview's pixel size. Both
    // sides are scaled by one factor so the longer is at most 1200 (rounded halves away from
    // zero, at least 1): a tint of the photo's own proportions, so a gradient lies where it acts.
    static OverlayKey overlayKey(const Uuid& photoID, const UserMask* selected, const LookRecipe& recipe,
                                 QSizeF imageSize, bool show);
    // Which end a drag starting at `location` (surface coordinates, imageRect's top-left at
    // the origin) moves for an image rectangle `size`: the start within 20 points when it is
    // no farther than the end, else the end within 20 points, else a new gradient.
    static GradientDrag pickHandle(QPointF location, const UserMask& mask, QSizeF size);
    // `location` in normalised image coordinates, each clamped to 0...1; a side under 1 point
    // divides by 1, a coordinate that is not finite becomes 0.5.
    static UserMask::Point normalizedPoint(QPointF location, QSizeF size);
    // `recipe` with the mask of `maskID` moved by the drag (p the current point, q where it
    // began); unchanged when the recipe holds no such mask.
    static LookRecipe recipeWithDraggedGradient(const LookRecipe& recipe, const Uuid& maskID, GradientDrag drag,
                                                UserMask::Point p, UserMask::Point q);

    // The tint renders of every overlay; the model's render service when unset.
    using RendererFactory = std::function<std::shared_ptr<EditorRenderer>(AppModel&)>;
    static void setRendererFactory(RendererFactory factory);

    explicit MaskOverlayLogic(QObject* parent = nullptr);
    // Ends a drag still going and stops the tint render.
    ~MaskOverlayLogic() override;

    QObject* modelObject() const;
    void setModelObject(QObject* model);
    void setModel(AppModel* model);
    QString photoID() const { return photoID_; }
    void setPhotoID(const QString& id);
    QRectF imageRect() const { return imageRect_; }
    void setImageRect(QRectF rect);
    QSizeF imageSize() const { return imageSize_; }
    void setImageSize(QSizeF size);
    // The renderer and pool this overlay uses (tests); otherwise the factory's, the shared pool.
    void setRenderer(std::shared_ptr<EditorRenderer> renderer, TaskPool* pool = nullptr);

    const UserMask* selectedMask() const;
    bool show() const;
    bool showsGradientHandles() const;
    QPointF startPoint() const;
    QPointF endPoint() const;
    const SharedDraft& tint() const { return tint_; }
    bool hasTint() const { return tint_ != nullptr; }
    const std::optional<std::string>& statusMessage() const { return status_; }
    QString statusText() const;
    bool isLoading() const { return loading_; }
    bool showsPill() const { return show() && (status_ || loading_); }
    const std::optional<GradientDrag>& activeDrag() const { return activeDrag_; }
    const std::optional<OverlayKey>& key() const { return task_.key(); }

    // The overlay is shown (the tint task starts) or goes away (it stops).
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // One change of the drag: where it began and where it is, in surface coordinates.
    Q_INVOKABLE void gradientDragChanged(double startX, double startY, double x, double y);
    // The end of the drag: a release, a cancelled grab or the overlay's destruction.
    Q_INVOKABLE void gradientDragEnded();

signals:
    void inputsChanged();
    void stateChanged();
    void tintChanged();

private:
    void update();
    void startRun(const OverlayKey& key, KeyedTaskRun run);
    void runEnded(KeyedTaskRun run, std::optional<Bitmap> result, std::optional<std::string> failure);
    void setTint(SharedDraft tint);
    void setStatus(std::optional<std::string> status);
    void setLoading(bool loading);
    std::shared_ptr<EditorRenderer> renderer();

    QPointer<AppModel> model_;
    QString photoID_;
    QRectF imageRect_;
    QSizeF imageSize_;
    bool appeared_ = false;
    std::optional<CatalogPhoto> photo_;
    std::shared_ptr<EditorRenderer> renderer_;
    TaskPool* pool_ = nullptr;

    KeyedTask<OverlayKey> task_;
    std::uint64_t loadingRun_ = 0;
    SharedDraft tint_;
    std::optional<std::string> status_;
    bool loading_ = false;
    std::optional<GradientDrag> activeDrag_;
    // The mask the running drag moves, as it was drawn when the drag began.
    Uuid draggedMask_;
    std::vector<QMetaObject::Connection> connections_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // The runs' way back to the model's executor, closed when the overlay goes or the model
    // changes, so a render that ends later posts nothing to an executor that may be gone.
    std::shared_ptr<ExecutorMailbox> mailbox_;
};

}  // namespace quorvel
