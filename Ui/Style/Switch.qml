pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A toggle switch: a 40 by 20 pill, outlined when off, accent-filled when on; the knob slides and grows
// under the pointer.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 4
    spacing: 12
    font.pixelSize: Theme.bodyFontSize

    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 20
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 10
        color: control.checked
            ? (!control.enabled ? Theme.accentFillColorDisabled
               : control.down ? Theme.accentFillColorTertiary
               : control.hovered ? Theme.accentFillColorSecondary
               : Theme.accentFillColorDefault)
            : (control.down ? Theme.controlAltFillColorTertiary
               : control.hovered ? Theme.controlAltFillColorTertiary
               : Theme.controlAltFillColorSecondary)
        border.width: control.checked ? 0 : 1
        border.color: control.enabled ? Theme.controlStrongStrokeColorDefault : Theme.controlStrongStrokeColorDisabled

        Behavior on color { ColorAnimation { duration: Theme.normalDuration } }

        Rectangle {
            readonly property real side: control.down ? 14 : control.hovered ? 14 : 12
            width: control.down ? 17 : side
            height: side
            radius: height / 2
            y: (parent.height - height) / 2
            x: control.checked ? parent.width - width - 4 : 4
            color: control.checked
                ? (control.enabled ? Theme.textOnAccentFillColorPrimary : Theme.textOnAccentFillColorDisabled)
                : (control.enabled ? Theme.textFillColorSecondary : Theme.textFillColorDisabled)

            Behavior on x {
                enabled: !control.down
                NumberAnimation { duration: Theme.normalDuration; easing.type: Easing.OutCubic }
            }
            Behavior on width { NumberAnimation { duration: Theme.normalDuration; easing.type: Easing.OutCubic } }
            Behavior on height { NumberAnimation { duration: Theme.normalDuration; easing.type: Easing.OutCubic } }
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
