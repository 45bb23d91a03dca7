pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The three upright dots at a profile row's end: a menu below them edits or deletes that row's profile, whatever
// profile is current, through the settings view model.
Button {
    id: root

    required property ServerProfile profile

    objectName: "ProfileMenuButton"
    leftPadding: 6
    rightPadding: 6
    topPadding: 8
    bottomPadding: 8
    contentItem: FontIcon {
        glyph: 0xE712
        size: 16
        // Three dots standing upright.
        rotation: 90
    }
    background: Rectangle {
        color: root.hovered ? Theme.expanderHeaderBorderBrush : "#00ffffff"
        border.color: "#00ffffff"
        radius: Theme.controlCornerRadius
    }
    onClicked: profileMenu.open()

    component Entry: MenuItem {
        id: entry

        required property int glyph

        contentItem: Row {
            spacing: 12
            FontIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: entry.glyph
                size: 16
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: entry.text
            }
        }
    }

    Menu {
        id: profileMenu

        objectName: "ProfileMenu"
        y: root.height

        Entry {
            objectName: "EditProfileItem"
            glyph: 0xE104
            text: Strings.get("/Settings/Profiles/Edit/Text")
            onTriggered: SettingsPageViewModel.editProfileCommand(root.profile)
        }
        Entry {
            objectName: "DeleteProfileItem"
            glyph: 0xE107
            text: Strings.get("/Settings/Profiles/Delete/Text")
            onTriggered: SettingsPageViewModel.removeProfileCommand(root.profile)
        }
    }
}
