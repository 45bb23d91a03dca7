pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// The settings tab's content: the page stack that starts at the settings start page.
Item {
    id: root

    required property SettingsTab tab

    objectName: "SettingsTabView"

    ModernPageTab {
        id: contentPage

        objectName: "ContentPage"
        anchors.fill: parent
        title: Strings.get("/Settings/MainPage/Title")
        initial: Qt.resolvedUrl("../Content/Settings/Main.qml")
    }

    Component.onCompleted: root.tab.contentLoaded(contentPage)
}
