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
    // grid full of cards.
    Repeater {
        model: 4

        delegate: Rectangle {
            required property int index

            x: -2 - root.shadowStep * index
            y: 2 - 2 - root.shadowStep * index
            width: root.width + 2 * (2 + root.shadowStep * index)
            height: root.height + 2 * (2 + root.shadowStep * index)
            radius: 4 + 2 + root.shadowStep * index
            color: "transparent"
            border.width: root.shadowStep
            border.color: Qt.rgba(0, 0, 0, 0.15 * (4 - index) / 10)
        }
    }
    readonly property real shadowStep: 2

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
