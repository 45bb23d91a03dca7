pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Tavrel.Ui

// A Fluent button: rounded, a subtle fill that darkens under the pointer; `highlighted` fills it with the
// accent colour (the accent button), `flat` leaves only the pointer-over fill.
T.Button {
    id: control

    // Tells a view (and the tests) that the program's own style is in use.
    readonly property bool tavrelStyle: true

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    leftPadding: Theme.buttonPaddingLeft
    rightPadding: Theme.buttonPaddingRight
    topPadding: Theme.buttonPaddingTop
    bottomPadding: Theme.buttonPaddingBottom
    spacing: 8
    font.pixelSize: Theme.bodyFontSize

    icon.width: 16
    icon.height: 16
    icon.color: control.foreground

    readonly property color foreground: !control.enabled
        ? (control.highlighted ? Theme.textOnAccentFillColorDisabled : Theme.textFillColorDisabled)
        : control.highlighted
            ? (control.down ? Theme.textOnAccentFillColorSecondary : Theme.textOnAccentFillColorPrimary)
            : (control.down ? Theme.textFillColorSecondary : Theme.textFillColorPrimary)

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.foreground
    }

    background: Rectangle {
        objectName: "TavrelButtonBackground"
        implicitWidth: 32
        implicitHeight: Theme.controlHeight
        radius: Theme.controlCornerRadius
        visible: !control.flat || control.hovered || control.down || control.checked
        color: {
            if (control.highlighted || control.checked) {
                if (!control.enabled)
                    return Theme.accentFillColorDisabled;
                if (control.down)
                    return Theme.accentFillColorTertiary;
                return control.hovered ? Theme.accentFillColorSecondary : Theme.accentFillColorDefault;
            }
            if (control.flat)
                return control.down ? Theme.subtleFillColorTertiary : Theme.subtleFillColorSecondary;
            if (!control.enabled)
                return Theme.controlFillColorDisabled;
            if (control.down)
                return Theme.controlFillColorTertiary;
            return control.hovered ? Theme.controlFillColorSecondary : Theme.controlFillColorDefault;
        }
        border.width: control.flat || control.highlighted ? 0 : Theme.controlBorderThickness
        border.color: control.down ? Theme.controlStrokeColorDefault : Theme.controlStrokeColorSecondary

        Behavior on color {
            ColorAnimation { duration: Theme.fastDuration }
        }

        // The keyboard focus ring.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: Theme.controlCornerRadius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.focusStrokeColorOuter
            visible: control.visualFocus
        }
    }
}
