pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A content dialog: rounded corners of 8, a hairline border with a soft shadow, the title row above the
// content and the buttons on a footer band of their own.
T.Dialog {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    padding: 24
    topPadding: 12
    font.pixelSize: Theme.bodyFontSize

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: Theme.normalDuration; easing.type: Easing.OutCubic }
        NumberAnimation { property: "scale"; from: 1.05; to: 1.0; duration: Theme.slowDuration; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: Theme.fastDuration }
    }

    background: Rectangle {
        objectName: "TavrelDialogFrame"
        implicitWidth: 320
        implicitHeight: 120
        radius: Theme.overlayCornerRadius
        color: Theme.dialogBackground
        border.width: 1
        border.color: Theme.surfaceStrokeColorDefault

        // The shadow: two widening rings of faint colour under the frame.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.margins: -4
            radius: Theme.overlayCornerRadius + 4
            color: "transparent"
            border.width: 4
            border.color: Qt.rgba(0, 0, 0, Theme.dark ? 0.18 : 0.05)
        }
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.margins: -2
            radius: Theme.overlayCornerRadius + 2
            color: "transparent"
            border.width: 2
            border.color: Qt.rgba(0, 0, 0, Theme.dark ? 0.25 : 0.08)
        }
    }

    header: T.Label {
        text: control.title
        visible: control.title.length > 0
        // The title wraps within the width the content and the buttons give; counting it in the dialog's
        // implicit width would tie that width to itself.
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: Theme.textFillColorPrimary
        font.pixelSize: Theme.subtitleFontSize
        font.weight: Font.DemiBold
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        bottomPadding: 0
    }

    footer: DialogButtonBox {
        visible: count > 0
    }

    T.Overlay.modal: Rectangle {
        color: Theme.smokeFillColorDefault
        Behavior on opacity { NumberAnimation { duration: Theme.fastDuration } }
    }

    T.Overlay.modeless: Rectangle {
        color: "transparent"
    }
}
