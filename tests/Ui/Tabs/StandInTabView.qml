import QtQuick
import Tavrel.Ui

// A tab's content as the tab kinds to come will write it: bound to its tab without null checks, with a
// component for the strip.
Item {
    id: root

    required property ModernTab tab

    objectName: "StandInTabView"

    // Held by the view, shown by the strip while the tab is current.
    readonly property Item tools: Rectangle {
        objectName: "StandInTools"
        implicitWidth: 20
        implicitHeight: 20
        color: "red"
    }

    Component.onCompleted: root.tab.customTabControl = root.tools

    Text {
        objectName: "StandInHeader"
        text: root.tab.header + " " + root.tab.customTabId
    }
}
