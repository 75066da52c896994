import QtQuick
import Quorvel.Panels

// Split toning: shadow and highlight hues and amounts, and the balance between them.
AdjustmentSectionView { tool: "grade" }
