pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The page of one archive: one scrolling column (a grid of page thumbnails whose header is the info panel:
// title, details, tags, summary, commands), and over it the reader's layer, the retry button and the progress
// ring. The grid only makes the tiles near the visible rows.
Item {
    id: root

    required property ArchiveTabContent content
    readonly property ArchivePageViewModel vm: root.content.data
    readonly property bool hasApiKey: SettingsService.profile?.hasApiKey ?? false

    objectName: "ArchiveTabContent"

    // The tab view keeps every tab's content and shows the current one: being shown is being loaded.
    onVisibleChanged: {
        if (!root.content)
            return;
        root.content.attached(root.visible);
        if (root.visible)
            root.content.loaded();
    }
    Component.onCompleted: {
        root.content.setStackRoot(imagesGrid);
        if (root.visible) {
            root.content.attached(true);
            root.content.loaded();
        }
    }
    Component.onDestruction: {
        if (root.content)
            root.content.attached(false);
    }

    GridView {
        id: imagesGrid

        readonly property int columns: Math.max(1, Math.floor((imagesGrid.width - 10) / 210))

        objectName: "ImagesGrid"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: Math.max(210, (imagesGrid.width - 10) / imagesGrid.columns)
        cellHeight: 285
        // A cache two screens long, split between the two sides: a screen above what shows and one below.
        cacheBuffer: Math.max(0, imagesGrid.height)
        model: root.vm.archiveImages

        ScrollBar.vertical: ScrollBar {}

        topMargin: infoPanel.height
        bottomMargin: 64

        // The info panel scrolls with the thumbnails: Qt 6.4's grid makes its own header in a context that this
        // file's bound components refuse, so the panel lies in the grid's content, in the margin kept above the
        // first row.
        Column {
            id: infoPanel

            objectName: "InfoPanel"
            parent: imagesGrid.contentItem
            x: 0
            y: -infoPanel.height
            width: imagesGrid.width
            // While the panel is in view its growth (tags, summary) must not push its top out of it.
            onHeightChanged: {
                if (imagesGrid.contentY <= 0)
                    imagesGrid.contentY = -infoPanel.height;
            }
            topPadding: 5
            bottomPadding: 13
            leftPadding: 50
            rightPadding: 50
            spacing: 8

            Row {
                width: infoPanel.width - 100
                spacing: 8

                // Drawn as an accent button would be, but only a mark: nothing to press or reach by keyboard.
                OverlayBadge {
                    id: newBadge

                    objectName: "NewBadge"
                    y: 2
                    visible: root.vm.isNew

                    Label {
                        objectName: "NewBadgeText"
                        leftPadding: 4
                        rightPadding: 4
                        topPadding: 2
                        bottomPadding: 2
                        text: Strings.get("/Tabs/Archive/New/Content")
                        textFormat: Text.PlainText
                        color: Theme.textOnAccentFillColorPrimary
                    }
                }

                TextEdit {
                    objectName: "ArchiveTitle"
                    width: parent.width - (newBadge.visible ? newBadge.width + parent.spacing : 0)
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 24
                    color: Theme.textFillColorPrimary
                    selectionColor: Theme.accentFillColorDefault
                    selectedTextColor: Theme.textOnAccentFillColorPrimary
                    text: root.vm.archive.title
                }
            }

            Flow {
                width: infoPanel.width - 100
                spacing: 4

                Repeater {
                    model: [
                        [Strings.get("/Tabs/Archive/Pages/Text"), String(root.vm.pages)],
                        [Strings.get("/Tabs/Archive/LastRead/Text"), root.vm.archive.lastReadTimeString],
                        [Strings.get("/Tabs/Archive/FileName/Text"), root.vm.archive.filename],
                        [Strings.get("/Tabs/Archive/FileType/Text"), root.vm.archive.extension],
                        [Strings.get("/Tabs/Archive/Size/Text"), root.content.sizeText]
                    ]

                    delegate: Row {
                        id: pair

                        required property var modelData

                        objectName: "DetailPair"

                        // The label, rounded on the left, and the value, rounded on the right, as one lozenge.
                        SideRoundedBox {
                            objectName: "DetailLabelBox"
                            roundedSide: Qt.AlignLeft
                            color: Theme.controlFillColorDefault
                            borderColor: Theme.controlElevationBorder
                            borderBottomColor: Theme.controlElevationBorderBottom
                            borderWidth: 1
                            leftPadding: 4
                            rightPadding: 4
                            topPadding: 2
                            bottomPadding: 2

                            Label {
                                objectName: "DetailLabel"
                                text: String(pair.modelData[0])
                                textFormat: Text.PlainText
                            }
                        }

                        SideRoundedBox {
                            objectName: "DetailValueBox"
                            roundedSide: Qt.AlignRight
                            color: Theme.controlStrongStrokeColorDisabled
                            leftPadding: 5
                            rightPadding: 5
                            topPadding: 3
                            bottomPadding: 3

                            Label {
                                objectName: "DetailValue"
                                text: String(pair.modelData[1])
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }

            ArchiveTags {
                objectName: "ArchiveTags"
                width: infoPanel.width - 100
                itemsSource: root.vm.archive.tagsGroups
                onTagClicked: (tag, select) => root.vm.tagClickCommand(tag.namespace, tag.tag, tag.fullTag, select)
            }

            TextEdit {
                objectName: "SummaryBlock"
                width: infoPanel.width - 100
                visible: root.vm.archive.summary.length > 0
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: Theme.textFillColorPrimary
                selectionColor: Theme.accentFillColorDefault
                selectedTextColor: Theme.textOnAccentFillColorPrimary
                text: root.vm.archive.summary
            }

            Flow {
                objectName: "CommandBar"
                width: infoPanel.width - 100
                spacing: 2

                Button {
                    objectName: "BookmarkButton"
                    checkable: true
                    enabled: root.vm.controlsEnabled
                    checked: root.vm.bookmarked
                    text: Strings.get("/Tabs/Archive/Bookmark/Content")
                    onToggled: root.vm.bookmarked = checked
                }
                Button {
                    objectName: "ContinueButton"
                    enabled: root.vm.controlsEnabled
                    visible: root.vm.bookmarked
                    text: root.content.continueText
                    onClicked: root.content.continueClick()
                }
                Button {
                    objectName: "EditButton"
                    enabled: root.vm.controlsEnabled
                    visible: root.hasApiKey
                    text: Strings.get("/Tabs/Archive/Edit/Content")
                    onClicked: root.vm.editCommand()
                }
                Button {
                    objectName: "CategoriesButton"
                    enabled: root.vm.controlsEnabled
                    visible: root.hasApiKey
                    text: Strings.get("/Tabs/Archive/Categories/Content")
                    onClicked: root.vm.editCategoriesCommand()
                }
                Button {
                    objectName: "DownloadButton"
                    enabled: !root.vm.downloading
                    text: Strings.get("/Tabs/Archive/Download/Content")
                    onClicked: root.content.downloadClick()
                }
                Button {
                    objectName: "DeleteButton"
                    enabled: root.vm.controlsEnabled
                    visible: root.hasApiKey
                    text: Strings.get("/Tabs/Archive/Delete/Content")
                    onClicked: root.vm.deleteCommand()
                }
                Item {
                    width: 13
                    height: 32

                    Rectangle {
                        anchors.centerIn: parent
                        width: 1
                        height: parent.height - 8
                        color: Theme.dividerStrokeColorDefault
                    }
                }
                Button {
                    objectName: "PrevButton"
                    enabled: root.vm.controlsEnabled
                    visible: root.vm.canGoPrev
                    text: Strings.get("/Tabs/Archive/Prev/Content")
                    onClicked: root.content.prevArchive()
                }
                Button {
                    objectName: "NextButton"
                    enabled: root.vm.controlsEnabled
                    visible: root.vm.canGoNext
                    text: Strings.get("/Tabs/Archive/Next/Content")
                    onClicked: root.content.nextArchive()
                }
                Button {
                    objectName: "RandomButton"
                    enabled: root.vm.controlsEnabled
                    text: Strings.get("/Tabs/Archive/Random/Content")
                    onClicked: root.content.randomClicked()
                }
            }
        }

        delegate: Item {
            id: cell

            required property int index
            required property string id
            required property string image
            required property int page

            width: imagesGrid.cellWidth
            height: imagesGrid.cellHeight

            RepeaterItem {
                id: tile

                objectName: "ImageTile"
                anchors.centerIn: parent
                width: 200
                height: 275
                commandParameter: cell.index
                onInvoked: root.content.imagesGridItemClick(cell.index)

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -2
                    anchors.topMargin: 0
                    anchors.bottomMargin: -4
                    radius: Theme.controlCornerRadius + 2
                    color: "#26000000"
                }

                ArchiveImageView {
                    anchors.fill: parent
                    pageId: cell.id
                    pageImage: cell.image
                    pageNumber: cell.page
                }
            }
        }
    }

    ArchiveReaderView {
        objectName: "ArchiveReaderView"
        anchors.fill: parent
        reader: root.content.reader
    }

    Button {
        objectName: "RetryButton"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        visible: root.vm.refreshOnErrorButton
        text: Strings.get("/Generic/RetryBtn/Content")
        onClicked: root.vm.reloadCommand(true)
    }

    Rectangle {
        objectName: "LoadingRing"
        anchors.centerIn: parent
        width: 80
        height: 80
        radius: 40
        color: "#4b000000"
        visible: root.vm.loadingImages

        BusyIndicator {
            anchors.fill: parent
            running: parent.visible && root.vm.loadingIndeterminate
            visible: root.vm.loadingIndeterminate
        }

        ProgressBar {
            anchors.centerIn: parent
            width: 60
            visible: !root.vm.loadingIndeterminate
            from: 0
            to: Math.max(1, root.vm.buildMax)
            value: root.vm.buildProgress
        }
    }
}
