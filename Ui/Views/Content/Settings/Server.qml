pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The connected server: who it is and its flags, its own web pages, and its maintenance (thumbnails, the
// background worker, the search cache, the content folder, the database). Everything shown and run is the
// view model's; the settings tab keeps the server's report and the worker's state fresh. Maintenance needs the
// profile's API key: without one its rows are disabled and the page says why.
ServerPage {
    id: page

    readonly property SettingsPageViewModel viewModel: SettingsPageViewModel
    readonly property bool hasApiKey: page.viewModel.settingsManager.profile?.hasApiKey ?? false
    // The server's report; none for the stand-in of a refused key, which has nothing to show.
    readonly property var info: page.viewModel.serverInfo?._unauthorized ? null : page.viewModel.serverInfo
    // The page that shows the server's own web pages.
    readonly property url webContentPage: Qt.resolvedUrl("../WebContent.qml")

    objectName: "ServerSettingsPage"

    // Whether the view model's command of that name is on its way: its button waits for it.
    function running(command: string): bool {
        const commands = page.viewModel.runningCommands;
        for (let i = 0; i < commands.length; ++i) {
            if (commands[i] === command)
                return true;
        }
        return false;
    }

    // "{0} - {1}" of two members of the server's report; nothing while there is no report.
    function joined(first: string, second: string): string {
        return page.info ? (page.info[first] ?? "") + " - " + (page.info[second] ?? "") : "";
    }

    // A row that opens one of the server's web pages, its path as the page's parameter.
    component WebRow: ModernInput {
        id: webRow

        required property ServerPage owner
        required property url target
        required property string path

        isButton: true
        rightGlyph: 0xE76C
        tag: ModernPageTabItem {
            title: webRow.title
            page: webRow.target
            parameter: webRow.path
        }
        onClicked: webRow.owner.pageButtonClick(webRow)
    }

    // A button that asks first: its flyout tells what will happen, and only its yes runs the action (the flyout
    // closes with it). Escape or a click elsewhere closes the flyout without running anything.
    component ConfirmButton: Button {
        id: confirmButton

        required property string notice
        required property string yesText
        required property string yesName
        property alias flyoutOpen: flyout.visible

        signal confirmed()

        onClicked: flyout.open()

        Popup {
            id: flyout

            objectName: confirmButton.objectName + "Flyout"
            // Under the button, its right edges flush, and kept inside the window.
            x: confirmButton.width - width
            y: confirmButton.height + 4
            margins: 4
            padding: 16
            // Escape closes it: it takes the keys while open.
            focus: true

            ColumnLayout {
                spacing: 0

                Text {
                    Layout.maximumWidth: 320
                    Layout.bottomMargin: 12
                    text: confirmButton.notice
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodyFontSize
                    font.weight: 700
                    color: Theme.textFillColorPrimary
                }

                Button {
                    objectName: confirmButton.yesName
                    Layout.alignment: Qt.AlignHCenter
                    text: confirmButton.yesText
                    onClicked: {
                        flyout.close();
                        confirmButton.confirmed();
                    }
                }
            }
        }
    }

    // One of the server's flags: shown, never changed, never focused.
    component FlagBox: Item {
        id: flagBox

        required property string text
        required property bool value

        implicitHeight: flag.implicitHeight

        CheckBox {
            id: flag

            objectName: flagBox.objectName + "Box"
            anchors.horizontalCenter: parent.horizontalCenter
            text: flagBox.text
            checked: flagBox.value
            checkable: false
            down: false
            hoverEnabled: false
            focusPolicy: Qt.NoFocus
        }
    }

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

                ModernExpander {
                    objectName: "ServerInfo"
                    title: page.joined("name", "motd")
                    description: page.joined("version", "version_name")
                    toolTip: page.info?.version_desc ?? ""
                    icon: Image {
                        objectName: "ServerLogo"
                        sourceSize.width: 20
                        sourceSize.height: 20
                        smooth: true
                        source: Theme.serverLogo
                    }

                    Column {
                        spacing: 0

                        Text {
                            objectName: "ApiRequired"
                            width: parent.width
                            bottomPadding: 10
                            visible: !page.hasApiKey
                            text: Strings.get("/Settings/Server/ApiRequired/Text")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.bodyFontSize
                            color: Theme.textFillColorPrimary
                        }

                        Row {
                            id: flags

                            width: parent.width

                            FlagBox {
                                objectName: "ResizedImages"
                                width: flags.width / 4
                                text: Strings.get("/Settings/Server/ResizedImages/Content")
                                value: page.info?.server_resizes_images ?? false
                            }
                            FlagBox {
                                objectName: "UsePassword"
                                width: flags.width / 4
                                text: Strings.get("/Settings/Server/UsePassword/Content")
                                value: page.info?.has_password ?? false
                            }
                            FlagBox {
                                objectName: "NoFun"
                                width: flags.width / 4
                                text: Strings.get("/Settings/Server/NoFun/Content")
                                value: page.info?.nofun_mode ?? false
                            }
                            FlagBox {
                                objectName: "Debug"
                                width: flags.width / 4
                                text: Strings.get("/Settings/Server/Debug/Content")
                                value: page.info?.debug_mode ?? false
                            }
                        }
                    }
                }

                WebRow {
                    objectName: "UploadRow"
                    owner: page
                    target: page.webContentPage
                    path: "/upload"
                    title: Strings.get("/Settings/Server/Upload/Title")
                    glyph: 0xE898
                }
                WebRow {
                    objectName: "BatchRow"
                    owner: page
                    target: page.webContentPage
                    path: "/batch"
                    title: Strings.get("/Settings/Server/Batch/Title")
                    glyph: 0xE9F5
                }
                WebRow {
                    objectName: "ConfigRow"
                    owner: page
                    target: page.webContentPage
                    path: "/config"
                    title: Strings.get("/Settings/Server/Settings/Title")
                    glyph: 0xE713
                }
                WebRow {
                    objectName: "PluginsRow"
                    owner: page
                    target: page.webContentPage
                    path: "/config/plugins"
                    title: Strings.get("/Settings/Server/PluginSettings/Title")
                    glyph: 0xEA86
                }
                WebRow {
                    objectName: "LogsRow"
                    owner: page
                    target: page.webContentPage
                    path: "/logs"
                    title: Strings.get("/Settings/Server/Logs/Title")
                    glyph: 0xEE94
                }

                ModernExpander {
                    objectName: "RegenThumbnails"
                    title: Strings.get("/Settings/Server/RegenThumbnails/Title")
                    glyph: 0xE8B9
                    enabled: page.hasApiKey
                    input: ConfirmButton {
                        objectName: "RegenThumb"
                        text: Strings.get("/Settings/Server/RegenThumb/Content")
                        enabled: page.hasApiKey && !page.running("regenThumbnails")
                        notice: Strings.get("/Settings/Server/RegenThumbNotice/Text")
                        yesText: Strings.get("/Settings/Server/RegenThumbYes/Content")
                        yesName: "RegenThumbYes"
                        onConfirmed: page.viewModel.regenThumbnailsCommand(regenForced.checked)
                    }

                    CheckBox {
                        id: regenForced

                        objectName: "RegenThumbForced"
                        text: Strings.get("/Settings/Server/RegenThumbForced/Content")
                        enabled: page.hasApiKey
                        ToolTip.text: Strings.get("/Settings/Server/RegenThumbForced/ToolTipService/ToolTip")
                        ToolTip.visible: hovered
                        ToolTip.delay: 1000
                    }
                }
            }

            ModernGroup {
                width: stack.width
                title: Strings.get("/Settings/Server/Worker/Title")

                ModernExpander {
                    objectName: "Worker"
                    title: page.viewModel.shinobuStatusText
                    description: page.viewModel.shinobuPid
                    glyph: 0xE74C
                    enabled: page.hasApiKey

                    ModernInput {
                        title: Strings.get("/Settings/Server/WorkerRestart/Title")
                        ConfirmButton {
                            objectName: "WorkerRestartButton"
                            text: Strings.get("/Settings/Server/WorkerRestartButton/Content")
                            enabled: page.hasApiKey && !page.running("restartWorker")
                            notice: Strings.get("/Settings/Server/WorkerRestartNotice/Text")
                            yesText: Strings.get("/Settings/Server/WorkerRestartYes/Content")
                            yesName: "WorkerRestartYes"
                            onConfirmed: page.viewModel.restartWorkerCommand()
                        }
                    }
                    ModernInput {
                        title: Strings.get("/Settings/Server/WorkerStop/Title")
                        ConfirmButton {
                            objectName: "WorkerStopButton"
                            text: Strings.get("/Settings/Server/WorkerStopButton/Content")
                            enabled: page.hasApiKey && !page.running("stopWorker")
                            notice: Strings.get("/Settings/Server/WorkerStopNotice/Text")
                            yesText: Strings.get("/Settings/Server/WorkerStopYes/Content")
                            yesName: "WorkerStopYes"
                            onConfirmed: page.viewModel.stopWorkerCommand()
                        }
                    }
                }
            }

            ModernGroup {
                width: stack.width
                title: Strings.get("/Settings/Server/Database/Title")

                ModernInput {
                    objectName: "ResetCacheRow"
                    title: Strings.get("/Settings/Server/ResetCache/Title")
                    description: Strings.get("/Settings/Server/ResetCache/Description")
                    glyph: 0xE7C5
                    enabled: page.hasApiKey
                    Button {
                        objectName: "ResetCacheButton"
                        text: Strings.get("/Settings/Server/ResetCacheButton/Content")
                        enabled: page.hasApiKey && !page.running("resetSearch")
                        onClicked: page.viewModel.resetSearchCommand()
                    }
                }
                ModernInput {
                    objectName: "RescanContentRow"
                    title: Strings.get("/Settings/Server/RescanContent/Title")
                    description: Strings.get("/Settings/Server/RescanContent/Description")
                    glyph: 0xE8B7
                    enabled: page.hasApiKey
                    Button {
                        objectName: "RescanContentButton"
                        text: Strings.get("/Settings/Server/RescanContentButton/Content")
                        enabled: page.hasApiKey && !page.running("rescanContent")
                        onClicked: page.viewModel.rescanContentCommand()
                    }
                }
                ModernInput {
                    objectName: "BackupDBRow"
                    title: Strings.get("/Settings/Server/BackupDB/Title")
                    description: Strings.get("/Settings/Server/BackupDB/Description")
                    glyph: 0xE74E
                    enabled: page.hasApiKey
                    Button {
                        objectName: "BackupDBButton"
                        text: Strings.get("/Settings/Server/BackupDBButton/Content")
                        enabled: page.hasApiKey && !page.running("downloadDatabase")
                        onClicked: page.viewModel.downloadDatabaseCommand()
                    }
                }
                ModernInput {
                    objectName: "ClearNewRow"
                    title: Strings.get("/Settings/Server/ClearNew/Title")
                    description: Strings.get("/Settings/Server/ClearNew/Description")
                    glyph: 0xE75C
                    enabled: page.hasApiKey
                    ConfirmButton {
                        objectName: "ClearNewButton"
                        text: Strings.get("/Settings/Server/ClearNewButton/Content")
                        enabled: page.hasApiKey && !page.running("clearAllNew")
                        notice: Strings.get("/Settings/Server/ClearNewNotice/Text")
                        yesText: Strings.get("/Settings/Server/ClearNewYes/Content")
                        yesName: "ClearNewYes"
                        onConfirmed: page.viewModel.clearAllNewCommand()
                    }
                }
            }
        }
    }
}
