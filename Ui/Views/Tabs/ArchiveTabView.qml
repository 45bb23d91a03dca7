pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// An archive tab's content: its page, and the strip buttons that the host shows while the tab is current.
Item {
    id: root

    required property ArchiveTab tab

    objectName: "ArchiveTabView"

    ArchiveTabContentView {
        anchors.fill: parent
        content: root.tab.content
    }

    ArchiveTabStrip {
        id: strip

        visible: false
        tab: root.tab
    }

    Component.onCompleted: root.tab.customTabControl = strip
}
