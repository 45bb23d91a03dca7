pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// A tip that stays until one of its buttons is pressed (a click elsewhere leaves it): a title, a subtitle, an
// accent action button and a close button.
Rectangle {
    id: root

    property string title: ""
    property string subtitle: ""
    property string actionButtonContent: ""
    property bool isOpen: false

    signal actionButtonClicked()
    signal closeButtonClicked()

    visible: root.isOpen
    implicitWidth: 320
    implicitHeight: column.implicitHeight + 24
    radius: Theme.overlayCornerRadius
    color: Theme.flyoutBackground
    border.color: Theme.surfaceStrokeColorFlyout
    border.width: 1

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Label {
                objectName: "TeachingTipTitle"
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                font.bold: true
                wrapMode: Text.Wrap
                color: Theme.textFillColorPrimary
            }

            ToolButton {
                objectName: "TeachingTipCloseButton"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                onClicked: root.closeButtonClicked()

                contentItem: Item {
                    FontIcon {
                        anchors.centerIn: parent
                        glyph: 0xE711
                        size: 12
                    }
                }
            }
        }

        Label {
            objectName: "TeachingTipSubtitle"
            Layout.fillWidth: true
            text: root.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textFillColorSecondary
        }

        Button {
            objectName: "TeachingTipActionButton"
            Layout.fillWidth: true
            visible: root.actionButtonContent.length > 0
            text: root.actionButtonContent
            highlighted: true
            onClicked: root.actionButtonClicked()
        }
    }
}
