pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Tavrel.Ui

// A menu row: icon, text, a check mark or a sub-menu arrow; a rounded fill under the pointer.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 8
    leftPadding: 12
    rightPadding: 12
    spacing: 12
    font.pixelSize: Theme.bodyFontSize

    icon.width: 16
    icon.height: 16
    icon.color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled

    readonly property real indicatorSpace: control.checkable ? 24 : 0

    contentItem: IconLabel {
        readonly property real arrowPadding: control.subMenu && control.arrow ? control.arrow.width + control.spacing : 0
        leftPadding: !control.mirrored ? control.indicatorSpace : arrowPadding
        rightPadding: control.mirrored ? control.indicatorSpace : arrowPadding

        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: Qt.AlignLeft

        icon: control.icon
        text: control.text
        font: control.font
        color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
    }

    indicator: Text {
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.checked
        text: "\u2713"
        color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
        font.pixelSize: Theme.bodyFontSize
    }

    arrow: FontIcon {
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.subMenu
        glyph: 0xE76C
        size: 12
        color: control.enabled ? Theme.textFillColorSecondary : Theme.textFillColorDisabled
    }

    background: Item {
        implicitWidth: 160
        implicitHeight: Theme.controlHeight

        Rectangle {
            anchors.fill: parent
            radius: Theme.controlCornerRadius
            color: control.down ? Theme.subtleFillColorTertiary
                 : control.highlighted ? Theme.subtleFillColorSecondary
                 : Theme.subtleFillColorTransparent
        }
    }
}
