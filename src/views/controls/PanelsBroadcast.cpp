#include "views/controls/PanelsBroadcast.hpp"

#include <QJSEngine>

namespace quorvel {

PanelsBroadcast& PanelsBroadcast::shared() {
    static PanelsBroadcast* instance = new PanelsBroadcast;  // lives as long as the process
    return *instance;
}

PanelsBroadcast* PanelsBroadcast::create(QQmlEngine*, QJSEngine*) {
    PanelsBroadcast* instance = &shared();
    // Engines must never delete the shared instance.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

}  // namespace quorvel
