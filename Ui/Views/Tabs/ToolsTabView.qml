pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// The tools tab's content: the page stack that starts at the tools start page.
Item {
    id: root

    required property ToolsTab tab

    objectName: "ToolsTabView"

    ModernPageTab {
        id: contentPage

        objectName: "ContentPage"
        anchors.fill: parent
        title: Strings.get("/Tools/MainPage/Title")
        initial: Qt.resolvedUrl("../Content/Tools/Main.qml")
    }

    Component.onCompleted: root.tab.contentLoaded(contentPage)
}
