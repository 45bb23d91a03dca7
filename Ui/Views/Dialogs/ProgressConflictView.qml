pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The reading-progress question: the page kept here and the server's, one choice each; "Continue" takes the
// marked one.
ContentDialogView {
    id: root

    readonly property ProgressConflict conflictDialog: root.dialog as ProgressConflict

    objectName: "ProgressConflictDialog"

    ColumnLayout {
        width: root.availableWidth
        spacing: 4

        RadioButton {
            objectName: "ProgressConflictLocal"
            Layout.fillWidth: true
            text: root.conflictDialog?.localText ?? ""
            checked: (root.conflictDialog?.selected ?? 0) === 0
            onToggled: {
                if (checked && root.conflictDialog)
                    root.conflictDialog.selected = 0;
            }
        }

        RadioButton {
            objectName: "ProgressConflictRemote"
            Layout.fillWidth: true
            text: root.conflictDialog?.remoteText ?? ""
            checked: (root.conflictDialog?.selected ?? 0) === 1
            onToggled: {
                if (checked && root.conflictDialog)
                    root.conflictDialog.selected = 1;
            }
        }
    }
}
