pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A slider: a 4-unit track, accent-filled up to the thumb; the thumb is a round knob with an accent dot that
// grows under the pointer and shrinks while dragged.
T.Slider {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)

    padding: 6

    background: Item {
        x: control.leftPadding
        y: control.topPadding
        implicitWidth: control.horizontal ? 200 : 20
        implicitHeight: control.horizontal ? 20 : 200
        width: control.availableWidth
        height: control.availableHeight

        Rectangle {
            x: control.horizontal ? 0 : (parent.width - width) / 2
            y: control.horizontal ? (parent.height - height) / 2 : 0
            width: control.horizontal ? parent.width : 4
            height: control.horizontal ? 4 : parent.height
            radius: 2
            color: control.enabled ? Theme.controlStrongFillColorDefault : Theme.controlStrongFillColorDisabled

            Rectangle {
                x: control.horizontal ? (control.mirrored ? parent.width - width : 0) : 0
                y: control.horizontal ? 0 : control.visualPosition * parent.height
                width: control.horizontal ? control.position * parent.width : parent.width
                height: control.horizontal ? parent.height : (1 - control.visualPosition) * parent.height
                radius: 2
                color: control.enabled ? Theme.accentFillColorDefault : Theme.accentFillColorDisabled
            }
        }
    }

    handle: Rectangle {
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width)
                                                     : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2
                                                    : control.visualPosition * (control.availableHeight - height))
        implicitWidth: 20
        implicitHeight: 20
        radius: 10
        color: Theme.solidBackgroundFillColorQuarternary
        border.width: 1
        border.color: Theme.controlStrokeColorSecondary

        Rectangle {
            property real side: !control.enabled ? 12 : control.pressed ? 10 : control.hovered ? 14 : 12
            anchors.centerIn: parent
            width: side
            height: side
            radius: side / 2
            color: control.enabled ? (control.pressed ? Theme.accentFillColorTertiary
                                      : control.hovered ? Theme.accentFillColorSecondary
                                      : Theme.accentFillColorDefault)
                                   : Theme.accentFillColorDisabled

            Behavior on side { NumberAnimation { duration: Theme.fastDuration; easing.type: Easing.OutCubic } }
        }
    }
}
