pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A tool tip: small text on the flyout colour, rounded, after the usual delay.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 4

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 8
    leftPadding: 8
    rightPadding: 8
    topPadding: 6
    bottomPadding: 7
    delay: 800
    font.pixelSize: Theme.captionFontSize

    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        font: control.font
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.textFillColorPrimary
    }

    background: Rectangle {
        radius: Theme.controlCornerRadius
        color: Theme.flyoutBackground
        border.width: 1
        border.color: Theme.surfaceStrokeColorFlyout
    }
}
