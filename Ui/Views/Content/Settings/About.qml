pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The program's name, logo and version, the LANraragi versions it supports, its licence and privacy statement,
// and the links to its source and its donation page.
ModernBasePage {
    id: page

    readonly property SettingsPageViewModel viewModel: SettingsPageViewModel
    readonly property string repositoryAddress: "https://github.com/tavrel/tavrel"
    readonly property string sponsorAddress: "https://github.com/sponsors/tavrel"

    objectName: "AboutPage"

    AboutTexts {
        id: texts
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

                ModernExpander {
                    objectName: "ProgramRow"
                    title: "Tavrel"
                    expanded: true
                    icon: Image {
                        sourceSize.width: 20
                        sourceSize.height: 20
                        source: "qrc:/Tavrel/Ui/Assets/Tavrel.svg"
                    }

                    GridLayout {
                        columns: 2
                        columnSpacing: 0
                        rowSpacing: 6

                        Label {
                            Layout.preferredWidth: 1
                            Layout.maximumWidth: 100
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: Strings.get("/Settings/About/Version/Text")
                        }
                        Label {
                            objectName: "VersionText"
                            Layout.preferredWidth: 1
                            Layout.fillWidth: true
                            color: Theme.textFillColorSecondary
                            textFormat: Text.PlainText
                            text: page.viewModel.version
                        }
                        Label {
                            Layout.preferredWidth: 1
                            Layout.maximumWidth: 100
                            Layout.fillWidth: true
                            textFormat: Text.PlainText
                            text: Strings.get("/Settings/About/Supported/Text")
                        }
                        Label {
                            objectName: "SupportedText"
                            Layout.preferredWidth: 1
                            Layout.fillWidth: true
                            color: Theme.textFillColorSecondary
                            textFormat: Text.PlainText
                            text: page.viewModel.minVersion + " - " + page.viewModel.maxVersion
                        }
                    }

                    RowLayout {
                        spacing: 0

                        Label {
                            leftPadding: 0
                            topPadding: 5
                            rightPadding: 11
                            bottomPadding: 6
                            font.weight: Font.DemiBold
                            textFormat: Text.PlainText
                            text: Strings.get("/Settings/About/Links/Text")
                        }
                        TextBlockButton {
                            objectName: "LicenseButton"
                            text: Strings.get("/Settings/About/License/Content")
                            onClicked: texts.licenseClick()
                        }
                        TextBlockButton {
                            objectName: "PrivacyButton"
                            text: Strings.get("/Settings/About/Privacy/Content")
                            onClicked: texts.privacyClick()
                        }
                        Item {
                            Layout.fillWidth: true
                        }
                    }
                }

                ModernInput {
                    objectName: "GithubRow"
                    title: "Github"
                    description: Strings.get("/Settings/About/Github/Description")
                    isButton: true
                    rightGlyph: 0xE8A7
                    icon: Image {
                        sourceSize.width: 20
                        sourceSize.height: 20
                        source: Theme.githubLogo
                    }
                    onClicked: page.viewModel.openLinkCommand(page.repositoryAddress)
                }

                ModernInput {
                    objectName: "SponsorRow"
                    title: "Github Sponsors"
                    description: Strings.get("/Settings/About/GhSponsor/Description")
                    isButton: true
                    rightGlyph: 0xE8A7
                    icon: FontIcon {
                        glyph: 0xEB51
                        size: 20
                        color: "#ffc72335"
                    }
                    onClicked: page.viewModel.openLinkCommand(page.sponsorAddress)
                }
            }
        }
    }
}
