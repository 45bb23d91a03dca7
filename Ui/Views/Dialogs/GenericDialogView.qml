pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A question or message of a view model. Its content may quote the server, so it is plain text.
ContentDialogView {
    id: root

    readonly property GenericDialog generic: root.dialog as GenericDialog

    ScrollView {
        id: scroller

        width: root.availableWidth
        implicitHeight: Math.min(content.implicitHeight, Math.max(96, (root.parent ? root.parent.height : 600) - 240))
        contentWidth: scroller.availableWidth

        Label {
            id: content

            objectName: "GenericDialogContent"
            width: scroller.availableWidth
            text: root.generic ? root.generic.contentText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textPrimary
        }
    }
}
