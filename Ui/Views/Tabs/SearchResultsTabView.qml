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
    readonly property Item refreshButton: ToolButton {
        objectName: "SearchRefreshButton"
        padding: 8
        ToolTip.visible: hovered
        ToolTip.text: Strings.get("/Generic/RefreshTT/ToolTipService/ToolTip")
        ToolTip.delay: 1000
        Accessible.name: Strings.get("/Generic/RefreshTT/ToolTipService/ToolTip")
        onClicked: root.tab.refreshCommand()

        contentItem: Item {
            implicitWidth: 16
            implicitHeight: 16

            FontIcon {
                anchors.centerIn: parent
                glyph: 0xE149
                size: 16
            }
        }
    }

    Component.onCompleted: root.tab.customTabControl = root.refreshButton

    ArchiveListView {
        anchors.fill: parent
        list: root.tab.tabContent.list
    }
}
