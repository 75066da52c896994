#include "views/library/StatusBarLogic.hpp"

#include "catalog/Catalog.hpp"

namespace quorvel {

StatusBarLogic::StatusBarLogic(QObject* parent) : QObject(parent) { refresh(); }

QObject* StatusBarLogic::model() const { return model_; }

void StatusBarLogic::setModel(QObject* model) {
    auto* appModel = qobject_cast<AppModel*>(model);
    if (appModel == model_) return;
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = appModel;
    if (appModel) {
        for (auto signal : {&AppModel::changed, &AppModel::visibleCountChanged, &AppModel::selectedCountChanged})
            connections_.push_back(connect(appModel, signal, this, &StatusBarLogic::refresh));
    }
    emit modelChanged();
    refresh();
}

void StatusBarLogic::refresh() {
    StatusBarInputs in;
    if (model_) {
        in.count = model_->visibleCount();
        in.selected = static_cast<std::int64_t>(model_->selection().size());
        in.missing = static_cast<std::int64_t>(model_->catalog().missingIDs().size());
        in.progress = model_->cullProgress();
        in.autoSync = model_->autoSync();
    }
    StatusBarTexts texts = textsFor(in);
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
    if (model_) model_->cancelAICull();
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
    if (in.progress)
        t.cullText = "AI Culling " + std::to_string(in.progress->done) + " / " + std::to_string(in.progress->total);
    t.autoSync = in.autoSync;
    return t;
}

}  // namespace quorvel
