pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// An archive's tags by namespace: one row per group, the namespace in a framed label on the left and the tags
// as chips that wrap on the right. A quick click on a chip raises tagClicked with the tag (an
// ArchiveTagsGroupTag: namespace, tag, fullTag) and whether its search comes to the front; the keyboard runs no
// tag. The right button offers "Copy", which puts the full tag on the clipboard.
Column {
    id: root

    // ArchiveTagsGroup values, as an archive's tagsGroupList() gives them.
    property var itemsSource: []
    // The full tag the context menu acts on.
    property string menuTag
    // Made on the first right click: a grid of cards holds a tag list per card, and few of them ever show it.
    property Menu tagMenu: null

    signal tagClicked(var tag, bool select)

    spacing: 4

    function openMenu(fullTag: string) {
        root.menuTag = fullTag;
        if (!root.tagMenu)
            root.tagMenu = menuComponent.createObject(root) as Menu;
        root.tagMenu.popup();
    }

    TagNamespaceConverter {
        id: namespaceConverter
    }

    Repeater {
        model: root.itemsSource

        delegate: Item {
            id: group

            required property var modelData

            width: root.width
            implicitWidth: frame.width + 4 + chips.implicitWidth
            implicitHeight: Math.max(frame.height, chips.height)

            Rectangle {
                id: frame

                objectName: "NamespaceFrame"
                width: namespaceLabel.implicitWidth + 8
                height: namespaceLabel.implicitHeight + 4
                radius: Theme.controlCornerRadius
                color: Theme.controlFillColorDefault
                border.width: 1
                border.color: Theme.controlStrokeColorSecondary

                Label {
                    id: namespaceLabel

                    objectName: "NamespaceLabel"
                    x: 4
                    y: 2
                    color: Theme.textFillColorPrimary
                    textFormat: Text.PlainText
                    text: String(namespaceConverter.convert(group.modelData.namespace))
                }
            }

            Flow {
                id: chips

                x: frame.width + 4
                width: Math.max(0, group.width - chips.x)
                spacing: 2

                Repeater {
                    model: group.modelData.tags

                    delegate: RepeaterItem {
                        id: chip

                        required property var modelData

                        objectName: "TagChip"
                        implicitWidth: tagLabel.implicitWidth + 10
                        implicitHeight: tagLabel.implicitHeight + 6
                        commandParameter: chip.modelData
                        dataContext: chip.modelData
                        onInvoked: (item, select) => root.tagClicked(item, select)

                        Rectangle {
                            anchors.fill: chip
                            color: Theme.controlStrongStrokeColorDisabled
                        }
                        Label {
                            id: tagLabel

                            x: 5
                            y: 3
                            textFormat: Text.PlainText
                            text: chip.modelData.tag
                        }
                        TapHandler {
                            acceptedButtons: Qt.RightButton
                            onTapped: root.openMenu(chip.modelData.fullTag)
                        }
                    }
                }
            }
        }
    }

    Component {
        id: menuComponent

        Menu {
            objectName: "TagMenu"

            MenuItem {
                id: copyItem

                objectName: "CopyTagItem"
                text: Strings.get("/Tabs/Archive/CopyTag/Text")
                onTriggered: Platform.copyToClipboard(root.menuTag)
                contentItem: Row {
                    spacing: 12
                    FontIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: 0xE16F
                        size: 16
                    }
                    Label {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: copyItem.text
                    }
                }
            }
        }
    }
}
