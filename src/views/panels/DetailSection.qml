import QtQuick
import Quorvel.Editor
import Quorvel.Panels

// The denoise control, then Whites, Blacks, Sharpening and Noise.
AdjustmentSectionView {
    id: detail
    tool: "detail"
    lead: DenoiseControl {
        objectName: "detailDenoise"
        denoise: detail.section.denoise
        onWrite: (value) => detail.section.writeDenoise(value)
    }
}
