pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Tavrel.Ui

// A borderless button for tool rows and the tab strip: transparent until the pointer is over it.
T.ToolButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 8
    spacing: 8
    font.pixelSize: Theme.bodyFontSize

    icon.width: 16
    icon.height: 16
    icon.color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.enabled ? (control.down ? Theme.textFillColorSecondary : Theme.textFillColorPrimary)
                               : Theme.textFillColorDisabled
    }

    background: Rectangle {
        implicitWidth: 32
        implicitHeight: 32
        radius: Theme.controlCornerRadius
        color: control.down ? Theme.subtleFillColorTertiary
             : (control.hovered || control.checked) ? Theme.subtleFillColorSecondary
             : Theme.subtleFillColorTransparent
    }
}
