pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A thin scroll bar that widens and darkens while the pointer is over it or it is dragged.
T.ScrollBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 2
    visible: control.policy !== T.ScrollBar.AlwaysOff
    minimumSize: orientation === Qt.Horizontal ? height / width : width / height

    readonly property bool expanded: control.hovered || control.pressed

    contentItem: Rectangle {
        implicitWidth: control.interactive ? 6 : 2
        implicitHeight: control.interactive ? 6 : 2

        radius: control.expanded ? 3 : 1
        color: control.pressed ? Theme.controlStrongFillColorDefault : Theme.textFillColorTertiary
        opacity: 0.0
        scale: control.expanded ? 1.0 : 0.5

        Behavior on scale { NumberAnimation { duration: Theme.fastDuration } }

        states: State {
            name: "active"
            when: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1.0)
            PropertyChanges {
                target: control.contentItem
                opacity: 1.0
            }
        }

        transitions: Transition {
            from: "active"
            SequentialAnimation {
                PauseAnimation { duration: 450 }
                NumberAnimation { target: control.contentItem; duration: 200; property: "opacity"; to: 0.0 }
            }
        }
    }

    background: Rectangle {
        implicitWidth: control.interactive ? 10 : 2
        implicitHeight: control.interactive ? 10 : 2
        radius: 5
        color: Theme.flyoutBackground
        opacity: control.expanded && control.size < 1.0 ? 0.8 : 0.0
        Behavior on opacity { NumberAnimation { duration: Theme.fastDuration } }
    }
}
