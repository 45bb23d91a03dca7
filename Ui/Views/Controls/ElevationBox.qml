pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// A rounded box whose hairline edge darkens along the bottom, as a control lifted off its surface has it. Qt
// Quick's rectangle draws its border in one colour, so the bottom row comes from a second rectangle of the same
// shape in the bottom colour; each is cut to its own rows, so that neither edge shows through the other.
Item {
    id: box

    property color color: "transparent"
    property color borderColor: "transparent"
    property color borderBottomColor: box.borderColor
    property int borderWidth: 1
    property real radius: 0

    Item {
        width: box.width
        height: box.height - box.borderWidth
        clip: true

        Rectangle {
            objectName: "ElevationBoxFill"
            width: box.width
            height: box.height
            radius: box.radius
            color: box.color
            border.width: box.borderWidth
            border.color: box.borderColor
        }
    }

    Item {
        id: bottomRows

        y: box.height - box.borderWidth
        width: box.width
        height: box.borderWidth
        clip: true

        Rectangle {
            objectName: "ElevationBoxBottomEdge"
            y: -bottomRows.y
            width: box.width
            height: box.height
            radius: box.radius
            color: "transparent"
            border.width: box.borderWidth
            border.color: box.borderBottomColor
        }
    }
}
