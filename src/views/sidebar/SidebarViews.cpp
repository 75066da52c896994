/*
 * Registers the sidebar's QML file, by its resource URL, under the slot name "SidebarView".
 */
#include "views/sidebar/SidebarViews.hpp"

#include <QUrl>

#include "views/shell/ViewSlots.hpp"

namespace quorvel {

void addSidebarViews() {
    ViewSlots::add(QStringLiteral("SidebarView"), QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/Sidebar/SidebarView.qml")));
}

}  // namespace quorvel
