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
    // A cache two screens long, split between the two sides: a screen of cards above what shows and one below,
    // from the first frame that draws cards on. Until then the grid makes only the cards in view, so the first
    // row is not held back by the making of the rows around it.
    readonly property int fullCacheBuffer: Math.max(0, Math.round(grid.height))
    property bool cardsDrawn: false
    cacheBuffer: grid.cardsDrawn ? grid.fullCacheBuffer : 0
    // Qt 6.4's grid pools a released cell of a C++ type, hidden, but never takes one back from its pool: kept,
    // the pool would only grow, each cell in it with its card.
    reuseItems: false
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

    // Qt 6.4's grid makes a new delegate for every cell that scrolls into its cache, and a card is some thirty
    // objects with their bindings and a view model of its own: a scroll made a row of them at a time. A cell
    // takes a card from the pool instead, made the first time none is left, and gives it back when it goes; and
    // the cell reads from the pool all that the cells share, so that it is made with no binding of its own.
    ArchiveCardPool {
        id: cardPool

        objectName: "ArchiveCardPool"
        card: cardComponent
        // No more spares than the grid shows at once with its cache: what a shrunk window leaves over goes.
        mostSpareCards: (Math.ceil((grid.height + 2 * grid.cacheBuffer) / grid.cellHeight) + 2) * grid.columns
        cellWidth: grid.cellWidth
        cellHeight: grid.cellHeight
        inset: grid.inset
        foreground: Theme.textFillColorPrimary
        badgeFill: Theme.accentFillColorDefault
        badgeBorder: Theme.accentControlElevationBorder
        badgeBorderBottom: Theme.accentControlElevationBorderBottom
        badgeForeground: Theme.textOnAccentFillColorPrimary
        cornerRadius: Theme.controlCornerRadius
        background: Theme.tabContentBackground
        frame: Theme.dark ? "qrc:/Tavrel/Ui/Assets/ArchiveCardDark.png" : "qrc:/Tavrel/Ui/Assets/ArchiveCardLight.png"
        onInvoked: (index, select) => grid.invoked(index, select)
    }

    Component {
        id: cardComponent

        DefaultArchiveItem {}
    }

    delegate: ArchiveCell {
        objectName: "FullArchive"
    }
}
