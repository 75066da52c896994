#pragma once
// The Films section's stills: small pictures of the shown photo with each listed look, one
// loader per section instance, keyed by the photo's id. A run starts when a photo is first
// shown and again whenever the id changes (recipe edits of the same photo start none, so the
// stills show the recipe as it stood when the run began). Each run gets a new generation and
// its own stop token, clears the stills and calls the look-preview function (the model's
// render service unless one is given) on the task pool's user-initiated lane. Batches and the
// final result come back through the model's executor and are stored only while their
// generation is the newest, their token is not stopped and the model's active photo is still
// theirs; the final result replaces the stills only when it is not empty (a photo that
// cannot be read leaves plain boxes). A new id, no photo, or the loader's destruction stops
// the token; callbacks that outlive the loader find nothing and touch nothing.
//
// Main thread only.
//
//   LookStillsLoader { id: stills; model: Env.model; activePhoto: ActivePhoto }
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

#include "catalog/CatalogPhoto.hpp"
#include "model/PhotoLook.hpp"
#include "platform/base/Uuid.hpp"
#include "render/RenderService.hpp"
#include "views/panels/PanelLogic.hpp"

namespace quorvel {

class ExecutorMailbox;

// A still: 8-bit RGBA, premultiplied, top row first; shared and never changed.
using SharedStill = std::shared_ptr<const Bitmap>;

class LookStillsLoader : public PanelLogic {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ modelObject WRITE setModelObject NOTIFY inputsChanged)
    Q_PROPERTY(QObject* activePhoto READ activePhotoObject WRITE setActivePhotoObject NOTIFY inputsChanged)
    Q_PROPERTY(int stillCount READ stillCount NOTIFY stillsChanged)

public:
    // Called off the main thread with the photo, its recipe, the looks in order, a receiver of
    // batches (called on the same thread) and the run's stop token.
    using LookPreviewsFunction = std::function<RenderService::LookPreviews(
        const CatalogPhoto&, const LookRecipe&, std::span<const PhotoLook>, const RenderService::BatchReceiver&,
        std::stop_token)>;

    explicit LookStillsLoader(QObject* parent = nullptr);
    // Stops the run; nothing is stored afterwards.
    ~LookStillsLoader() override;

    // Replaces the render service's look previews (tests script them). Set before the inputs.
    void setLookPreviews(LookPreviewsFunction function);
    // The function every loader made from now on starts with (the panels' tests); empty: the
    // model's render service.
    static void setDefaultLookPreviews(LookPreviewsFunction function);

    const std::map<PhotoLook, SharedStill>& stills() const { return stills_; }
    SharedStill still(PhotoLook look) const;
    int stillCount() const { return static_cast<int>(stills_.size()); }
    // Runs started so far, and the photo the newest is for.
    int runsStarted() const { return static_cast<int>(generation_); }
    const std::optional<Uuid>& photoID() const { return photoID_; }

signals:
    void inputsChanged();
    void stillsChanged();

private:
    void shownPhotoChanged() override;
    void inputReplaced(Input) override;
    void start(const CatalogPhoto& photo);
    void stop();
    // The run `generation` may store now.
    bool current(std::uint64_t generation, const std::stop_token& stop) const;
    void store(const RenderService::LookPreviews& previews, bool replace);

    LookPreviewsFunction lookPreviews_;
    std::optional<Uuid> photoID_;
    std::uint64_t generation_ = 0;
    // The run under way: its stop token, and its way back to the main thread, closed when the
    // run is stopped or the loader goes, so a render that ends later posts nothing and never
    // reaches an executor that may be gone by then.
    struct Run {
        std::stop_source stop;
        std::shared_ptr<ExecutorMailbox> mailbox;
    };
    std::optional<Run> run_;
    std::map<PhotoLook, SharedStill> stills_;
    // Held by every posted job; gone once the loader is.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quorvel
