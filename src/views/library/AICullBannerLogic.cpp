/*
 * Turns the model's cull progress, cull summary and undo state into the banner's texts, and passes
 * button presses on to the model. A refresh gathers the three inputs, textsFor derives a complete
 * set of texts from them alone, and the result is kept both as a struct and as the map QML reads.
 * The button methods never edit the texts themselves; they change the model, and the banner
 * follows at the next refresh. Without a model the form is none and the buttons do nothing.
 */
#include "views/library/AICullBannerLogic.hpp"

#include <algorithm>
#include <utility>

namespace quorvel {

namespace {

std::vector<std::string> detailParts(std::int64_t blurry, std::int64_t blinks) {
    std::vector<std::string> parts;
    if (blurry >= 1) parts.push_back(std::to_string(blurry) + " blurry");
    if (blinks >= 1) parts.push_back(std::to_string(blinks) + " eyes closed");
    return parts;
}

// Relies on each part being non-empty: the separator is added only once `out` holds text, so an
// empty first part would get none after it.
std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += " \u00B7 ";
        out += part;
    }
    return out;
}

const char* formName(AICullBannerForm form) {
    switch (form) {
        case AICullBannerForm::none: return "none";
        case AICullBannerForm::progress: return "progress";
        case AICullBannerForm::summary: return "summary";
    }
    return "none";
}

}  // namespace

AICullBannerLogic::AICullBannerLogic(QObject* parent)
    : ModelWatcher({&AppModel::changed, &AppModel::canUndoAICullChanged}, parent) {
    // Fills the map at construction, so QML finds every key even before a model is set.
    refresh();
}

void AICullBannerLogic::refresh() {
    AICullBannerInputs in;
    if (appModel()) {
        in.progress = appModel()->cullProgress();
        in.summary = appModel()->cullSummary();
        in.canUndo = appModel()->canUndoAICull();
    }
    AICullBannerTexts texts = textsFor(in);
    // The texts start out equal to what textsFor gives for empty inputs. Without the test for an
    // empty map, the first call would return here and leave the map without keys.
    if (texts == texts_ && !map_.isEmpty()) return;
    texts_ = std::move(texts);
    const auto s = [](const std::string& text) { return QVariant(QString::fromStdString(text)); };
    // Built from texts_, since the local `texts` has just been moved from. The keys are the names
    // QML reads, so renaming one breaks its binding without a compile error.
    map_ = QVariantMap{
        {QStringLiteral("form"), QString::fromLatin1(formName(texts_.form))},
        {QStringLiteral("progressText"), s(texts_.progressText)},
        {QStringLiteral("progressDetail"), s(texts_.progressDetail)},
        {QStringLiteral("progressValue"), texts_.progressValue},
        {QStringLiteral("progressTotal"), texts_.progressTotal},
        {QStringLiteral("headline"), s(texts_.headline)},
        {QStringLiteral("detail"), s(texts_.detail)},
        {QStringLiteral("showPicksTitle"), s(texts_.showPicksTitle)},
        {QStringLiteral("reviewRejectedTitle"), s(texts_.reviewRejectedTitle)},
        {QStringLiteral("undoEnabled"), texts_.undoEnabled},
    };
    emit textsChanged();
}

void AICullBannerLogic::cancel() {
    if (appModel()) appModel()->cancelAICull();
}

void AICullBannerLogic::showCullResult(const LibrarySource& source) {
    if (!appModel()) return;
    // Starts from a default filter, as one left over from earlier browsing could hide part of the
    // cull's result.
    appModel()->setFilter(LibraryFilter{});
    appModel()->setSource(source);
}

void AICullBannerLogic::showPicks() { showCullResult(LibrarySource::picks()); }
void AICullBannerLogic::reviewRejected() { showCullResult(LibrarySource::rejected()); }

void AICullBannerLogic::undo() {
    if (appModel()) appModel()->undoAICull();
}

void AICullBannerLogic::dismiss() {
    // With no summary and no run in progress, textsFor falls back to the form none, which is how
    // the banner goes away.
    if (appModel()) appModel()->setCullSummary(std::nullopt);
}

std::string AICullBannerLogic::progressDetail(std::int64_t blurry, std::int64_t blinks) {
    return joined(detailParts(blurry, blinks));
}

std::string AICullBannerLogic::summaryHeadline(const CullSummary& s) {
    return "AI Cull analyzed " + std::to_string(s.analyzed) + (s.analyzed == 1 ? " photo" : " photos") +
           " \u00B7 " + std::to_string(s.picks) + (s.picks == 1 ? " Pick" : " Picks") + " \u00B7 " +
           std::to_string(s.rejected) + " Rejected";
}

std::string AICullBannerLogic::summaryDetail(const CullSummary& s) {
    // Two blurry, no blinks and one failed give "2 blurry · 1 skipped. Scored on-device; ...". The
    // other sentence appears only when all three counts are zero.
    std::vector<std::string> parts = detailParts(s.blurry, s.blinks);
    if (s.failed >= 1) parts.push_back(std::to_string(s.failed) + " skipped");
    // Only the measures this system scores are named: it has no aesthetics model.
    if (parts.empty()) return "Sharpness and eye openness scored locally. Existing manual flags were preserved.";
    return joined(parts) + ". Scored on-device; existing manual flags were preserved.";
}

AICullBannerTexts AICullBannerLogic::textsFor(const AICullBannerInputs& in) {
    AICullBannerTexts t;
    // A run in progress hides the summary of an earlier one. Fields of the form not in use keep
    // their defaults, so refresh's comparison sees no leftovers from the other form.
    if (in.progress) {
        const CullProgress& p = *in.progress;
        t.form = AICullBannerForm::progress;
        t.progressText = "AI Cull analyzing " + std::to_string(p.done) + " of " + std::to_string(p.total) +
                         " photos on-device\u2026";
        t.progressDetail = progressDetail(p.blurry, p.blinks);
        // The total is raised to at least 1 before the clamp, which needs a lower bound no greater
        // than its upper one. With a total of 0 the bar stands at 0 of 1, and a done count of 7
        // out of 5 is held at 5.
        t.progressTotal = p.total < 1 ? 1.0 : static_cast<double>(p.total);
        t.progressValue = std::clamp(static_cast<double>(p.done), 0.0, t.progressTotal);
    } else if (in.summary) {
        const CullSummary& s = *in.summary;
        t.form = AICullBannerForm::summary;
        t.headline = summaryHeadline(s);
        t.detail = summaryDetail(s);
        if (s.picks >= 1) t.showPicksTitle = "Show Picks (" + std::to_string(s.picks) + ")";
        if (s.rejected >= 1) t.reviewRejectedTitle = "Review Rejected (" + std::to_string(s.rejected) + ")";
        t.undoEnabled = in.canUndo;
    }
    return t;
}

}  // namespace quorvel
