import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.ImportSheet

// The options column's sections; filled by the options panel.
ScrollView {
    id: options
    property ImportSheetLogic logic
    clip: true
}
