pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// One item of an archive grid: an archive card in a clickable frame with a soft shadow. A quick left or middle
// click raises `invoked` with the archive and whether its tab comes to the front; the host runs its command.
RepeaterItem {
    id: root

    // The Archive record the item shows.
    property var archive

    objectName: "FullArchive"
    width: card.width
    height: card.height
    commandParameter: root.archive
    dataContext: root.archive
    activeFocusOnTab: true

    HoverHandler {
        id: hover
    }

    // Not under the pointer, not pressed, not focused and with no menu or flyout open.
    readonly property bool resting: !root.pressed && !hover.hovered && !root.activeFocus && !card.popupOpen
    // Whether the card may show as a picture at all.
    property bool pictures: true
    // Where the window draws in software, a resting card shows as one picture painted from the card's data, and
    // the live card's items are not there at all; until the picture is painted the frame shows alone, as for a
    // card whose thumbnail is still on its way.
    readonly property bool pictured: root.pictures && picture.available && root.resting

    DefaultArchiveItem {
        id: card

        archive: root.archive
        foreground: root.pressed || hover.hovered ? Theme.textFillColorSecondary : Theme.textFillColorPrimary
        live: !root.pictured
        // Its live items go once the picture in their place shows what they did.
        pictureShown: picture.ready
        hovered: hover.hovered
        pressed: root.pressed
        focused: root.activeFocus
    }

    ArchiveCardPicture {
        id: picture

        objectName: "CardPicture"
        // Half the room between two cards of a grid around the card.
        x: -5
        y: -5
        width: root.width + 10
        height: root.height + 10
        // Over the live items kept until it is ready, it shows only once it is.
        visible: root.pictured && (picture.ready || !card.hasLiveItems)
        wanted: root.pictured && card.shown
        title: card.title
        tags: card.tagLine
        coverSource: card
        missingImage: card.missingImage
        bookmarkText: card.bookmarkText
        newText: card.newText
        titleFont: card.titleFont
        tagsFont: card.tagsFont
        badgeFont: card.titleFont
        titleHeight: card.titleHeight
        tagsHeight: card.tagsHeight
        foreground: Theme.textFillColorPrimary
        badgeFill: Theme.accentFillColorDefault
        badgeBorder: Theme.accentControlElevationBorder
        badgeBorderBottom: Theme.accentControlElevationBorderBottom
        badgeForeground: Theme.textOnAccentFillColorPrimary
        cornerRadius: Theme.controlCornerRadius
        background: Theme.tabContentBackground
        frame: Theme.dark ? "qrc:/Tavrel/Ui/Assets/ArchiveCardDark.png" : "qrc:/Tavrel/Ui/Assets/ArchiveCardLight.png"
    }
}
