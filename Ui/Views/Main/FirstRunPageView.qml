pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The greeting on the left under the splash, the saved profiles on the right: add one, continue with one, or
// edit or delete one from its menu. Every action is a command of the settings page's view model.
Item {
    id: root

    required property FirstRunPage page

    readonly property SettingsService settings: SettingsPageViewModel.settingsManager
    readonly property bool profilesAvailable: root.settings ? root.settings.profilesAvailable : false
    // Two columns of equal width around a gap of 32.
    readonly property real columnWidth: Math.max(0, (root.width - 32) / 2)

    Item {
        id: splashCell

        width: root.columnWidth + 32
        height: root.height

        Image {
            objectName: "Splash"
            anchors.right: parent.right
            anchors.rightMargin: -226
            anchors.verticalCenter: parent.verticalCenter
            anchors.verticalCenterOffset: -69
            width: 620
            height: 300
            sourceSize.width: 620
            sourceSize.height: 300
            source: "qrc:/Tavrel/Ui/Assets/SplashScreen.svg"
        }
    }

    Column {
        objectName: "Greeting"
        x: root.columnWidth - width
        y: (root.height - 16) / 2 + 16

        Label {
            objectName: "WelcomeText"
            anchors.right: parent.right
            font.pixelSize: 28
            textFormat: Text.PlainText
            text: Strings.get("/Pages/FirstRunPage/Welcome/Text")
        }

        Label {
            objectName: "ContinueText"
            anchors.right: parent.right
            font.pixelSize: 16
            textFormat: Text.PlainText
            visible: root.profilesAvailable
            text: Strings.get("/Pages/FirstRunPage/Continue/Text")
        }

        Label {
            objectName: "CreateText"
            anchors.right: parent.right
            font.pixelSize: 16
            textFormat: Text.PlainText
            visible: !root.profilesAvailable
            text: Strings.get("/Pages/FirstRunPage/Create/Text")
        }
    }

    Flickable {
        id: scrollViewer

        objectName: "ScrollViewer"
        x: root.columnWidth + 32
        y: 32
        width: root.width - scrollViewer.x
        height: root.height - 32
        leftMargin: 0
        topMargin: 16
        rightMargin: 16
        bottomMargin: 16
        clip: true
        contentWidth: profileColumn.width
        // Centred while it fits, scrolled when it does not.
        contentHeight: Math.max(profileColumn.height, scrollViewer.height - 32)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: profileColumn

            width: Math.min(500, Math.max(0, scrollViewer.width - 16))
            y: Math.max(0, (scrollViewer.height - 32 - profileColumn.height) / 2)
            spacing: 3

            Button {
                id: addButton

                objectName: "AddProfileButton"
                width: profileColumn.width
                topPadding: 16
                bottomPadding: 16
                leftPadding: Theme.expanderHeaderPadding
                rightPadding: Theme.expanderHeaderPadding
                ToolTip.visible: addButton.hovered
                ToolTip.text: Strings.get("/Settings/Profiles/AddProfile/ToolTipService/ToolTip")
                contentItem: Item {
                    implicitHeight: 20
                    FontIcon {
                        anchors.centerIn: parent
                        glyph: 0xE710
                        size: 20
                    }
                }
                background: Rectangle {
                    color: Theme.expanderHeaderBackground
                    border.color: Theme.expanderHeaderBorderBrush
                    border.width: Theme.expanderHeaderBorderThickness
                    radius: Theme.controlCornerRadius
                    opacity: addButton.down ? 0.8 : 1
                }
                onClicked: SettingsPageViewModel.addProfileCommand()
            }

            Repeater {
                id: profileList

                objectName: "ProfileList"
                model: root.page ? root.page.profiles : []

                // The row's button continues with the profile; the menu button lies over its right end, so a click
                // on it opens the menu and never reaches the row.
                delegate: Item {
                    id: row

                    required property ServerProfile modelData
                    required property int index

                    objectName: "ProfileRow" + row.index
                    width: profileColumn.width
                    implicitHeight: rowButton.implicitHeight
                    height: rowButton.implicitHeight

                    Button {
                        id: rowButton

                        anchors.fill: parent
                        leftPadding: Theme.expanderHeaderPadding
                        rightPadding: 0
                        topPadding: 0
                        bottomPadding: 0
                        onClicked: SettingsPageViewModel.continueProfileCommand(row.modelData)

                        background: Rectangle {
                            color: Theme.expanderHeaderBackground
                            border.color: Theme.expanderHeaderBorderBrush
                            border.width: Theme.expanderHeaderBorderThickness
                            radius: Theme.controlCornerRadius
                            opacity: rowButton.down ? 0.8 : 1
                        }

                        contentItem: RowLayout {
                            spacing: 0

                            FontIcon {
                                Layout.rightMargin: 16
                                Layout.alignment: Qt.AlignVCenter
                                glyph: 0xE77B
                                size: 20
                            }

                            Column {
                                Layout.fillWidth: true
                                Layout.topMargin: 16
                                Layout.bottomMargin: 16
                                Layout.alignment: Qt.AlignVCenter

                                Label {
                                    objectName: "RowName"
                                    width: parent.width
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    text: row.modelData ? row.modelData.name : ""
                                }
                                Label {
                                    objectName: "RowAddress"
                                    width: parent.width
                                    elide: Text.ElideRight
                                    font.pixelSize: 12
                                    color: Theme.textFillColorSecondary
                                    textFormat: Text.PlainText
                                    text: row.modelData ? row.modelData.serverAddressDisplay : ""
                                }
                            }

                            // Room for the menu button and the chevron laid over this end.
                            Item {
                                Layout.preferredWidth: rowTools.width + 16 + 16
                                Layout.preferredHeight: rowTools.height
                            }
                        }
                    }

                    Row {
                        id: rowTools

                        anchors.right: row.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: row.verticalCenter
                        spacing: 16

                        Button {
                            id: menuButton

                            objectName: "ProfileMenuButton"
                            anchors.verticalCenter: rowTools.verticalCenter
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
                                color: menuButton.hovered ? Theme.expanderHeaderBorderBrush : "#00ffffff"
                                border.color: "#00ffffff"
                                radius: Theme.controlCornerRadius
                            }
                            onClicked: profileMenu.open()

                            Menu {
                                id: profileMenu

                                objectName: "ProfileMenu"
                                y: menuButton.height

                                MenuItem {
                                    id: editItem

                                    objectName: "EditProfileItem"
                                    text: Strings.get("/Settings/Profiles/Edit/Text")
                                    onTriggered: SettingsPageViewModel.editProfileCommand(row.modelData)
                                    contentItem: Row {
                                        spacing: 12
                                        FontIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            glyph: 0xE104
                                            size: 16
                                        }
                                        Label {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: editItem.text
                                        }
                                    }
                                }

                                MenuItem {
                                    id: deleteItem

                                    objectName: "DeleteProfileItem"
                                    text: Strings.get("/Settings/Profiles/Delete/Text")
                                    onTriggered: SettingsPageViewModel.removeProfileCommand(row.modelData)
                                    contentItem: Row {
                                        spacing: 12
                                        FontIcon {
                                            anchors.verticalCenter: parent.verticalCenter
                                            glyph: 0xE107
                                            size: 16
                                        }
                                        Label {
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: deleteItem.text
                                        }
                                    }
                                }
                            }
                        }

                        FontIcon {
                            anchors.verticalCenter: rowTools.verticalCenter
                            glyph: 0xE76C
                            size: 14
                        }
                    }
                }
            }
        }
    }
}
