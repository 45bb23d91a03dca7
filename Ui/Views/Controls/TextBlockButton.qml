pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrel.Ui

// A button that looks like a link: no box, the accent text colours, a subtle fill under the pointer and the
// hand cursor. Left-aligned and vertically centred in a layout unless its user says otherwise.
T.Button {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
    leftPadding: Theme.buttonPaddingLeft
    rightPadding: Theme.buttonPaddingRight
    topPadding: Theme.buttonPaddingTop
    bottomPadding: Theme.buttonPaddingBottom
    font.pixelSize: Theme.bodyFontSize

    readonly property color foreground: !control.enabled ? Theme.accentTextFillColorDisabled
        : control.down ? Theme.accentTextFillColorTertiary
        : control.hovered ? Theme.accentTextFillColorSecondary
        : Theme.accentTextFillColorPrimary

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        objectName: "TextBlockButtonBackground"
        radius: Theme.controlCornerRadius
        color: !control.enabled ? Theme.subtleFillColorTransparent
             : control.down ? Theme.subtleFillColorTertiary
             : control.hovered ? Theme.subtleFillColorSecondary
             : Theme.subtleFillColorTransparent
    }
}
