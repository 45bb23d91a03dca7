pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Dialogs
import Tavrel.Ui

// The file dialog that FileDialogService shows; it reports once whether a file was chosen.
FileDialog {
    id: root
    objectName: "fileDialog"

    signal finished(bool accepted)

    onAccepted: root.finished(true)
    onRejected: root.finished(false)
}
