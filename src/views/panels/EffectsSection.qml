import QtQuick
import Quorvel.Panels

// Clarity, Vignette, Grain, and Halation and Bloom relative to the film's own amounts.
AdjustmentSectionView { tool: "effects" }
