pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A toggle switch's track and knob: a 40 by 20 pill, outlined when off, accent-filled when on; the knob slides
// and grows under the pointer. The style's Switch and LeftContentToggleSwitch share it.
Rectangle {
    id: root

    required property T.AbstractButton control

    implicitWidth: 40
    implicitHeight: 20
    radius: 10
    color: root.control.checked
        ? (!root.control.enabled ? Theme.accentFillColorDisabled
           : root.control.down ? Theme.accentFillColorTertiary
           : root.control.hovered ? Theme.accentFillColorSecondary
           : Theme.accentFillColorDefault)
        : (root.control.down ? Theme.controlAltFillColorTertiary
           : root.control.hovered ? Theme.controlAltFillColorTertiary
           : Theme.controlAltFillColorSecondary)
    border.width: root.control.checked ? 0 : 1
    border.color: root.control.enabled ? Theme.controlStrongStrokeColorDefault : Theme.controlStrongStrokeColorDisabled

    Behavior on color { ColorAnimation { duration: Theme.normalDuration } }

    Rectangle {
        objectName: "SwitchKnob"
        readonly property real side: root.control.down ? 14 : root.control.hovered ? 14 : 12
        width: root.control.down ? 17 : side
        height: side
        radius: height / 2
        y: (parent.height - height) / 2
        x: root.control.checked ? parent.width - width - 4 : 4
        color: root.control.checked
            ? (root.control.enabled ? Theme.textOnAccentFillColorPrimary : Theme.textOnAccentFillColorDisabled)
            : (root.control.enabled ? Theme.textFillColorSecondary : Theme.textFillColorDisabled)

        Behavior on x {
            enabled: !root.control.down
            NumberAnimation { duration: Theme.normalDuration; easing.type: Easing.OutCubic }
        }
        Behavior on width { NumberAnimation { duration: Theme.normalDuration; easing.type: Easing.OutCubic } }
        Behavior on height { NumberAnimation { duration: Theme.normalDuration; easing.type: Easing.OutCubic } }
    }
}
