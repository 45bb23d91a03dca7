pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The frame of every content dialog: title, the content a dialog puts in, and up to three buttons, the
// primary one the default (Enter). Closing by Escape or otherwise answers None.
Dialog {
    id: root

    required property ContentDialog dialog

    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape
    title: root.dialog.title
    width: Math.min(parent ? parent.width - 48 : 448, 448)

    property int answer: 0

    function finish(result: int) {
        root.answer = result;
        root.close();
    }

    onClosed: root.dialog.done(root.answer)

    footer: DialogButtonBox {
        alignment: Qt.AlignRight
        Button {
            visible: root.dialog.primaryButtonText.length > 0
            text: root.dialog.primaryButtonText
            enabled: root.dialog.primaryButtonEnabled
            highlighted: true
            onClicked: root.finish(1)
        }
        Button {
            visible: root.dialog.secondaryButtonText.length > 0
            text: root.dialog.secondaryButtonText
            onClicked: root.finish(2)
        }
        Button {
            visible: root.dialog.closeButtonText.length > 0
            text: root.dialog.closeButtonText
            onClicked: root.finish(0)
        }
    }

    Keys.onReturnPressed: if (root.dialog.primaryButtonText.length > 0 && root.dialog.primaryButtonEnabled) root.finish(1)
    Keys.onEnterPressed: if (root.dialog.primaryButtonText.length > 0 && root.dialog.primaryButtonEnabled) root.finish(1)
}
