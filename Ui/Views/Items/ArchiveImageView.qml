pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A page thumbnail: the page image centred in a 200 by 275 box with rounded corners, the missing-image mark
// over it, and a strip of badges (size and type at the left, page number at the right) resting below the
// clipped bottom edge that slides up while the pointer is over the tile. A right click offers "Reload".
ArchiveImage {
    id: root

    objectName: "ArchiveImage"
    width: 200
    height: 275
    fadeTarget: content
    thumbnailView: thumbnail

    readonly property bool overlayShown: root.keepOverlayOpen || hover.hovered

    HoverHandler {
        id: hover
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: reloadMenu.popup()
    }

    Item {
        id: content

        objectName: "ArchiveImageRoot"
        anchors.fill: parent

        VirtualImage {
            id: thumbnail

            objectName: "Thumbnail"
            anchors.centerIn: parent
            // The view model decodes at the tile's height; wider pages are fitted into the tile.
            width: thumbnail.decodedHeight > 0
                   ? Math.min(content.width, thumbnail.decodedWidth * thumbnail.height / thumbnail.decodedHeight)
                   : 0
            height: thumbnail.decodedHeight > 0 ? Math.min(275, thumbnail.decodedHeight) : 0
            cornerRadius: Theme.controlCornerRadius
        }

        FontIcon {
            objectName: "MissingImage"
            anchors.centerIn: parent
            visible: root.viewModel.missingImage
            glyph: 0xE8CD
            size: 34
        }

        Item {
            id: overlay

            objectName: "Overlay"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            height: 28
            transform: Translate {
                y: root.overlayShown ? 0 : 32

                Behavior on y {
                    NumberAnimation {
                        duration: 150
                        easing.type: Easing.OutQuad
                    }
                }
            }

            OverlayBadge {
                objectName: "DetailsBadge"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                accent: false
                visible: root.viewModel.showExtraDetails

                Row {
                    id: details

                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 2
                    bottomPadding: 2
                    spacing: 4

                    Label {
                        text: root.viewModel.resolution
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: Theme.textFillColorPrimary
                    }

                    Label {
                        text: root.viewModel.format
                        textFormat: Text.PlainText
                        font.pixelSize: 16
                        color: Theme.textFillColorPrimary
                    }
                }
            }

            OverlayBadge {
                objectName: "PageBadge"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                accent: false
                visible: !root.viewModel.hideOverlay

                Label {
                    id: pageText

                    objectName: "PageNumber"
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 2
                    bottomPadding: 2
                    text: root.viewModel.page
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    color: Theme.textFillColorPrimary
                }
            }
        }
    }

    Menu {
        id: reloadMenu

        objectName: "ArchiveImageMenu"

        GlyphMenuItem {
            objectName: "ReloadThumbnail"
            glyph: 0xE149
            text: Strings.get("/Items/ArchiveImage/Reload/Text")
            onTriggered: root.viewModel.reloadCommand(true)
        }
    }
}
