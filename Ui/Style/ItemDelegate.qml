pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Tavrel.Ui

// A list row: a rounded fill under the pointer and an accent pill at its left while it is the current one.
T.ItemDelegate {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 8
    leftPadding: 12
    rightPadding: 12
    spacing: 8
    font.pixelSize: Theme.bodyFontSize

    icon.width: 16
    icon.height: 16
    icon.color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: control.display === IconLabel.IconOnly || control.display === IconLabel.TextUnderIcon ? Qt.AlignCenter : Qt.AlignLeft
        icon: control.icon
        text: control.text
        font: control.font
        color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
    }

    background: Item {
        implicitWidth: 100
        implicitHeight: 36

        Rectangle {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            anchors.topMargin: 2
            anchors.bottomMargin: 2
            radius: Theme.controlCornerRadius
            color: control.down ? Theme.subtleFillColorTertiary
                 : (control.hovered || control.highlighted || control.checked) ? Theme.subtleFillColorSecondary
                 : Theme.subtleFillColorTransparent
        }
        Rectangle {
            visible: control.highlighted || control.checked
            x: 4
            width: 3
            height: 16
            radius: 1.5
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.accentFillColorDefault
        }
    }
}
