pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The settings start page: the profile selector, then the rows that open the other settings pages in this
// tab's page stack.
SettingsMainPage {
    id: root

    objectName: "SettingsMain"

    // A row that opens a page of the stack (none yet where `tag` is left empty).
    component LinkRow: ModernInput {
        id: linkRow

        required property ModernBasePage page

        isButton: true
        rightGlyph: 0xE76C
        onClicked: linkRow.page.pageButtonClick(linkRow)
    }

    // The selector shows the current profile again, also after the user's own pick broke the binding.
    function showCurrentProfile(): void {
        profileSelection.currentIndex = Qt.binding(() => root.currentProfileIndex);
    }

    onSwitchRefused: root.showCurrentProfile()

    ScrollView {
        id: scrollViewer

        objectName: "ScrollViewer"
        anchors.fill: parent
        leftPadding: 10
        rightPadding: 10
        contentWidth: availableWidth

        Column {
            objectName: "Rows"
            width: Math.min(scrollViewer.availableWidth, 1000)
            x: (scrollViewer.availableWidth - width) / 2

            ModernGroup {
                width: parent.width

                ModernInput {
                    objectName: "ProfileRow"
                    title: Strings.get("/Settings/General/ExpanderProfile/Title")
                    glyph: 0xE748

                    ComboBox {
                        id: profileSelection

                        objectName: "ProfileSelection"
                        implicitWidth: Math.max(170, implicitContentWidth + leftPadding + rightPadding)
                        model: root.profiles
                        textRole: "name"
                        currentIndex: root.currentProfileIndex
                        enabled: SettingsPageViewModel.settingsManager.profilesAvailable
                        onActivated: (index) => root.profileActivated(index)
                    }
                }

                LinkRow {
                    objectName: "GeneralRow"
                    page: root
                    title: Strings.get("/Settings/GeneralPage/Title")
                    description: Strings.get("/Settings/GeneralPage/Description")
                    glyph: 0xF8A6
                    tag: ModernPageTabItem {
                        title: Strings.get("/Settings/GeneralPage/Title")
                        page: Qt.resolvedUrl("General.qml")
                    }
                }

                LinkRow {
                    objectName: "ProfilesRow"
                    page: root
                    title: Strings.get("/Settings/ProfilesPage/Title")
                    description: Strings.get("/Settings/ProfilesPage/Description")
                    glyph: 0xE716
                    tag: ModernPageTabItem {
                        title: Strings.get("/Settings/ProfilesPage/Title")
                        page: Qt.resolvedUrl("Profiles.qml")
                    }
                }

                LinkRow {
                    objectName: "ReaderRow"
                    page: root
                    title: Strings.get("/Settings/ReaderPage/Title")
                    description: Strings.get("/Settings/ReaderPage/Description")
                    glyph: 0xE736
                    tag: ModernPageTabItem {
                        title: Strings.get("/Settings/ReaderPage/Title")
                        page: Qt.resolvedUrl("Reader.qml")
                    }
                }

                LinkRow {
                    objectName: "ServerRow"
                    page: root
                    title: Strings.get("/Settings/ServerPage/Title")
                    description: Strings.get("/Settings/ServerPage/Description")
                    glyph: 0xE83B
                    tag: ModernPageTabItem {
                        title: Strings.get("/Settings/ServerPage/Title")
                        page: Qt.resolvedUrl("Server.qml")
                    }
                }

                LinkRow {
                    objectName: "UpdatesRow"
                    page: root
                    title: Strings.get("/Settings/UpdatesPage/Title")
                    description: Strings.get("/Settings/UpdatesPage/Description")
                    glyph: 0xE895
                    tag: ModernPageTabItem {
                        title: Strings.get("/Settings/UpdatesPage/Title")
                        page: Qt.resolvedUrl("Updates.qml")
                    }
                }

                LinkRow {
                    objectName: "AboutRow"
                    page: root
                    title: Strings.get("/Settings/AboutPage/Title")
                    description: Strings.get("/Settings/AboutPage/Description")
                    glyph: 0xE946
                    tag: ModernPageTabItem {
                        title: Strings.get("/Settings/AboutPage/Title")
                        page: Qt.resolvedUrl("About.qml")
                    }
                }
            }
        }
    }
}
