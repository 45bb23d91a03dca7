pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// A glyph of the symbol font by its code (0xE710 a plus sign), drawn from the icon set.
Item {
    id: root

    property int glyph: 0
    property real size: 16
    property color color: Theme.textPrimary

    implicitWidth: root.size
    implicitHeight: root.size
}
