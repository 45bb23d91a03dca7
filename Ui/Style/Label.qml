pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// Text in the theme's colour and body size. Server text still needs textFormat: Text.PlainText at the use.
T.Label {
    id: control

    color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
    linkColor: Theme.hyperlinkForeground
    font.pixelSize: Theme.bodyFontSize
}
