pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// A box rounded on one side only, left or right (the two halves of a label and value pair): Qt Quick's
// rectangle rounds all four corners alike, so a rounded one reaches past the square side, which is cut off.
// As large as what it holds with its padding and border, like a border around a text.
Item {
    id: box

    // Qt.AlignLeft or Qt.AlignRight: the side whose two corners are round.
    property int roundedSide: Qt.AlignLeft
    property real radius: Theme.controlCornerRadius
    property color color: "transparent"
    property color borderColor: "transparent"
    property color borderBottomColor: box.borderColor
    property int borderWidth: 0
    property real leftPadding: 0
    property real topPadding: 0
    property real rightPadding: 0
    property real bottomPadding: 0
    default property alias content: holder.data

    readonly property real topLeftRadius: box.roundedSide === Qt.AlignLeft ? box.radius : 0
    readonly property real bottomLeftRadius: box.topLeftRadius
    readonly property real topRightRadius: box.roundedSide === Qt.AlignRight ? box.radius : 0
    readonly property real bottomRightRadius: box.topRightRadius

    implicitWidth: holder.childrenRect.width + box.leftPadding + box.rightPadding + 2 * box.borderWidth
    implicitHeight: holder.childrenRect.height + box.topPadding + box.bottomPadding + 2 * box.borderWidth
    width: box.implicitWidth
    height: box.implicitHeight
    clip: true

    ElevationBox {
        objectName: "SideRoundedFill"
        x: box.roundedSide === Qt.AlignLeft ? 0 : -box.radius
        width: box.width + box.radius
        height: box.height
        radius: box.radius
        color: box.color
        borderWidth: box.borderWidth
        borderColor: box.borderColor
        borderBottomColor: box.borderBottomColor
    }

    // The border along the square side, which the cut took away, down to the bottom edge that runs across it.
    Rectangle {
        visible: box.borderWidth > 0
        x: box.roundedSide === Qt.AlignLeft ? box.width - box.borderWidth : 0
        width: box.borderWidth
        height: box.height - box.borderWidth
        color: box.borderColor
    }

    Item {
        id: holder

        x: box.borderWidth + box.leftPadding
        y: box.borderWidth + box.topPadding
    }
}
