import QtQuick
import Quorvel.Panels

// Exposure, Contrast, Highlights and Shadows.
AdjustmentSectionView { tool: "light" }
