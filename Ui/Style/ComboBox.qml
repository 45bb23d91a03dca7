pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A drop-down like a button: the chosen text and a chevron; its list opens over it on the flyout colour.
T.ComboBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    leftPadding: 11
    rightPadding: 11 + (control.indicator ? control.indicator.width + control.spacing : 0)
    spacing: 8
    font.pixelSize: Theme.bodyFontSize

    delegate: ItemDelegate {
        id: row
        required property int index
        required property var model
        width: ListView.view ? ListView.view.width : implicitWidth
        text: control.textRole ? row.model[control.textRole] : row.model.modelData
        highlighted: control.highlightedIndex === row.index
        checked: control.currentIndex === row.index
        hoverEnabled: control.hoverEnabled
    }

    indicator: FontIcon {
        x: control.mirrored ? control.leftPadding : control.width - width - 11
        y: control.topPadding + (control.availableHeight - height) / 2
        glyph: 0xE76C
        rotation: 90
        size: 12
        color: control.enabled ? Theme.textFillColorSecondary : Theme.textFillColorDisabled
    }

    contentItem: T.TextField {
        text: control.editable ? control.editText : control.displayText

        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        selectByMouse: control.selectTextByMouse

        font: control.font
        color: control.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
        selectionColor: Theme.accentFillColorDefault
        selectedTextColor: Theme.textOnAccentFillColorPrimary
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: Theme.controlHeight
        radius: Theme.controlCornerRadius
        color: !control.enabled ? Theme.controlFillColorDisabled
             : control.down ? Theme.controlFillColorTertiary
             : control.hovered ? Theme.controlFillColorSecondary
             : Theme.controlFillColorDefault
        border.width: Theme.controlBorderThickness
        border.color: Theme.controlStrokeColorSecondary
    }

    popup: T.Popup {
        y: control.height + 2
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding, control.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
        }

        background: Rectangle {
            radius: Theme.overlayCornerRadius
            color: Theme.flyoutBackground
            border.width: 1
            border.color: Theme.surfaceStrokeColorFlyout
        }
    }
}
