#include "views/controls/ModelWatcher.hpp"

#include "appmodel/AppModel.hpp"

namespace quorvel {

// Ties an object to one application model at a time. setModel casts the given object, replaces the
// stored connections and then calls the subclass hooks, attached before refresh, so a subclass
// reads a model that is already connected.
ModelWatcher::ModelWatcher(std::initializer_list<ModelSignal> watched, QObject* parent)
    : QObject(parent), watched_(watched) {}

QObject* ModelWatcher::model() const { return model_.data(); }

AppModel* ModelWatcher::appModel() const { return model_.data(); }

void ModelWatcher::keep(QMetaObject::Connection connection) { connections_.push_back(std::move(connection)); }

void ModelWatcher::setModel(QObject* model) {
    auto* next = qobject_cast<AppModel*>(model);
    if (next == model_) return;
    // The old model may live on, and its signals would otherwise still reach this object.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    model_ = next;
    if (next) {
        for (ModelSignal signal : watched_) keep(connect(next, signal, this, &ModelWatcher::modelUpdated));
        attached(*next);
    }
    emit modelChanged();
    refresh();
}

}  // namespace quorvel
