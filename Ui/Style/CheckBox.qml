pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A check box: a 20 px rounded square, accent-filled with a check mark when checked.
T.CheckBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 4
    spacing: 8
    font.pixelSize: Theme.bodyFontSize

    indicator: Rectangle {
        implicitWidth: 20
        implicitHeight: 20
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: Theme.controlCornerRadius
        readonly property bool filled: control.checkState !== Qt.Unchecked
        color: filled
            ? (!control.enabled ? Theme.accentFillColorDisabled
               : control.down ? Theme.accentFillColorTertiary
               : control.hovered ? Theme.accentFillColorSecondary
               : Theme.accentFillColorDefault)
            : (control.down ? Theme.controlAltFillColorTertiary
               : control.hovered ? Theme.controlAltFillColorTertiary
               : Theme.controlAltFillColorSecondary)
        border.width: filled ? 0 : 1
        border.color: control.enabled ? Theme.controlStrongStrokeColorDefault : Theme.controlStrongStrokeColorDisabled

        Text {
            anchors.centerIn: parent
            visible: control.checkState === Qt.Checked
            text: "\u2713"
            font.pixelSize: 14
            color: Theme.textOnAccentFillColorPrimary
        }
        Rectangle {
            anchors.centerIn: parent
            visible: control.checkState === Qt.PartiallyChecked
            width: 8
            height: 1
            color: Theme.textOnAccentFillColorPrimary
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
