import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A glyph button of the tab strip, its tooltip (if any) also its accessible name.
ToolButton {
    id: button

    property int glyph
    property string toolTip

    padding: 8
    ToolTip.visible: button.hovered && button.toolTip !== ""
    ToolTip.text: button.toolTip
    ToolTip.delay: 1000
    Accessible.name: button.toolTip

    contentItem: Item {
        implicitWidth: 16
        implicitHeight: 16

        FontIcon {
            anchors.centerIn: parent
            glyph: button.glyph
            size: 16
        }
    }
}
