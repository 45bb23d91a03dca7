pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The bookmarked archives as a grid of cards, or a line that invites bookmarking when there are none. The list
// is rebuilt each time the view comes into sight; F5 rebuilds it too.
Item {
    id: root

    required property Bookmarks content

    readonly property int cardWidth: 200
    readonly property int cardHeight: 323
    readonly property int spacing: 10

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

    GridView {
        id: grid

        objectName: "ArchivesGrid"
        anchors.fill: parent
        model: root.content.archiveList
        cellWidth: root.cardWidth + root.spacing
        cellHeight: root.cardHeight + root.spacing
        // The cards of each row centred: what is left of the width goes to both sides.
        readonly property int columns: Math.max(1, Math.floor((grid.width - root.spacing) / grid.cellWidth))
        leftMargin: Math.max(0, (grid.width - grid.columns * grid.cellWidth) / 2)
        topMargin: 5
        bottomMargin: 5
        cacheBuffer: Math.max(0, Math.round(grid.height * 2))
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        currentIndex: -1

        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: cell

            required property int index
            required property var archive

            width: grid.cellWidth
            height: grid.cellHeight

            FullArchive {
                anchors.centerIn: parent
                archive: cell.archive
                onInvoked: (item, select) => root.content.itemClick(cell.index, select)
            }
        }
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
