pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A thin accent bar on a hairline track; indeterminate, a short bar runs across.
T.ProgressBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    contentItem: Item {
        implicitWidth: 130
        implicitHeight: 3
        clip: true

        Rectangle {
            visible: !control.indeterminate
            width: control.position * parent.width
            height: parent.height
            radius: height / 2
            color: control.enabled ? Theme.accentFillColorDefault : Theme.accentFillColorDisabled
        }
        // Indeterminate: a short bar runs across.
        Rectangle {
            visible: control.indeterminate
            width: parent.width * 0.4
            height: parent.height
            radius: height / 2
            color: control.enabled ? Theme.accentFillColorDefault : Theme.accentFillColorDisabled

            SequentialAnimation on x {
                running: control.indeterminate && control.visible
                loops: Animation.Infinite
                NumberAnimation {
                    from: -control.availableWidth * 0.4
                    to: control.availableWidth
                    duration: 1500
                    easing.type: Easing.InOutQuad
                }
            }
        }
    }

    background: Rectangle {
        implicitWidth: 130
        implicitHeight: 3
        y: (control.height - height) / 2
        height: 1
        color: Theme.controlStrongStrokeColorDefault
        visible: !control.indeterminate
    }
}
