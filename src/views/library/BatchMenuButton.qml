import QtQuick
import Quorvel.Style

// A batch bar button that opens its menu under itself.
BarButton {
    id: button
    property QuorvelMenu menu
    onClicked: if (menu) menu.popup(button, 0, button.height)
}
