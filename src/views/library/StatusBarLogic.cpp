/*
 * Turns the model's counts, cull progress and Auto Sync into the status bar's texts. Each refresh
 * gathers plain inputs, lets the static textsFor word them, and publishes a new map only if a text
 * or the switch differs. The wording needs no model, so it can be checked with numbers alone.
 */
#include "views/library/StatusBarLogic.hpp"

#include "catalog/Catalog.hpp"

namespace quorvel {

StatusBarLogic::StatusBarLogic(QObject* parent)
    : ModelWatcher({&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::selectedCountChanged}, parent) {
    // Fills the map at once: without a model the default inputs give "0 photos" and no warning.
    refresh();
}

void StatusBarLogic::refresh() {
    StatusBarInputs in;
    if (appModel()) {
        in.count = appModel()->visibleCount();
        in.selected = static_cast<std::int64_t>(appModel()->selection().size());
        in.missing = static_cast<std::int64_t>(appModel()->catalog().missingIDs().size());
        in.progress = appModel()->cullProgress();
        in.autoSync = appModel()->autoSync();
    }
    StatusBarTexts texts = textsFor(in);
    // Model signals that leave the bar as it was stop here, so bindings aren't re-evaluated.
    if (texts == texts_ && !map_.isEmpty()) return;
    texts_ = std::move(texts);
    map_ = QVariantMap{
        {QStringLiteral("countText"), QString::fromStdString(texts_.countText)},
        {QStringLiteral("missingText"), QString::fromStdString(texts_.missingText)},
        {QStringLiteral("cullText"), QString::fromStdString(texts_.cullText)},
        {QStringLiteral("autoSync"), texts_.autoSync},
    };
    emit textsChanged();
}

void StatusBarLogic::cancel() {
    if (appModel()) appModel()->cancelAICull();
}

std::string StatusBarLogic::countText(std::int64_t count, std::int64_t selected) {
    std::string text = count == 1 ? std::string("1 photo") : std::to_string(count) + " photos";
    if (selected >= 2) text += " \u00B7 " + std::to_string(selected) + " selected";
    return text;
}

StatusBarTexts StatusBarLogic::textsFor(const StatusBarInputs& in) {
    StatusBarTexts t;
    t.countText = countText(in.count, in.selected);
    if (in.missing > 0) t.missingText = std::to_string(in.missing) + " missing";
    // Progress being present decides, not its numbers: a run at 0 of 40 shows "AI Culling 0 / 40".
    if (in.progress)
        t.cullText = "AI Culling " + std::to_string(in.progress->done) + " / " + std::to_string(in.progress->total);
    t.autoSync = in.autoSync;
    return t;
}

}  // namespace quorvel
