pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The bookmarked archives as a grid of cards, or a line that invites bookmarking when there are none. The list
// is rebuilt each time the view comes into sight; F5 rebuilds it too.
Item {
    id: root

    required property Bookmarks content

    objectName: "BookmarksView"
    focus: true

    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5) {
            root.content.reloadCommand();
            event.accepted = true;
        }
    }

    onVisibleChanged: {
        if (root.visible)
            root.content.reloadCommand();
    }
    Component.onCompleted: {
        if (root.visible)
            root.content.reloadCommand();
    }

    ArchiveGrid {
        anchors.fill: parent
        model: root.content.archiveList
        topMargin: 5
        bottomMargin: 5
        onInvoked: (index, select) => root.content.itemClick(index, select)
    }

    Label {
        objectName: "BookmarksEmptyText"
        anchors.centerIn: parent
        visible: root.content.empty
        text: Strings.get("/Tabs/Bookmarks/Empty/Text")
        font.pixelSize: 22
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
