import QtQuick
import QtQuick.Controls.Basic
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// The Films section: a tile per listed look with a still of the photo in that look, the
// Strength slider of the current look, and Auto. Decisions are FilmsSectionLogic's; the
// stills are this instance's LookStillsLoader's (a new build starts empty). The grid sizes
// itself to its content, so every tile exists at once.
PanelSection {
    id: frame
    readonly property alias films: logic
    readonly property alias stills: stillsLoader

    modified: logic.modified
    hasReset: true
    onResetRequested: logic.reset()

    FilmsSectionLogic {
        id: logic
        model: Env.model
        activePhoto: ActivePhoto
    }
    LookStillsLoader {
        id: stillsLoader
        model: Env.model
        activePhoto: ActivePhoto
    }

    Column {
        width: parent ? parent.width : 0

        GridView {
            id: grid
            objectName: "filmGrid"
            readonly property int columns: logic.gridColumns(parent.width)
            readonly property real tileWidth: cellWidth - 6
            width: columns * cellWidth
            height: Math.ceil(count / columns) * cellHeight
            cellWidth: logic.gridCellWidth(parent.width)
            cellHeight: 54 + 3 + 15 + 8
            interactive: false
            model: logic.tiles
            delegate: Item {
                id: tile
                required property string look
                required property string name
                required property string tagline
                required property bool current
                objectName: "filmTile-" + look
                width: grid.cellWidth
                height: grid.cellHeight
                Accessible.role: Accessible.Button
                Accessible.name: name
                Accessible.description: tagline
                Accessible.selected: current

                Item {
                    width: grid.tileWidth
                    height: grid.cellHeight - 8

                    QuorvelHover { id: hover; cornerRadius: 5 }
                    QuorvelToolTip {
                        text: tile.tagline
                        visible: hover.isHovered
                        delay: 800
                    }

                    Column {
                        width: parent.width
                        spacing: 3
                        Rectangle {
                            objectName: "filmStillBox"
                            width: parent.width
                            height: 54
                            radius: 4
                            color: QuorvelPalette.background
                            clip: true
                            LookStillItem {
                                objectName: "filmStill"
                                anchors.fill: parent
                                loader: stillsLoader
                                look: tile.look
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 4
                                color: "transparent"
                                border.width: tile.current ? 2 : 0.75
                                border.color: tile.current
                                              ? QuorvelPalette.amber
                                              : Qt.rgba(QuorvelPalette.hairline.r, QuorvelPalette.hairline.g,
                                                        QuorvelPalette.hairline.b, 0.6)
                            }
                        }
                        KitLabel {
                            objectName: "filmName"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            elide: Text.ElideRight
                            text: tile.name
                            font.family: "serif"
                            font.italic: true
                            font.pixelSize: 11
                            color: tile.current ? QuorvelPalette.amber : QuorvelPalette.paper
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: logic.choose(tile.look)
                    }
                }
            }
        }

        Item { width: 1; height: 6; visible: strength.visible }
        EditSlider {
            id: strength
            objectName: "slider-Strength"
            visible: logic.showsStrength
            width: parent.width
            title: "Strength"
            from: 0
            to: 100
            format: "percent"
            reset: logic.strengthReset
            value: logic.strength
            tracksUndo: true
            onWrite: (v) => logic.writeStrength(v)
        }

        Item { width: 1; height: 4 }
        Item {
            objectName: "filmsAuto"
            width: autoLabel.implicitWidth
            height: autoLabel.implicitHeight
            opacity: logic.canAutoChoose ? 1 : 0.4
            Accessible.role: Accessible.Button
            Accessible.name: autoLabel.title
            SymbolLabel {
                id: autoLabel
                title: "Auto: pick a film for this photo"
                symbol: "wand.and.stars"
                pixelSize: 11
                fontWeight: Font.Medium
                color: QuorvelPalette.amber
            }
            MouseArea {
                anchors.fill: parent
                enabled: logic.canAutoChoose
                onClicked: logic.autoChoose()
            }
        }
    }
}
