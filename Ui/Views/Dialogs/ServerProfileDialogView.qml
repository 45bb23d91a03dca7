pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// A server profile: its name, the server's address and the optional API key, with the complaint of the last
// check below them. The key stays masked until the user asks to see it.
ContentDialogView {
    id: root

    readonly property ServerProfileDialog profileDialog: root.dialog as ServerProfileDialog

    // Enter in a field answers like the primary button, and only while that is enabled.
    function acceptIfValid() {
        if (root.dialog.primaryButtonText.length > 0 && root.dialog.primaryButtonEnabled)
            root.finish(1);
    }

    onOpened: nameField.forceActiveFocus()

    ColumnLayout {
        width: root.availableWidth
        spacing: 10

        TextField {
            id: nameField

            objectName: "ProfileName"
            Layout.fillWidth: true
            placeholderText: Strings.get("/Dialogs/ServerProfile/ProfileName/PlaceholderText")
            text: root.profileDialog ? root.profileDialog.name : ""
            onTextEdited: if (root.profileDialog) root.profileDialog.name = nameField.text
            onAccepted: root.acceptIfValid()
        }

        TextField {
            id: addressField

            objectName: "ProfileServerAddress"
            Layout.fillWidth: true
            placeholderText: Strings.get("/Dialogs/ServerProfile/ProfileAddress/PlaceholderText")
            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
            text: root.profileDialog ? root.profileDialog.address : ""
            onTextEdited: if (root.profileDialog) root.profileDialog.address = addressField.text
            onAccepted: root.acceptIfValid()
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            TextField {
                id: keyField

                objectName: "ProfileServerApiKey"
                Layout.fillWidth: true
                placeholderText: Strings.get("/Dialogs/ServerProfile/ProfileApiKey/PlaceholderText")
                echoMode: revealButton.checked ? TextInput.Normal : TextInput.Password
                passwordCharacter: "*"
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                text: root.profileDialog ? root.profileDialog.apiKey : ""
                onTextEdited: if (root.profileDialog) root.profileDialog.apiKey = keyField.text
                onAccepted: root.acceptIfValid()
            }

            Button {
                id: revealButton

                objectName: "RevealApiKey"
                checkable: true
                focusPolicy: Qt.TabFocus
                implicitWidth: revealButton.implicitHeight
                contentItem: FontIcon {
                    // An eye, crossed out while the key is shown.
                    glyph: revealButton.checked ? 0xED1A : 0xE7B3
                    size: 16
                }
            }
        }

        Label {
            id: errorLabel

            objectName: "ProfileError"
            Layout.fillWidth: true
            visible: errorLabel.text.length > 0
            text: root.profileDialog ? root.profileDialog.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.errorText
        }
    }
}
