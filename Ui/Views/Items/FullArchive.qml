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
    // Where the window draws in software, a resting card shows as one picture painted from the card's data and
    // the live card draws nothing and lays out no text; until the picture is painted the frame shows alone, as
    // for a card whose thumbnail is still on its way.
    readonly property bool pictured: root.pictures && picture.available && root.resting

    // The shadow "0 2 8 2": widening rounded rims of falling strength under the frame, black at 6, 4.5, 3 and
    // 1.5 % from the inside out, drawn once into a picture with its shadow, one for all cards. At rest the
    // picture holds the frame's fill of the theme as well, as it shows over the tab's background and opaque
    // inside the card, so a resting card draws nothing else and its inside is copied, not blended; under the
    // pointer, pressed or focused the frame below draws its own fill over a picture of the shadow alone. Its
    // rims and corners are copied, not scaled, and its even middle is repeated, not stretched, to the card's
    // height (the card's lines are as high as the font makes them): every row of that middle is the same, so
    // the two look alike, but a stretch is a scaled drawing, which the software renderer blends span by span on
    // its thread pool for every card of every frame of a scroll, where a repeat is a plain copy.
    BorderImage {
        x: -8
        y: -6
        width: root.width + 16
        height: root.height + 16
        border.left: 24
        border.right: 24
        border.top: 24
        border.bottom: 24
        horizontalTileMode: BorderImage.Repeat
        verticalTileMode: BorderImage.Repeat
        visible: !picture.visible
        // No picture under the card's own: no node for the scene graph to walk on every frame of a scroll.
        source: picture.visible ? ""
                                : background.visible ? "qrc:/Tavrel/Ui/Assets/ArchiveCardShadow.png"
                                                     : Theme.dark ? "qrc:/Tavrel/Ui/Assets/ArchiveCardDark.png"
                                                                  : "qrc:/Tavrel/Ui/Assets/ArchiveCardLight.png"
        cache: true
        smooth: false
    }

    Rectangle {
        id: background

        objectName: "FullArchiveBackground"
        anchors.fill: parent
        visible: root.pressed || hover.hovered || root.activeFocus
        radius: 4
        // Clear while hidden, so that it has no node.
        color: !background.visible ? "transparent"
                                   : root.pressed ? Theme.subtleFillColorTertiary
                                                  : hover.hovered ? Theme.subtleFillColorSecondary
                                                                  : Theme.controlFillColorDefault
        border.width: root.activeFocus ? 2 : 0
        border.color: Theme.focusStrokeColorOuter
    }

    DefaultArchiveItem {
        id: card

        archive: root.archive
        foreground: root.pressed || hover.hovered ? Theme.textFillColorSecondary : Theme.textFillColorPrimary
        live: !root.pictured
    }

    ArchiveCardPicture {
        id: picture

        objectName: "CardPicture"
        // Half the room between two cards of a grid around the card.
        x: -5
        y: -5
        width: root.width + 10
        height: root.height + 10
        visible: root.pictured && picture.ready
        wanted: root.pictured && card.shown
        title: card.title
        tags: card.tagLine
        coverView: card.thumbnailView
        missingImage: card.missingImage
        bookmarkText: card.bookmarkText
        newText: card.newText
        titleFont: card.titleFont
        tagsFont: card.tagsFont
        badgeFont: card.badgeFont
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
