pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Tavrel.Ui

// A tab of the strip: text (and icon) with rounded top corners; selected, it takes the content's colour
// and covers the strip's bottom line, so tab and content read as one sheet.
T.TabButton {
    id: control

    implicitWidth: Math.min(Theme.tabItemMaxWidth, Math.max(Theme.tabItemMinWidth,
                            implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    spacing: 8
    font.pixelSize: Theme.bodyFontSize

    icon.width: 16
    icon.height: 16
    icon.color: control.checked ? Theme.textFillColorPrimary : Theme.textFillColorSecondary

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: Qt.AlignLeft | Qt.AlignVCenter
        icon: control.icon
        text: control.text
        font: control.font
        color: !control.enabled ? Theme.textFillColorDisabled
             : control.checked ? Theme.textFillColorPrimary
             : Theme.textFillColorSecondary
    }

    background: Item {
        implicitHeight: Theme.tabItemHeight
        // The sheet runs one radius past the bottom and is cut there: round top corners, square bottom ones,
        // no bottom border, and it covers the strip's bottom line.
        clip: true

        Rectangle {
            objectName: "TavrelTabSheet"
            width: parent.width
            height: parent.height + Theme.overlayCornerRadius
            radius: Theme.overlayCornerRadius
            color: control.checked ? Theme.tabContentBackground
                 : control.down ? Theme.tabItemBackgroundPressed
                 : control.hovered ? Theme.tabItemBackgroundPointerOver
                 : "transparent"
            border.width: control.checked ? 1 : 0
            border.color: Theme.cardStrokeColorDefault
        }
        // The separator between two unselected tabs.
        Rectangle {
            visible: !control.checked && !control.hovered
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 16
            color: Theme.dividerStrokeColorDefault
        }
    }
}
