pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// Whether a newer build exists, its release notes, its download and installation, and the automatic update at
// start. Everything shown is the settings view model's update state; the settings tab runs the check when it
// loads, the button here runs it again.
ModernBasePage {
    id: page

    readonly property SettingsPageViewModel viewModel: SettingsPageViewModel
    readonly property SettingsService settings: SettingsPageViewModel.settingsManager
    readonly property bool canAutoUpdate: page.viewModel.updates !== null && page.viewModel.updates.canAutoUpdate
    // A map of "name" and "content"; empty until an update is found.
    readonly property var changelog: page.viewModel.changelog

    objectName: "UpdatesPage"

    Flickable {
        id: scroller

        objectName: "ScrollViewer"
        anchors.fill: parent
        leftMargin: 10
        rightMargin: 10
        contentWidth: width - 20
        contentHeight: stack.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: stack

            width: Math.min(scroller.width - 20, 1000)
            x: (scroller.width - 20 - width) / 2

            ModernGroup {
                width: stack.width

                ModernInput {
                    objectName: "AutoUpdateRow"
                    title: Strings.get("/Settings/Updates/AutoUpdates/Title")
                    glyph: 0xE9F3
                    enabled: page.canAutoUpdate
                    SettingSwitch {
                        objectName: "AutoUpdate"
                        enabled: page.canAutoUpdate
                        value: page.settings.autoUpdate
                        onEdited: checked => page.settings.autoUpdate = checked
                    }
                }

                ModernInput {
                    objectName: "NotFoundRow"
                    title: Strings.get("/Settings/Updates/NotFound/Title")
                    glyph: 0xE895
                    visible: !page.viewModel.showChangelog
                    Button {
                        objectName: "CheckButton"
                        text: Strings.get("/Settings/Updates/Check/Content")
                        onClicked: page.viewModel.checkForUpdatesCommand()
                    }
                }

                ModernExpander {
                    objectName: "ChangelogExpander"
                    title: page.changelog.name ?? ""
                    glyph: 0xE896
                    expanded: true
                    visible: page.viewModel.showChangelog

                    MarkdownViewer {
                        objectName: "ChangelogViewer"
                        markdown: page.changelog.content ?? ""
                    }
                }

                Column {
                    objectName: "InstallPanel"
                    visible: page.viewModel.showChangelog

                    Item {
                        width: parent.width
                        height: progress.implicitHeight + 2 * 8 + 2 * 2

                        ProgressBar {
                            id: progress

                            objectName: "UpdateProgress"
                            x: 8
                            y: 8 + 2
                            width: parent.width - 16
                            from: 0
                            to: 1
                            value: page.viewModel.updateProgress
                        }
                    }

                    Item {
                        width: parent.width
                        height: install.implicitHeight + 2 + 8

                        AccentButton {
                            id: install

                            objectName: "InstallButton"
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            y: 2
                            text: Strings.get("/Settings/Updates/Download/Content")
                            enabled: !page.viewModel.installUpdateRunning
                            onClicked: page.viewModel.installUpdateCommand()
                        }
                    }
                }

                InfoBar {
                    objectName: "UpdateInfoBar"
                    title: page.viewModel.updateMessage
                    message: page.viewModel.updateError
                    severity: 3
                    closable: false
                    isOpen: page.viewModel.updateMessage !== ""
                }
            }
        }
    }
}
