pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The library tab's content: the whole library as an archive list, and a refresh button for the tab strip.
Item {
    id: root

    required property ArchivesTab tab

    objectName: "ArchivesTabView"

    // Held by the view, shown in the strip while the library is the current tab.
    readonly property Item refreshButton: StripButton {
        objectName: "ArchivesRefreshButton"
        glyph: 0xE149
        toolTip: Strings.get("/Generic/RefreshTT/ToolTipService/ToolTip")
        onClicked: root.tab.refreshCommand()
    }

    Component.onCompleted: root.tab.customTabControl = root.refreshButton

    ArchiveListView {
        anchors.fill: parent
        list: root.tab.tabContent.list
    }
}
