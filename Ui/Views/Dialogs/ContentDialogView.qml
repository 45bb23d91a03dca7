pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The frame of every content dialog, in the shape of a Fluent content dialog: the title, the content a dialog
// puts in, and a row of up to three buttons of one width at the right, the primary one accented and the
// default (Enter). Escape, the close button and any other way out answer None. A dialog's own view is a
// ContentDialogView with its content inside, sized to `availableWidth`.
Dialog {
    id: root

    required property ContentDialog dialog

    // The button that closed the dialog: 1 primary, 2 secondary, 0 none.
    property int answer: 0

    readonly property bool primaryShown: root.dialog.primaryButtonText.length > 0
    readonly property bool secondaryShown: root.dialog.secondaryButtonText.length > 0
    readonly property bool closeShown: root.dialog.closeButtonText.length > 0
    readonly property int shownButtons: (root.primaryShown ? 1 : 0) + (root.secondaryShown ? 1 : 0)
                                        + (root.closeShown ? 1 : 0)

    function finish(result: int) {
        root.answer = result;
        root.close();
    }

    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    // Fluent dialogs are 320 to 548 wide; a small window keeps a margin around them.
    width: Math.max(Math.min(548, (root.parent ? root.parent.width : 548) - 48), 320)
    padding: 24
    topPadding: 12

    onClosed: root.dialog.done(root.answer)

    // The title is plain text: dialogs name archives and servers by what the server calls them.
    header: Label {
        objectName: "DialogTitle"
        visible: root.dialog.title.length > 0
        text: root.dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textPrimary
        font.pixelSize: 20
        font.weight: Font.DemiBold
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        bottomPadding: 0
        background: null
    }

    footer: Item {
        id: buttonBar

        readonly property int slots: Math.max(2, root.shownButtons)
        // With one button it takes the right half, as with two; three share the row.
        readonly property real buttonWidth: (buttonBar.width - 48 - buttons.spacing * (buttonBar.slots - 1))
                                            / buttonBar.slots

        visible: root.shownButtons > 0
        implicitHeight: buttons.implicitHeight + 48

        Rectangle {
            id: barBackground

            anchors.fill: parent
            color: Theme.solidBackgroundFillColorBase
            radius: Theme.overlayCornerRadius

            // Square top corners: only the dialog's bottom corners are rounded.
            Rectangle {
                width: barBackground.width
                height: Theme.overlayCornerRadius
                color: Theme.solidBackgroundFillColorBase
            }
        }

        Row {
            id: buttons

            anchors.right: buttonBar.right
            anchors.rightMargin: 24
            anchors.verticalCenter: buttonBar.verticalCenter
            spacing: 8

            Button {
                objectName: "PrimaryButton"
                visible: root.primaryShown
                width: buttonBar.buttonWidth
                text: root.dialog.primaryButtonText
                enabled: root.dialog.primaryButtonEnabled
                highlighted: true
                onClicked: root.finish(1)
            }
            Button {
                objectName: "SecondaryButton"
                visible: root.secondaryShown
                width: buttonBar.buttonWidth
                text: root.dialog.secondaryButtonText
                onClicked: root.finish(2)
            }
            Button {
                objectName: "CloseButton"
                visible: root.closeShown
                width: buttonBar.buttonWidth
                text: root.dialog.closeButtonText
                onClicked: root.finish(0)
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: root.opened && root.primaryShown && root.dialog.primaryButtonEnabled
        onActivated: root.finish(1)
    }
}
