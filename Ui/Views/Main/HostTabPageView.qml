pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

Item {
    id: root

    required property HostTabPage page

    Label {
        anchors.centerIn: parent
        text: "HostTabPage"
    }
}
