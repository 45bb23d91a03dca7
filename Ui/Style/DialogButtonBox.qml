// Not bound: the box creates its delegate (one button per standard button) from C++, outside this file's context, and a bound component cannot be made there.
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// The buttons of a dialog on the footer band, right-aligned, at least 120 wide.
T.DialogButtonBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    spacing: 8
    padding: 24
    alignment: Qt.AlignRight

    delegate: Button {
        width: Math.max(120, implicitWidth)
    }

    // A row, not a list view: its width follows the buttons and never the box's, so the dialog's width
    // does not depend on itself.
    contentItem: Row {
        spacing: control.spacing
        Repeater {
            model: control.contentModel
        }
    }

    background: Rectangle {
        implicitHeight: 80
        color: Theme.dialogFooterBackground
        radius: Theme.overlayCornerRadius
        x: 1
        y: 1
        width: parent.width - 2
        height: parent.height - 2

        // Square top corners: the band joins the content above.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: Theme.overlayCornerRadius
            color: Theme.dialogFooterBackground
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 1
            color: Theme.cardStrokeColorDefault
        }
    }
}
