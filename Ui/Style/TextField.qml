pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Tavrel.Ui

// A rounded text box; with the focus its fill turns solid and an accent line runs along its bottom edge.
T.TextField {
    id: control

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    leftPadding: 11
    rightPadding: 11
    topPadding: 5
    bottomPadding: 6
    font.pixelSize: Theme.bodyFontSize

    color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
    selectionColor: Theme.accentFillColorDefault
    selectedTextColor: Theme.textOnAccentFillColorPrimary
    placeholderTextColor: control.enabled ? Theme.textFillColorSecondary : Theme.textFillColorDisabled
    verticalAlignment: TextInput.AlignVCenter

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
        renderType: control.renderType
    }

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: Theme.controlHeight
        radius: Theme.controlCornerRadius
        color: control.activeFocus ? Theme.controlFillColorInputActive
             : !control.enabled ? Theme.controlFillColorDisabled
             : control.hovered ? Theme.controlFillColorSecondary
             : Theme.controlFillColorDefault
        border.width: Theme.controlBorderThickness
        border.color: Theme.controlStrokeColorDefault
        clip: true

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: control.activeFocus ? 2 : 1
            color: control.activeFocus ? Theme.accentFillColorDefault : Theme.controlStrongStrokeColorDefault
            opacity: control.enabled ? 1 : 0.4
        }
    }
}
