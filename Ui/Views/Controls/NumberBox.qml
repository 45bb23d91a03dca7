pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A whole-number box with its up and down buttons inside it, at the right. Unlike the toolkit's spin box it has
// no upper bound unless one is given. The box shows `value` and never writes it: what the user types (on Enter
// or leaving the box), the buttons and the arrow keys emit valueModified() with the bounded number, and the owner
// stores it, so the box keeps showing the stored value. Typed text that is no number puts the value back.
FocusScope {
    id: root

    property int value: 0
    property int minimum: 0
    // No bound while it is unset.
    property var maximum: undefined
    property int smallChange: 1

    signal valueModified(int value)

    implicitWidth: 120
    implicitHeight: field.implicitHeight
    activeFocusOnTab: true

    function bounded(candidate: real): int {
        let result = Math.round(candidate);
        if (root.maximum !== undefined && result > root.maximum)
            result = root.maximum;
        if (result < root.minimum)
            result = root.minimum;
        return result;
    }

    // What the user asked for; what is offered may be the nearest bound.
    function edit(candidate: real): void {
        const result = root.bounded(candidate);
        if (result !== root.value)
            root.valueModified(result);
        field.text = String(root.value);
    }

    function stepUp(): void { root.edit(root.value + root.smallChange); }
    function stepDown(): void { root.edit(root.value - root.smallChange); }

    function commitText(): void {
        const typed = field.text.trim();
        if (!/^[-+]?\d+$/.test(typed)) {
            field.text = String(root.value);
            return;
        }
        root.edit(Number(typed));
    }

    onValueChanged: if (!field.activeFocus) field.text = String(root.value)
    Component.onCompleted: field.text = String(root.value)

    TextField {
        id: field

        objectName: "NumberBoxText"
        anchors.fill: parent
        focus: true
        rightPadding: buttons.width + 8
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        onEditingFinished: root.commitText()
        onActiveFocusChanged: if (!activeFocus) root.commitText()
        Keys.onUpPressed: root.stepUp()
        Keys.onDownPressed: root.stepDown()
    }

    Row {
        id: buttons

        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Repeater {
            model: [{ name: "NumberBoxUp", glyph: 0xE70E, step: 1 }, { name: "NumberBoxDown", glyph: 0xE70D, step: -1 }]

            delegate: ToolButton {
                id: spin

                required property var modelData

                objectName: spin.modelData.name
                width: 24
                height: 24
                padding: 0
                focusPolicy: Qt.NoFocus
                enabled: root.enabled && (spin.modelData.step > 0
                                          ? root.maximum === undefined || root.value < root.maximum
                                          : root.value > root.minimum)
                contentItem: FontIcon {
                    glyph: spin.modelData.glyph
                    size: 10
                    color: spin.enabled ? Theme.textFillColorSecondary : Theme.textFillColorDisabled
                }
                autoRepeat: true
                onClicked: spin.modelData.step > 0 ? root.stepUp() : root.stepDown()
            }
        }
    }
}
