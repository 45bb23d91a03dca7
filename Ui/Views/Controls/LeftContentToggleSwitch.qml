pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A toggle switch for settings rows: its on or off text to the left of the switch, 12 apart, the switch's own
// text (a header) above both when it has one. The state text is centred on the whole switch row, not on the
// pill alone.
T.Switch {
    id: control

    property string onContent: "On"
    property string offContent: "Off"

    implicitWidth: layout.implicitWidth + leftPadding + rightPadding
    implicitHeight: layout.implicitHeight + topPadding + bottomPadding

    padding: 0
    spacing: 12
    font.pixelSize: Theme.bodyFontSize
    // Not the contentItem: that one is deferred, and the pill is placed by the texts' ids.
    contentItem: null

    indicator: SwitchIndicator {
        control: control
        x: control.leftPadding + stateText.width + control.spacing
        y: control.topPadding + switchRow.y + (switchRow.height - height) / 2
    }

    Column {
        id: layout

        x: control.leftPadding
        y: control.topPadding
        spacing: 0

        Text {
            objectName: "SwitchHeader"
            visible: control.text !== ""
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
            bottomPadding: 8
        }

        Item {
            id: switchRow

            implicitWidth: stateText.width + control.spacing + 40
            implicitHeight: Math.max(stateText.implicitHeight, 20) + 10

            Text {
                id: stateText

                objectName: "SwitchStateText"
                anchors.verticalCenter: parent.verticalCenter
                // As wide as the longer text, so the pill does not move when it flips.
                width: Math.max(onMetrics.advanceWidth, offMetrics.advanceWidth)
                text: control.checked ? control.onContent : control.offContent
                textFormat: Text.PlainText
                font: control.font
                color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
                horizontalAlignment: Text.AlignRight
            }

            TextMetrics { id: onMetrics; font: control.font; text: control.onContent }
            TextMetrics { id: offMetrics; font: control.font; text: control.offContent }
        }
    }
}
