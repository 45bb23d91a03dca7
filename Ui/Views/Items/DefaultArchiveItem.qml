pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The look of an archive card: its frame with a soft shadow, the title on one line, the thumbnail in a band below
// it with the missing-image icon and the bookmark and "New!" badges over it, and the tags on one line below.
// Resting the mouse on the tag line opens the tags flyout; a right click opens the card's menu. The menu and the
// flyout are built the first time they are wanted, so a grid of cards builds neither.
//
// All of that is the card's live items, made while `live` and let go once it is not and the picture shown in
// their place (`pictureShown`) is the card's: a resting card of a grid drawn in software is its picture, and
// every item a cell holds costs each frame of a scroll the walk over it, moved or not.
GenericArchiveItem {
    id: card

    // The colour of the card's texts, dimmed under the pointer and pressed.
    property color foreground: card.pressed || card.hovered ? Theme.textFillColorSecondary
                                                            : Theme.textFillColorPrimary
    // Its menu or its tags flyout is open.
    popupOpen: (card.menu !== null && card.menu.visible) || card.tagsFlyoutOpen
    readonly property ArchiveItemViewModel vm: card.viewModel
    property Item liveItems: null
    hasLiveItems: card.liveItems !== null

    readonly property int thumbnailHeight: GenericArchiveItem.ThumbnailHeight

    objectName: "ArchiveCard"
    width: GenericArchiveItem.CardWidth
    // Title row, thumbnail band and tag line: the two lines as high as their text.
    height: card.titleHeight + card.thumbnailHeight + card.tagsHeight
    decodePixelHeight: card.thumbnailHeight
    titleFont.pixelSize: 16
    tagsFont.pixelSize: Theme.bodyFontSize
    // Built when first wanted.
    property Popup tagsFlyout: null
    property Menu menu: null

    onLiveChanged: card.updateLiveItems()
    onPictureShownChanged: card.updateLiveItems()
    Component.onCompleted: card.updateLiveItems()

    function updateLiveItems() {
        if (card.live && !card.liveItems) {
            card.liveItems = liveComponent.createObject(card) as Item;
        } else if (!card.live && card.pictureShown && card.liveItems) {
            const items = card.liveItems;
            card.liveItems = null;
            card.fadeTarget = null;
            card.thumbnailView = null;
            // Out of the scene from now on, though deleted only later.
            items.parent = null;
            items.destroy();
        }
    }

    // The bookmark progress and "New!" over the thumbnail's lower corners.
    component Badge: OverlayBadge {
        id: badge

        property alias text: badgeText.text

        Text {
            id: badgeText

            leftPadding: 6
            rightPadding: 6
            topPadding: 2
            bottomPadding: 2
            font: card.titleFont
            color: Theme.textOnAccentFillColorPrimary
            textFormat: Text.PlainText
        }
    }

    Component {
        id: liveComponent

        Item {
            id: liveItems

            objectName: "LiveCard"
            anchors.fill: parent

            // Made the first time the card shows them, then kept while its live items are: a badge is seven
            // objects and their bindings, and where cards are always live a scroll binds a row of them at a
            // time, few of them bookmarked or new.
            property Item bookmarkBadgeItem: null
            property Item newBadgeItem: null
            readonly property bool wantsBookmarkBadge: card.bookmarked
            readonly property bool wantsNewBadge: card.isNew

            function makeBadges() {
                if (liveItems.wantsBookmarkBadge && !liveItems.bookmarkBadgeItem)
                    liveItems.bookmarkBadgeItem = bookmarkBadge.createObject(band) as Item;
                if (liveItems.wantsNewBadge && !liveItems.newBadgeItem)
                    liveItems.newBadgeItem = newBadge.createObject(band) as Item;
            }

            onWantsBookmarkBadgeChanged: liveItems.makeBadges()
            onWantsNewBadgeChanged: liveItems.makeBadges()
            Component.onCompleted: {
                liveItems.makeBadges();
                card.fadeTarget = rootItem;
            }

            Connections {
                target: card

                function onTagsFlyoutRequested() {
                    if (!card.tagsFlyout)
                        card.tagsFlyout = tagsFlyoutComponent.createObject(tagsGrid) as Popup;
                    const flyout = card.tagsFlyout;
                    if (!flyout)
                        return;
                    // Placed again once its tags are laid out: it opens before they have their height.
                    const line = Qt.rect(0, 0, tagsGrid.width, tagsGrid.height);
                    flyout.x = Qt.binding(() => card.tagsFlyoutPosition(line, Qt.size(flyout.width, flyout.implicitHeight)).x);
                    flyout.y = Qt.binding(() => card.tagsFlyoutPosition(line, Qt.size(flyout.width, flyout.implicitHeight)).y);
                    flyout.open();
                }
            }

            // The shadow "0 2 8 2": widening rounded rims of falling strength under the frame, black at 6, 4.5, 3
            // and 1.5 % from the inside out, drawn once into a picture with its shadow, one for all cards. At rest
            // the picture holds the frame's fill of the theme as well; under the pointer, pressed or focused the
            // frame below draws its own fill over a picture of the shadow alone. Its rims and corners are copied,
            // not scaled, and its even middle is repeated, not stretched, to the card's height: every row of that
            // middle is the same, so the two look alike, but a stretch is a scaled drawing, which the software
            // renderer blends span by span for every card of every frame of a scroll, where a repeat is a copy.
            BorderImage {
                x: -8
                y: -6
                width: liveItems.width + 16
                height: liveItems.height + 16
                border.left: 24
                border.right: 24
                border.top: 24
                border.bottom: 24
                horizontalTileMode: BorderImage.Repeat
                verticalTileMode: BorderImage.Repeat
                source: background.visible ? "qrc:/Tavrel/Ui/Assets/ArchiveCardShadow.png"
                                           : Theme.dark ? "qrc:/Tavrel/Ui/Assets/ArchiveCardDark.png"
                                                        : "qrc:/Tavrel/Ui/Assets/ArchiveCardLight.png"
                cache: true
                smooth: false
            }

            Rectangle {
                id: background

                objectName: "FullArchiveBackground"
                anchors.fill: parent
                visible: card.pressed || card.hovered || card.focused
                radius: 4
                // Clear while hidden, so that it has no node.
                color: !background.visible ? "transparent"
                                           : card.pressed ? Theme.subtleFillColorTertiary
                                                          : card.hovered ? Theme.subtleFillColorSecondary
                                                                         : Theme.controlFillColorDefault
                border.width: card.focused ? 2 : 0
                border.color: Theme.focusStrokeColorOuter
            }

            Item {
                id: rootItem

                objectName: "Root"
                anchors.fill: parent
                opacity: 0

                // The pointer over the card: its tags flyout stays open while the pointer is here or over the flyout.
                HoverHandler {
                    id: cardHover
                }

                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: {
                        if (!card.menu)
                            card.menu = menuComponent.createObject(rootItem) as Menu;
                        card.menu?.popup();
                    }
                }

                // Plain texts, and badges made only when shown: a grid makes hundreds of cards at once, and most of a
                // card's making is the layout of its texts.
                Text {
                    id: title

                    objectName: "Title"
                    y: 0
                    width: parent.width
                    height: card.titleHeight
                    leftPadding: 5
                    rightPadding: 5
                    topPadding: GenericArchiveItem.TitlePadding
                    bottomPadding: GenericArchiveItem.TitlePadding
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: card.titleFont
                    color: card.foreground
                    text: card.shown ? card.title : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight

                    HoverHandler {
                        id: titleHover

                        // The whole title as a tooltip, for a title cut short; the tooltip is made at the first such hover.
                        onHoveredChanged: {
                            if (titleHover.hovered && title.truncated) {
                                title.ToolTip.delay = 1000;
                                title.ToolTip.text = card.title;
                                title.ToolTip.visible = true;
                            } else if (!titleHover.hovered && title.ToolTip.visible) {
                                title.ToolTip.visible = false;
                            }
                        }
                    }
                }

                Item {
                    id: band

                    y: card.titleHeight
                    width: parent.width
                    height: card.thumbnailHeight

                    // Decoded at the band's height by the view model; drawn fitted into the band and centred in it.
                    VirtualImage {
                        id: thumbnail

                        objectName: "Thumbnail"
                        anchors.fill: parent
                        Component.onCompleted: card.thumbnailView = thumbnail
                        cornerRadius: Theme.controlCornerRadius
                    }

                    FontIcon {
                        objectName: "MissingImage"
                        anchors.centerIn: parent
                        visible: card.missingImage
                        // No glyph drawn for a card that has its cover.
                        glyph: card.missingImage ? 0xE8CD : 0
                        size: 34
                        color: card.foreground
                    }

                    // Made the first time the card shows them, then kept for the archives it is bound to next: a badge
                    // is seven objects and their bindings, and a scroll binds a row of cards at a time, few of them
                    // bookmarked or new.
                    Component {
                        id: bookmarkBadge

                        Badge {
                            objectName: "BookmarkBadge"
                            anchors.left: parent.left
                            anchors.bottom: parent.bottom
                            anchors.leftMargin: 4
                            anchors.bottomMargin: 4
                            visible: card.bookmarked
                            text: card.bookmarkText
                        }
                    }

                    Component {
                        id: newBadge

                        Badge {
                            objectName: "NewBadge"
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            anchors.rightMargin: 4
                            anchors.bottomMargin: 4
                            visible: card.isNew
                            text: card.newText
                        }
                    }
                }

                Item {
                    id: tagsGrid

                    objectName: "TagsGrid"
                    y: card.titleHeight + card.thumbnailHeight
                    width: parent.width
                    height: card.tagsHeight

                    Text {
                        id: tagsText

                        objectName: "TagsLine"
                        anchors.fill: parent
                        leftPadding: 2
                        rightPadding: 2
                        verticalAlignment: Text.AlignVCenter
                        font: card.tagsFont
                        color: card.foreground
                        textFormat: Text.PlainText
                        text: card.tagLine
                        elide: Text.ElideRight
                    }

                    HoverHandler {
                        id: tagsHover

                        // A mouse only: touch and pens open no flyout.
                        acceptedPointerTypes: PointerDevice.Generic
                        onHoveredChanged: {
                            if (tagsHover.hovered) {
                                card.tagsPointerEntered(PointerDevice.Generic, tagsHover.point.position);
                            } else {
                                card.tagsPointerExited();
                            }
                        }
                        onPointChanged: card.tagsPointerMoved(tagsHover.point.position)
                    }

                    Component {
                        id: tagsFlyoutComponent

                        Popup {
                            id: tagsFlyout

                            objectName: "TagsFlyout"
                            // The presenter's measures: 4 around its content inside the flyout's border, within the
                            // flyouts' least and most sizes; the tags themselves are 300 wide.
                            readonly property int contentPadding: 4
                            readonly property int edge: Theme.flyoutBorderThemeThickness + Theme.flyoutBorderThemePadding
                            width: Math.max(Theme.flyoutThemeMinWidth,
                                            Math.min(Theme.flyoutThemeMaxWidth, 300 + 2 * (tagsFlyout.contentPadding + tagsFlyout.edge)))
                            padding: tagsFlyout.contentPadding + tagsFlyout.edge
                            font.pixelSize: Theme.controlContentThemeFontSize
                            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                            onOpened: card.tagsFlyoutOpen = true
                            onClosed: card.tagsFlyoutOpen = false

                            // Closes by itself once the pointer is over neither the card nor the flyout, whether or not
                            // it ever went into the flyout. Looked at again after the event: one move can leave the one
                            // and enter the other, and each is told on its own.
                            readonly property bool pointerNear: cardHover.hovered || flyoutArea.containsMouse
                            onPointerNearChanged: {
                                if (!tagsFlyout.pointerNear)
                                    awayCheck.restart();
                            }

                            Timer {
                                id: awayCheck

                                interval: 0
                                onTriggered: {
                                    if (!tagsFlyout.pointerNear)
                                        tagsFlyout.close();
                                }
                            }

                            MouseArea {
                                id: flyoutArea

                                implicitWidth: tagsFlyout.width - 2 * tagsFlyout.padding
                                implicitHeight: Math.min(tags.implicitHeight,
                                                         Theme.flyoutThemeMaxHeight - 2 * tagsFlyout.padding)
                                hoverEnabled: true
                                acceptedButtons: Qt.NoButton

                                Flickable {
                                    anchors.fill: parent
                                    contentHeight: tags.implicitHeight
                                    clip: true
                                    boundsBehavior: Flickable.StopAtBounds

                                    ArchiveTags {
                                        id: tags

                                        objectName: "FlyoutTags"
                                        width: parent.width
                                        itemsSource: card.vm.archive.tagsGroups
                                        onTagClicked: (tag, select) => card.vm.tagClickCommand(tag.namespace, tag.tag,
                                                                                                tag.fullTag, select)
                                    }
                                }
                            }
                        }
                    }
                }

                Component {
                    id: menuComponent

                    Menu {
                        objectName: "ArchiveMenu"

                        GlyphMenuItem {
                            objectName: "OpenTabMenuItem"
                            glyph: 0xE109
                            text: Strings.get("/Items/Archive/OpenTab/Text")
                            onTriggered: card.openTab()
                        }
                        GlyphMenuItem {
                            objectName: "Add"
                            glyph: 0xE113
                            visible: !card.bookmarked
                            text: Strings.get("/Items/Archive/Bookmark/Text")
                            onTriggered: card.vm.changeBookmarkCommand(true)
                        }
                        GlyphMenuItem {
                            objectName: "Remove"
                            glyph: 0xE195
                            visible: card.bookmarked
                            text: Strings.get("/Items/Archive/Unbookmark/Text")
                            onTriggered: card.vm.changeBookmarkCommand(false)
                        }
                        GlyphMenuItem {
                            objectName: "RatingMenuItem"
                            glyph: 0xE728
                            visible: SettingsService.profile?.hasApiKey ?? false
                            text: Strings.get("/Items/Archive/Rating/Text")
                        }
                        GlyphMenuItem {
                            objectName: "EditMenuItem"
                            glyph: 0xE104
                            visible: SettingsService.profile?.hasApiKey ?? false
                            text: Strings.get("/Items/Archive/Edit/Text")
                            onTriggered: card.vm.editCommand()
                        }
                        GlyphMenuItem {
                            objectName: "CategoriesMenuItem"
                            glyph: 0xE8B7
                            visible: SettingsService.profile?.hasApiKey ?? false
                            text: Strings.get("/Items/Archive/Categories/Text")
                            onTriggered: card.vm.editCategoriesCommand()
                        }
                        GlyphMenuItem {
                            objectName: "DownloadMenuItem"
                            glyph: 0xE118
                            text: Strings.get("/Items/Archive/Download/Text")
                            onTriggered: card.download()
                        }
                        GlyphMenuItem {
                            objectName: "DeleteMenuItem"
                            glyph: 0xE107
                            visible: SettingsService.profile?.hasApiKey ?? false
                            text: Strings.get("/Items/Archive/Delete/Text")
                            onTriggered: card.vm.deleteCommand()
                        }
                    }
                }
            }
        }
    }
}
