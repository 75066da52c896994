import QtQuick
import Quorvel.Panels

// Temp, Tint, Vibrance and Saturation.
AdjustmentSectionView { tool: "color" }
