pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrel.Ui

// An expander whose header looks like a settings row (icon, title, description, an input at its right end,
// the chevron) and whose body lists further rows, each in a box of its own with a line under it. A click on
// the header (or Enter or Space on it) folds the body out or in; the input in the header keeps its own clicks.
// The rows declared inside take the grouped look; a row that is hidden hides its box too.
Item {
    id: root

    property Item input: null
    property string title: ""
    property string description: ""
    property int glyph: 0
    property Item icon: null
    property string toolTip: ""
    property bool expanded: false
    default property list<Item> items

    // The indent of the rows under the header's texts, and the padding of their boxes.
    readonly property real rowIndent: 36
    readonly property real boxPaddingH: 16
    readonly property real boxPaddingV: 9

    Animations.reposition: true
    implicitWidth: Math.max(header.implicitWidth, body.implicitWidth)
    implicitHeight: header.implicitHeight + (root.expanded ? body.implicitHeight : 0)

    function place(content: Item, slot: Item): void {
        if (!content)
            return;
        content.parent = slot;
        content.anchors.centerIn = slot;
    }

    Component.onCompleted: {
        root.place(root.input, inputSlot);
        root.place(root.icon, iconSlot);
    }
    onInputChanged: root.place(root.input, inputSlot)
    onIconChanged: root.place(root.icon, iconSlot)

    T.AbstractButton {
        id: header

        objectName: "ExpanderHeader"
        width: root.width
        implicitWidth: headerLayout.implicitWidth + leftPadding + rightPadding
        implicitHeight: Math.max(headerLayout.implicitHeight, 48)
        contentItem: null
        leftPadding: Theme.expanderHeaderPadding
        rightPadding: 8
        hoverEnabled: true
        Accessible.name: root.title
        ToolTip.visible: header.hovered && root.toolTip !== ""
        ToolTip.text: root.toolTip
        ToolTip.delay: 1000
        onClicked: root.expanded = !root.expanded

        background: Rectangle {
            radius: Theme.controlCornerRadius
            color: header.down ? Theme.controlFillColorTertiary
                 : header.hovered ? Theme.controlFillColorSecondary
                 : Theme.expanderHeaderBackground
            border.width: Theme.expanderHeaderBorderThickness
            border.color: Theme.expanderHeaderBorderBrush

            Behavior on color { ColorAnimation { duration: Theme.fastDuration } }

            Rectangle {
                anchors.fill: parent
                anchors.margins: -2
                radius: Theme.controlCornerRadius + 2
                color: "transparent"
                border.width: 2
                border.color: Theme.focusStrokeColorOuter
                visible: header.visualFocus
            }
        }

        // Not the contentItem: that one is deferred, and the slots below are placed into by id.
        RowLayout {
            id: headerLayout

            anchors.fill: parent
            anchors.leftMargin: header.leftPadding
            anchors.rightMargin: header.rightPadding
            spacing: 0

            Item {
                id: iconSlot

                Layout.alignment: Qt.AlignVCenter
                Layout.rightMargin: 16
                visible: root.glyph !== 0 || root.icon !== null
                implicitWidth: Math.max(root.glyph !== 0 ? 20 : 0, root.icon ? root.icon.implicitWidth : 0)
                implicitHeight: Math.max(root.glyph !== 0 ? 20 : 0, root.icon ? root.icon.implicitHeight : 0)

                FontIcon {
                    anchors.centerIn: parent
                    visible: root.glyph !== 0
                    glyph: root.glyph
                    size: 20
                    color: root.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 16
                Layout.bottomMargin: 16
                Layout.alignment: Qt.AlignVCenter
                spacing: 0

                Text {
                    Layout.fillWidth: true
                    text: root.title
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.bodyFontSize
                    color: root.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
                    wrapMode: Text.Wrap
                }

                Text {
                    Layout.fillWidth: true
                    visible: root.description !== ""
                    text: root.description
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.captionFontSize
                    color: root.enabled ? Theme.textFillColorSecondary : Theme.textFillColorDisabled
                    wrapMode: Text.Wrap
                }
            }

            Item {
                id: inputSlot

                Layout.alignment: Qt.AlignVCenter | Qt.AlignRight
                implicitWidth: root.input ? root.input.implicitWidth : 0
                implicitHeight: root.input ? root.input.implicitHeight : 0
            }

            Item {
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                Layout.leftMargin: 8
                Layout.alignment: Qt.AlignVCenter

                FontIcon {
                    objectName: "ExpanderChevron"
                    anchors.centerIn: parent
                    glyph: root.expanded ? 0xE70E : 0xE70D
                    size: 12
                    color: root.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
                }
            }
        }
    }

    Column {
        id: body

        objectName: "ExpanderBody"
        y: header.height
        width: root.width
        visible: root.expanded

        Repeater {
            objectName: "ItemsRepeater"
            model: root.items

            delegate: Item {
                id: box

                required property Item modelData
                required property int index
                readonly property bool isLast: box.index === root.items.length - 1

                width: body.width
                // The box does not hide itself (its row would then count as hidden too): it shrinks to nothing.
                height: box.modelData.visible ? box.modelData.height + 2 * root.boxPaddingV : 0
                clip: true

                Rectangle {
                    anchors.fill: parent
                    visible: box.modelData.visible
                    color: Theme.expanderContentBackground
                    border.width: Theme.expanderHeaderBorderThickness
                    border.color: Theme.expanderHeaderBorderBrush
                    radius: box.isLast ? 2 : 0
                }

                // The line under the row; the last box has none.
                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 1
                    visible: box.modelData.visible && !box.isLast
                    color: Theme.expanderHeaderBorderBrush
                }

                Component.onCompleted: {
                    const row = box.modelData;
                    const input = row as ModernInput;
                    if (input)
                        input.grouped = true;
                    row.parent = box;
                    row.x = root.rowIndent + root.boxPaddingH;
                    row.y = root.boxPaddingV;
                    row.width = Qt.binding(() => box.width - root.rowIndent - 2 * root.boxPaddingH);
                }
            }
        }
    }
}
