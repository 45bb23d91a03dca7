pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The saved server profiles: connecting on start, restoring the last session, where the profiles file lies,
// and the list itself with adding, editing and removing. Every change is a setting or a command of the settings
// view model; the controls write only when the user moves them, so opening the page writes nothing.
ModernBasePage {
    id: page

    readonly property SettingsPageViewModel viewModel: SettingsPageViewModel
    readonly property SettingsService settings: SettingsPageViewModel.settingsManager
    // The same service untyped, for its profile list: the linter cannot type a list of objects.
    readonly property var profileSource: SettingsPageViewModel.settingsManager

    objectName: "ProfilesPage"

    ProfilesLocation {
        id: location
    }

    Flickable {
        id: scrollViewer

        objectName: "ScrollViewer"
        anchors.fill: parent
        leftMargin: 10
        rightMargin: 10
        contentWidth: Math.max(0, scrollViewer.width - 20)
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column

            width: Math.min(1000, scrollViewer.contentWidth)
            x: (scrollViewer.contentWidth - column.width) / 2

            ModernGroup {
                width: column.width

                ModernInput {
                    objectName: "AutoLoginRow"
                    title: Strings.get("/Settings/Profiles/AutoLogin/Title")
                    glyph: 0xE8D7

                    LeftContentToggleSwitch {
                        objectName: "AutoLoginSwitch"
                        checked: page.settings.autoLogin
                        onToggled: page.settings.autoLogin = checked
                    }
                }

                ModernInput {
                    objectName: "SessionRow"
                    title: Strings.get("/Settings/Profiles/Session/Title")
                    glyph: 0xF738

                    ComboBox {
                        objectName: "SessionMode"
                        implicitWidth: Math.max(170, implicitContentWidth + leftPadding + rightPadding)
                        // In the order of the modes' values: the index is the stored mode.
                        model: [Strings.get("/Settings/Profiles/SessionMode/Never"),
                            Strings.get("/Settings/Profiles/SessionMode/Ask"),
                            Strings.get("/Settings/Profiles/SessionMode/Always")]
                        currentIndex: page.settings.sessionMode
                        onActivated: index => page.settings.sessionMode = index
                    }
                }

                ModernExpander {
                    objectName: "LocationRow"
                    title: "Profiles save location"
                    description: page.settings.profilesPathLocation
                    glyph: 0xE8DE
                    input: Button {
                        objectName: "ChangeLocationButton"
                        text: "Change"
                        onClicked: location.changeClick()
                    }

                    ModernInput {
                        objectName: "ResetLocationRow"
                        title: "Reset location"

                        Button {
                            objectName: "ResetLocationButton"
                            text: "Reset"
                            onClicked: page.viewModel.resetProfilesLocationCommand()
                        }
                    }
                    ModernInput {
                        objectName: "OpenFolderRow"
                        title: "Open folder"

                        Button {
                            objectName: "OpenFolderButton"
                            text: "Open"
                            onClicked: location.openFolderClick()
                        }
                    }
                }
            }

            ModernGroup {
                width: column.width
                title: Strings.get("/Settings/Profiles/ProfileGroup/Title")

                Column {
                    spacing: 3

                    Button {
                        id: addButton

                        objectName: "AddProfileButton"
                        width: parent.width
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
                        onClicked: page.viewModel.addProfileCommand()
                    }

                    Repeater {
                        objectName: "ProfileList"
                        model: page.profileSource.profiles

                        delegate: Rectangle {
                            id: row

                            required property ServerProfile modelData
                            required property int index

                            objectName: "ProfileRow" + row.index
                            width: parent ? parent.width : 0
                            implicitHeight: rowLayout.implicitHeight
                            color: Theme.expanderHeaderBackground
                            border.color: Theme.expanderHeaderBorderBrush
                            border.width: Theme.expanderHeaderBorderThickness
                            radius: Theme.controlCornerRadius

                            RowLayout {
                                id: rowLayout

                                anchors.fill: parent
                                anchors.leftMargin: Theme.expanderHeaderPadding
                                spacing: 0

                                FontIcon {
                                    Layout.rightMargin: 16
                                    Layout.alignment: Qt.AlignVCenter
                                    glyph: 0xE77B
                                    size: 20
                                }

                                Column {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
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

                                Item {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    Layout.maximumWidth: 400
                                    Layout.fillHeight: true

                                    ProfileMenuButton {
                                        anchors.right: parent.right
                                        anchors.rightMargin: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                        profile: row.modelData
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
