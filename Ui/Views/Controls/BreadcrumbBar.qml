pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A breadcrumb over a list of entries (roles `entry` and `title`), first to last, a chevron between two. The
// last entry is where the user is: it is drawn strongest and does not answer clicks; a click on an earlier one
// emits itemClicked. When the entries do not fit, the first ones scroll out to the left.
ListView {
    id: root

    signal itemClicked(int index, ModernPageTabItem entry)

    orientation: ListView.Horizontal
    interactive: contentWidth > width
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    implicitHeight: 40
    implicitWidth: contentWidth
    onCountChanged: root.positionViewAtEnd()

    delegate: Row {
        id: crumb

        required property int index
        required property string title
        required property ModernPageTabItem entry
        readonly property bool isLast: crumb.index === root.count - 1

        height: ListView.view.height
        spacing: 0

        FontIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: crumb.index > 0
            glyph: 0xE76C
            size: 14
            color: Theme.textFillColorSecondary
        }

        T.AbstractButton {
            id: crumbButton

            objectName: "BreadcrumbItem"
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: 10
            rightPadding: 10
            topPadding: 4
            bottomPadding: 4
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            hoverEnabled: !crumb.isLast
            focusPolicy: crumb.isLast ? Qt.NoFocus : Qt.TabFocus
            Accessible.name: crumb.title
            onClicked: root.itemClicked(crumb.index, crumb.entry)

            contentItem: Text {
                text: crumb.title
                textFormat: Text.PlainText
                font.pixelSize: Theme.subtitleFontSize
                font.weight: Font.DemiBold
                verticalAlignment: Text.AlignVCenter
                color: crumb.isLast || crumbButton.hovered ? Theme.textFillColorPrimary
                     : crumbButton.down ? Theme.textFillColorTertiary
                     : Theme.textFillColorSecondary
            }
        }
    }
}
