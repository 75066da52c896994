import QtQuick
import Quorvel.Style
import Quorvel.Controls
import Quorvel.Panels

// The tone curves of the shown photo in the shared curve editor, with the photo's last
// histogram behind them when there is one.
AdjustmentSectionView {
    id: curve
    tool: "curve"
    lead: ToneCurveEditor {
        objectName: "curveEditor"
        curves: curve.section.curves
        histogram: Env.model ? Env.model.histogramState.histogram : undefined
        onWrite: (curves) => curve.section.writeCurves(curves)
    }
}
