pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// A glyph of the symbol font by its code (0xE710 a plus sign, or a named one: Symbol.Refresh), drawn from the
// icon set at `size` in `color`.
GlyphIcon {
    id: root

    property real size: 16

    color: Theme.textPrimary
    implicitWidth: root.size
    implicitHeight: root.size
}
