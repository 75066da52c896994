import QtQuick
import Quorvel.Style
import Quorvel.ImportSheet

// The import sheet inside the kit's sheet, as the window's slot shows it.
Item {
    width: 1080
    height: 720
    Sheet {
        id: sheet
        objectName: "hostSheet"
        padding: 0
        width: 1080
        height: 720
        closesOnEscape: content.dismissible
        contentItem: ImportSheet { id: content }
    }
    // Opened once the item is in its window.
    Timer { interval: 0; running: true; onTriggered: sheet.open() }
}
