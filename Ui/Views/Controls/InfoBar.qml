pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// A notification: a bold title, the message and a close button, coloured by severity (0 informational,
// 1 success, 2 warning, 3 error). The texts come from anywhere, the server included, so they are plain text.
Rectangle {
    id: root

    property string title: ""
    property string message: ""
    property int severity: 0
    property bool isOpen: false
    // Without the close button: the owner closes the bar when its reason is gone.
    property bool closable: true
    // The bar's fill; the severity's own tint unless its owner sets one.
    property color background: Theme.severityBackground(root.severity)

    // The close button was pressed; the owner closes the bar.
    signal closeRequested()

    visible: root.isOpen
    implicitWidth: Math.min(row.implicitWidth + 24, 560)
    implicitHeight: Math.max(row.implicitHeight + 16, 48)
    radius: Theme.controlCornerRadius
    color: root.background
    border.color: Theme.cardStrokeColorDefault
    border.width: 1

    RowLayout {
        id: row

        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 4
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        Rectangle {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            radius: 8
            color: Theme.severityColor(root.severity)

            FontIcon {
                anchors.centerIn: parent
                glyph: root.severity === 1 ? 0xE73E : (root.severity === 0 ? 0xE946 : 0xE7BA)
                size: 10
                color: Theme.textOnAccentFillColorPrimary
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "InfoBarTitle"
                Layout.fillWidth: true
                visible: root.title.length > 0
                text: root.title
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.Wrap
                color: Theme.textFillColorPrimary
            }

            Label {
                objectName: "InfoBarMessage"
                Layout.fillWidth: true
                visible: root.message.length > 0
                text: root.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textFillColorPrimary
            }
        }

        ToolButton {
            objectName: "InfoBarCloseButton"
            visible: root.closable
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            onClicked: root.closeRequested()

            contentItem: Item {
                FontIcon {
                    anchors.centerIn: parent
                    glyph: 0xE711
                    size: 12
                }
            }
        }
    }
}
