pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavrel.Ui

// A settings row's look. Default: a framed box in the expander-header colours; icon, texts, the input
// (as wide as the row's rightColumnWidth, else as the input wants) and, on a button row, the right glyph.
// Grouped (inside an expander): no frame and no fill of its own, and the texts and the input share the width
// equally. Button rows take the button colours under the pointer and while pressed; a disabled row greys its
// texts and icons, its input keeps its own disabled look.
Rectangle {
    id: root

    objectName: "Root"
    required property ModernInput row
    readonly property bool grouped: root.row.grouped
    readonly property bool hovered: hover.hovered && root.row.buttonLook && root.row.enabled
    readonly property color foreground: root.row.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
    readonly property real leftPadding: root.grouped ? 0 : Theme.expanderHeaderPadding
    readonly property real textMargin: root.grouped ? 5 : 16
    // The input column of either look is never wider.
    readonly property real maximumInputWidth: 400

    implicitWidth: root.leftPadding + layout.implicitWidth
    implicitHeight: layout.implicitHeight
    radius: root.grouped ? 0 : Theme.controlCornerRadius
    border.width: root.grouped ? 0 : Theme.expanderHeaderBorderThickness
    color: root.row.buttonLook && root.row.pressed ? Theme.controlFillColorTertiary
         : root.hovered ? Theme.controlFillColorSecondary
         : root.grouped ? "transparent"
         : Theme.expanderHeaderBackground
    border.color: root.row.buttonLook && root.row.pressed ? Theme.controlStrokeColorDefault
                : root.hovered ? Theme.controlStrokeColorSecondary
                : Theme.expanderHeaderBorderBrush

    Behavior on color {
        enabled: !root.grouped
        ColorAnimation { duration: Theme.fastDuration }
    }

    function place(content: Item, slot: Item): void {
        if (!content)
            return;
        content.parent = slot;
        content.anchors.verticalCenter = slot.verticalCenter;
    }

    function alignInput(): void {
        const input = root.row.content;
        if (!input)
            return;
        input.anchors.left = undefined;
        input.anchors.right = undefined;
        input.anchors.horizontalCenter = undefined;
        const alignment = root.row.inputHorizontalAlignment;
        if (alignment === Qt.AlignLeft) {
            input.anchors.left = inputSlot.left;
        } else if (alignment === Qt.AlignHCenter) {
            input.anchors.horizontalCenter = inputSlot.horizontalCenter;
        } else if (alignment === Qt.AlignRight) {
            input.anchors.right = inputSlot.right;
        } else {
            input.anchors.left = inputSlot.left;
            input.anchors.right = inputSlot.right;
        }
    }

    function placeInput(): void {
        root.place(root.row.content, inputSlot);
        root.alignInput();
    }

    Component.onCompleted: {
        root.place(root.row.icon, iconSlot);
        root.placeInput();
    }

    Connections {
        target: root.row

        function onIconChanged() { root.place(root.row.icon, iconSlot); }
        function onContentChanged() { root.placeInput(); }
        function onInputHorizontalAlignmentChanged() { root.alignInput(); }
    }

    HoverHandler {
        id: hover
    }

    // The keyboard focus ring: a click does not take the focus, Tab does.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: root.radius + 2
        color: "transparent"
        border.width: 2
        border.color: Theme.focusStrokeColorOuter
        visible: root.row.activeFocus
    }

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.leftMargin: root.leftPadding
        spacing: 0

        Item {
            id: iconSlot

            objectName: "RowIcon"
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: 16
            visible: root.row.glyph !== 0 || root.row.icon !== null
            implicitWidth: Math.max(leftGlyph.visible ? leftGlyph.implicitWidth : 0,
                                    root.row.icon ? root.row.icon.implicitWidth : 0)
            implicitHeight: Math.max(leftGlyph.visible ? leftGlyph.implicitHeight : 0,
                                     root.row.icon ? root.row.icon.implicitHeight : 0)

            FontIcon {
                id: leftGlyph

                objectName: "LeftFontIcon"
                anchors.centerIn: parent
                visible: root.row.glyph !== 0
                glyph: root.row.glyph
                size: 20
                color: root.foreground
            }
        }

        ColumnLayout {
            objectName: "RowTexts"
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.topMargin: root.textMargin
            Layout.bottomMargin: root.textMargin
            Layout.alignment: Qt.AlignVCenter
            spacing: 0

            Text {
                objectName: "TitleBlock"
                Layout.fillWidth: true
                text: root.row.title
                textFormat: Text.PlainText
                font.pixelSize: Theme.bodyFontSize
                color: root.foreground
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "DescriptionBlock"
                Layout.fillWidth: true
                visible: root.row.description !== ""
                text: root.row.description
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionFontSize
                color: root.row.enabled ? Theme.textFillColorSecondary : Theme.textFillColorDisabled
                wrapMode: Text.Wrap
            }
        }

        Item {
            id: inputSlot

            objectName: "InputSlot"
            readonly property real inputWidth: root.row.content ? root.row.content.implicitWidth : 0
            readonly property real glyphWidth: rightGlyph.visible ? rightGlyph.implicitWidth : 0

            // Grouped: half of what the icon column leaves, the texts taking the rest.
            readonly property real groupedWidth: (layout.width - (iconSlot.visible ? iconSlot.width + 16 : 0)
                                                  - Layout.rightMargin) / 2

            Layout.fillHeight: true
            Layout.preferredWidth: root.grouped ? Math.max(0, inputSlot.groupedWidth)
                                 : root.row.rightColumnWidth >= 0 ? root.row.rightColumnWidth
                                 : Math.max(inputSlot.inputWidth, inputSlot.glyphWidth)
            Layout.maximumWidth: root.maximumInputWidth
            Layout.rightMargin: inputSlot.inputWidth > 0 || inputSlot.glyphWidth > 0 ? 16 : 0
            implicitHeight: root.row.content ? root.row.content.implicitHeight : 0

            FontIcon {
                id: rightGlyph

                objectName: "RightFontIcon"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: root.row.buttonLook && root.row.rightGlyph !== 0
                glyph: root.row.rightGlyph
                size: 14
                color: root.foreground
            }
        }
    }
}
