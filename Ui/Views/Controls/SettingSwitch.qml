pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// The toggle switch of a settings row: it shows `value` and only a flip by the user emits edited(), so building
// a page writes nothing. After the flip the switch follows `value` again: when the owner keeps the old value
// (a refused question), the switch goes back to it.
LeftContentToggleSwitch {
    id: root

    property bool value: false

    signal edited(bool checked)

    checked: root.value
    onToggled: {
        const wanted = root.checked;
        root.edited(wanted);
        root.checked = Qt.binding(() => root.value);
    }
}
