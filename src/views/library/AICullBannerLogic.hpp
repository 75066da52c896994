#pragma once
// The AI Cull banner as the QML binds it: its form (running while a progress is set, else the
// summary while one is set, else none), the progress and summary texts, which buttons show and
// whether Undo is enabled; and the buttons' model calls.
//
// Undo undoes only the run's own step (AppModel::undoAICull), and only while that step is the
// newest one, so a later edit is never undone by it.
//
//   AICullBannerLogic { model: Env.model }
//   logic.texts.headline        // "AI Cull analyzed 3 photos · 1 Pick · 0 Rejected"
//   logic.showPicks()           // the default filter, then the picks source
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <string>

#include "appmodel/AppModel.hpp"
#include "views/controls/ModelWatcher.hpp"

namespace quorvel {

enum class AICullBannerForm { none, progress, summary };

struct AICullBannerInputs {
    OptionalCullProgress progress;
    OptionalCullSummary summary;
    bool canUndo = false;  // AppModel::canUndoAICull
};

struct AICullBannerTexts {
    AICullBannerForm form = AICullBannerForm::none;
    // Progress form.
    std::string progressText;
    std::string progressDetail;  // empty: not shown
    double progressValue = 0;
    double progressTotal = 1;    // never below 1
    // Summary form.
    std::string headline;
    std::string detail;
    std::string showPicksTitle;       // empty: no button
    std::string reviewRejectedTitle;  // empty: no button
    bool undoEnabled = false;
    bool operator==(const AICullBannerTexts&) const = default;
};

class AICullBannerLogic : public ModelWatcher {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

public:
    explicit AICullBannerLogic(QObject* parent = nullptr);
    QVariantMap texts() const { return map_; }
    const AICullBannerTexts& current() const { return texts_; }

    Q_INVOKABLE void cancel();
    // The default filter, then the picks (or rejected) source; the summary stays.
    Q_INVOKABLE void showPicks();
    Q_INVOKABLE void reviewRejected();
    // Undoes the run's own step and clears the summary; nothing while that is not possible.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void dismiss();

    static AICullBannerTexts textsFor(const AICullBannerInputs& inputs);
    // "2 blurry · 1 eyes closed"; empty with neither.
    static std::string progressDetail(std::int64_t blurry, std::int64_t blinks);
    static std::string summaryHeadline(const CullSummary& summary);
    static std::string summaryDetail(const CullSummary& summary);

signals:
    void textsChanged();

private:
    void refresh() override;
    void showCullResult(const LibrarySource& source);

    AICullBannerTexts texts_;
    QVariantMap map_;
};

}  // namespace quorvel
