pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A glyph button of the tab strip, its tooltip (if any) also its accessible name. It has the measures the
// strip's footer gives its buttons: 34 by 32, no padding, the overlay's corners, the glyph at most 16 square.
ToolButton {
    id: button

    property int glyph
    property string toolTip

    implicitWidth: Theme.tabViewFooterButtonWidth
    implicitHeight: Theme.tabViewFooterButtonHeight
    padding: 0
    ToolTip.visible: button.hovered && button.toolTip !== ""
    ToolTip.text: button.toolTip
    ToolTip.delay: 1000
    Accessible.name: button.toolTip

    contentItem: Item {
        implicitWidth: Theme.tabViewFooterIconSize
        implicitHeight: Theme.tabViewFooterIconSize

        FontIcon {
            anchors.centerIn: parent
            glyph: button.glyph
            size: Theme.tabViewFooterIconSize
        }
    }

    background: Rectangle {
        objectName: "StripButtonBackground"
        radius: Theme.overlayCornerRadius
        color: button.down ? Theme.subtleFillColorTertiary
             : (button.hovered || button.checked) ? Theme.subtleFillColorSecondary
             : Theme.subtleFillColorTransparent
    }
}
