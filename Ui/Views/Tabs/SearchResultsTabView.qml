pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A search tab's content: its archive list, and a refresh button for the tab strip.
Item {
    id: root

    required property SearchResultsTab tab

    objectName: "SearchResultsTabView"

    // Held by the view, shown in the strip while this is the current tab.
    readonly property Item refreshButton: StripButton {
        objectName: "SearchRefreshButton"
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
