pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A button filled with the accent colour (the style's highlighted look, whose fill eases between its states),
// its content centred; left-aligned and vertically centred in a layout unless its user says otherwise.
Button {
    highlighted: true
    Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
}
