/*
 * Gives photo sections one changed signal, fed by the model and its edit state, and a shared way
 * to write counts.
 */
#include "views/panels/PhotoSectionLogic.hpp"

#include "appmodel/AppModel.hpp"

namespace quorvel {

PhotoSectionLogic::PhotoSectionLogic(QObject* parent) : PanelLogic(parent) {}

PhotoSectionLogic::~PhotoSectionLogic() = default;

std::vector<QMetaObject::Connection> PhotoSectionLogic::watchModel(AppModel& model) {
    // Signals are connected to a signal, so changed is emitted without a slot between. PanelLogic
    // keeps the returned connections to drop them later.
    return {connect(&model, &AppModel::changed, this, &PhotoSectionLogic::changed),
            connect(model.editState(), &EditSessionState::canvasToolChanged, this, &PhotoSectionLogic::changed)};
}

QString PhotoSectionLogic::countBadge(std::size_t count) { return count == 0 ? QString() : QString::number(count); }

}  // namespace quorvel
