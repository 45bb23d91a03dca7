pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// A badge over a thumbnail: a hairline edge around a fill, rounded like the controls, as large as what it holds
// plus its edge. On the accent colour (a card's bookmark and "New!") its edge darkens along the bottom, as an
// accent control's does; on the surface colour (a page thumbnail's details and number) it is the flyouts'.
Rectangle {
    id: badge

    property bool accent: true
    default property alias content: inner.data
    readonly property color fillColor: badge.accent ? Theme.accentFillColorDefault : Theme.gridOverGridBackground
    readonly property color borderColor: badge.accent ? Theme.accentControlElevationBorder
                                                      : Theme.surfaceStrokeColorFlyout
    readonly property color borderBottomColor: badge.accent ? Theme.accentControlElevationBorderBottom
                                                            : Theme.surfaceStrokeColorFlyout
    readonly property int borderWidth: 1

    implicitWidth: inner.childrenRect.width + 2 * badge.borderWidth
    implicitHeight: inner.childrenRect.height + 2 * badge.borderWidth
    width: badge.implicitWidth
    height: badge.implicitHeight
    radius: Theme.controlCornerRadius
    gradient: Gradient {
        GradientStop { position: 0; color: badge.borderColor }
        GradientStop { position: badge.height > 0 ? 1 - badge.borderWidth / badge.height : 1; color: badge.borderColor }
        GradientStop { position: 1; color: badge.borderBottomColor }
    }

    Rectangle {
        id: inner

        objectName: "OverlayBadgeFill"
        anchors.fill: parent
        anchors.margins: badge.borderWidth
        radius: badge.radius - badge.borderWidth
        color: badge.fillColor
    }
}
