import QtQuick

// The decorative film grain, tiled; takes no clicks and is hidden from accessibility.
Image {
    source: "image://grain/tile"
    fillMode: Image.Tile
    smooth: false
    enabled: false
    Accessible.ignored: true
}
