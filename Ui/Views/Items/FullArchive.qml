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

    // The shadow "0 2 8 2": a few widening rounded rims of falling strength under the frame, cheap enough for a
    // grid full of cards: black at 6, 4.5, 3 and 1.5 % from the inside out. Written out rather than repeated, with
    // fixed values: a grid makes hundreds of these at once.
    Rectangle {
        x: -2
        y: 0
        width: root.width + 4
        height: root.height + 4
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: "#0f000000"
    }

    Rectangle {
        x: -4
        y: -2
        width: root.width + 8
        height: root.height + 8
        radius: 8
        color: "transparent"
        border.width: 2
        border.color: "#0b000000"
    }

    Rectangle {
        x: -6
        y: -4
        width: root.width + 12
        height: root.height + 12
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: "#08000000"
    }

    Rectangle {
        x: -8
        y: -6
        width: root.width + 16
        height: root.height + 16
        radius: 12
        color: "transparent"
        border.width: 2
        border.color: "#04000000"
    }

    Rectangle {
        objectName: "FullArchiveBackground"
        anchors.fill: parent
        radius: 4
        color: root.pressed ? Theme.subtleFillColorTertiary
                            : hover.hovered ? Theme.subtleFillColorSecondary : Theme.controlFillColorDefault
        border.width: root.activeFocus ? 2 : 0
        border.color: Theme.focusStrokeColorOuter
    }

    DefaultArchiveItem {
        id: card

        archive: root.archive
        foreground: root.pressed || hover.hovered ? Theme.textFillColorSecondary : Theme.textFillColorPrimary
    }
}
