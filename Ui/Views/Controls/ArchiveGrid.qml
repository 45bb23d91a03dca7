pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A grid of archive cards that is its own scroller; the model gives each cell its `archive`. The cards are
// centred: what the columns leave of the width goes to both sides (a single short row is centred as well). The
// cards sit that far right in their cells rather than in a left margin: Qt 6.4's grid counts its columns from
// the width less the margin and keeps that count when only the margin changes, so a library that fills up after
// a first short row would keep the few columns that row left room for. A card's command is `invoked` with its
// row.
GridView {
    id: grid

    // A card with its frame, and the room between two. The card's title and tag lines are as high as their
    // text (the title with 1 above and below), as the card lays them out.
    readonly property int cardWidth: GenericArchiveItem.CardWidth
    readonly property int cardHeight: Math.ceil(titleMetrics.height + 2) + GenericArchiveItem.ThumbnailHeight
                                      + Math.ceil(tagsMetrics.height)
    readonly property int spacing: 10

    readonly property int columns: Math.max(1, Math.floor(grid.width / grid.cellWidth))
    readonly property int usedColumns: Math.max(1, Math.min(grid.columns, grid.count))
    // Rows of cards.
    readonly property int rows: Math.ceil(grid.count / grid.columns)

    signal invoked(int index, bool select)

    objectName: "ArchivesGrid"
    cellWidth: grid.cardWidth + grid.spacing
    cellHeight: grid.cardHeight + grid.spacing
    // The room left of the first column.
    readonly property int inset: Math.max(0, Math.floor((grid.width - grid.usedColumns * grid.cellWidth) / 2))
    // Two screens of cards above and below what shows, from the first frame that draws cards on: until then the
    // grid makes only the cards in view, so the first row is not held back by the making of the rows around it.
    readonly property int fullCacheBuffer: Math.max(0, Math.round(grid.height * 2))
    property bool cardsDrawn: false
    cacheBuffer: grid.cardsDrawn ? grid.fullCacheBuffer : 0
    reuseItems: true
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: false
    currentIndex: -1

    ScrollBar.vertical: ScrollBar {}

    // Cells are made in the step that hands a frame's scene over to be drawn, and a swap is told here only between
    // two such steps: a cell in view by then is in a scene on its way to the screen, which the cards made for the
    // cache from here on do not hold back.
    Connections {
        target: grid.Window.window
        enabled: !grid.cardsDrawn && grid.count > 0

        function onFrameSwapped() {
            if (grid.itemAt(grid.contentX + 1, Math.max(grid.contentY, 0) + 1))
                grid.cardsDrawn = true;
        }
    }

    FontMetrics {
        id: titleMetrics

        font.pixelSize: 16
    }

    FontMetrics {
        id: tagsMetrics

        font.pixelSize: Theme.bodyFontSize
    }

    delegate: Item {
        id: cell

        required property int index
        required property var archive

        width: grid.cellWidth
        height: grid.cellHeight

        FullArchive {
            x: grid.inset + Math.round((cell.width - width) / 2)
            anchors.verticalCenter: parent.verticalCenter
            archive: cell.archive
            onInvoked: (item, select) => grid.invoked(cell.index, select)
        }
    }
}
