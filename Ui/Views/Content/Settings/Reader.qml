pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// Every setting of the page reader: how archives are marked as read, scrolling and moving between archives, the
// reader's look, and the bookmarks. Every row shows the stored value and writes only when the user changes it;
// the reader options apply to the next archive opened, the background colour to open readers at once.
ReaderPage {
    id: page

    readonly property SettingsPageViewModel viewModel: SettingsPageViewModel
    readonly property SettingsService settings: SettingsPageViewModel.settingsManager
    readonly property bool notVertical: !page.settings.useVerticalReader
    readonly property bool customClearNew: page.settings.clearNew === 2

    objectName: "ReaderSettingsPage"

    // The category list is fetched again on every arrival.
    onNavigatedTo: page.viewModel.refreshCategoriesCommand()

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
                    title: Strings.get("/Settings/Reader/AutoOpen/Title")
                    glyph: 0xE78B
                    SettingSwitch {
                        objectName: "OpenReader"
                        value: page.settings.openReader
                        onEdited: checked => page.settings.openReader = checked
                    }
                }
                ModernExpander {
                    objectName: "ClearNewExpander"
                    title: Strings.get("/Settings/Reader/ClearNewModeSelector/Title")
                    glyph: 0xF7BB
                    expanded: page.customClearNew
                    input: Row {
                        spacing: 8
                        Button {
                            id: clearNewHelp

                            objectName: "ClearNewHelp"
                            anchors.verticalCenter: parent.verticalCenter
                            text: Strings.get("/Settings/Reader/ClearNewHelp/Content")
                            onClicked: clearNewTip.isOpen = !clearNewTip.isOpen
                        }
                        ComboBox {
                            objectName: "ClearNew"
                            implicitWidth: Math.max(170, implicitContentWidth + leftPadding + rightPadding)
                            model: [Strings.get("/Settings/Reader/ClearNew/Original"), Strings.get("/Settings/Reader/ClearNew/Web"),
                                Strings.get("/Settings/Reader/ClearNew/Custom")]
                            currentIndex: page.settings.clearNew
                            onActivated: index => page.settings.clearNew = index
                        }
                        TeachingTip {
                            id: clearNewTip

                            objectName: "ClearNewTeachingTip"
                            title: Strings.get("/Settings/Reader/ClearNewTeachingTip/Title")
                            subtitle: Strings.get("/Settings/Reader/ClearNewTeachingTipText")
                        }
                    }

                    ModernInput {
                        title: Strings.get("/Settings/Reader/ClearNewMode/OnLastPage/Title")
                        SettingSwitch {
                            objectName: "ClearOnLastPage"
                            enabled: page.customClearNew
                            value: page.settings.clearOnLastPage
                            onEdited: checked => page.settings.clearOnLastPage = checked
                        }
                    }
                    ModernInput {
                        title: Strings.get("/Settings/Reader/ClearNewMode/MoreThan25Percent/Title")
                        SettingSwitch {
                            objectName: "ClearMoreThan25"
                            enabled: page.customClearNew
                            value: page.settings.clearMoreThan25
                            onEdited: checked => page.settings.clearMoreThan25 = checked
                        }
                    }
                    ModernInput {
                        title: Strings.get("/Settings/Reader/ClearNewMode/AtLeast10Pages/Title")
                        SettingSwitch {
                            objectName: "ClearAtLeast10"
                            enabled: page.customClearNew
                            value: page.settings.clearAtLeast10
                            onEdited: checked => page.settings.clearAtLeast10 = checked
                        }
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/Reader/Keyboard/Title")
                    description: Strings.get("/Settings/Reader/Keyboard/Description")
                    glyph: 0xF210
                    NumberBox {
                        objectName: "KeyboardScroll"
                        width: 120
                        minimum: 1
                        smallChange: 20
                        value: page.settings.keyboardScroll
                        onValueModified: value => page.settings.keyboardScroll = value
                    }
                }
                ModernExpander {
                    objectName: "OpenPrevOrNextExpander"
                    enabled: page.notVertical
                    title: Strings.get("/Settings/Reader/NextArchive/Title")
                    description: Strings.get("/Settings/Reader/NextArchive/Description")
                    glyph: 0xE761
                    expanded: page.settings.openPrevOrNext
                    input: SettingSwitch {
                        objectName: "OpenPrevOrNext"
                        value: page.settings.openPrevOrNext
                        onEdited: checked => page.settings.openPrevOrNext = checked
                    }

                    ModernInput {
                        title: Strings.get("/Settings/Reader/PrevNextArchiveLastPage/Title")
                        SettingSwitch {
                            objectName: "OpenPrevOrNextLastPage"
                            enabled: page.notVertical
                            value: page.settings.openPrevOrNextLastPage
                            onEdited: checked => page.settings.openPrevOrNextLastPage = checked
                        }
                    }
                }
                ModernInput {
                    enabled: page.notVertical
                    title: Strings.get("/Settings/Reader/ScrollToChange/Title")
                    description: Strings.get("/Settings/Reader/ScrollToChange/Description")
                    glyph: 0xECE7
                    SettingSwitch {
                        objectName: "ScrollToChangePage"
                        value: page.settings.scrollToChangePage
                        onEdited: checked => page.settings.scrollToChangePage = checked
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/Reader/Map/Title")
                    description: Strings.get("/Settings/Reader/Map/Description")
                    SettingSwitch {
                        objectName: "ShowMap"
                        value: page.settings.showMap
                        onEdited: checked => page.settings.showMap = checked
                    }
                }
            }

            ModernGroup {
                width: stack.width
                title: Strings.get("/Settings/Reader/LookAndFeelGroup/Title")

                ModernInput {
                    title: Strings.get("/Settings/Reader/Zoom/Title")
                    glyph: 0xE71E
                    inputHorizontalAlignment: Qt.AlignJustify
                    rightColumnWidth: 400
                    Row {
                        spacing: 8
                        Slider {
                            objectName: "DefaultZoom"
                            width: parent.width - zoomText.width - 8
                            from: page.settings.useVerticalReader ? 50 : 100
                            to: 400
                            stepSize: 1
                            value: page.settings.defaultZoom
                            onMoved: page.settings.defaultZoom = Math.round(value)
                        }
                        Label {
                            id: zoomText

                            objectName: "DefaultZoomText"
                            width: 40
                            anchors.verticalCenter: parent.verticalCenter
                            horizontalAlignment: Text.AlignRight
                            text: page.settings.defaultZoom + "%"
                            textFormat: Text.PlainText
                        }
                    }
                }
                ModernExpander {
                    objectName: "ReaderAnimationsExpander"
                    title: Strings.get("/Settings/Reader/ReaderAnimations/Title")
                    glyph: 0xE945
                    expanded: page.settings.readerAnimations
                    input: SettingSwitch {
                        objectName: "ReaderAnimations"
                        value: page.settings.readerAnimations
                        onEdited: checked => page.settings.readerAnimations = checked
                    }

                    ModernInput {
                        title: Strings.get("/Settings/Reader/PageChange/Title")
                        SettingSwitch {
                            objectName: "PageChangeAnimation"
                            value: page.settings.pageChangeAnimation
                            onEdited: checked => page.settings.pageChangeAnimation = checked
                        }
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/Reader/VerticalReader/Title")
                    description: Strings.get("/Settings/Reader/VerticalReader/Description")
                    glyph: 0xE8C4
                    SettingSwitch {
                        objectName: "UseVerticalReader"
                        value: page.settings.useVerticalReader
                        onEdited: checked => page.settings.useVerticalReader = checked
                    }
                }
                ModernInput {
                    enabled: page.notVertical
                    title: Strings.get("/Settings/Reader/RTL/Title")
                    description: Strings.get("/Settings/Reader/RTL/Description")
                    glyph: 0xEA5B
                    SettingSwitch {
                        objectName: "ReadRTL"
                        value: page.settings.readRtl
                        onEdited: checked => page.settings.readRtl = checked
                    }
                }
                ModernExpander {
                    objectName: "FitToWidthExpander"
                    enabled: page.notVertical
                    title: Strings.get("/Settings/Reader/FitWidth/Title")
                    description: Strings.get("/Settings/Reader/FitWidth/Description")
                    glyph: 0xE9A6
                    expanded: page.settings.fitToWidth
                    input: SettingSwitch {
                        objectName: "FitToWidth"
                        value: page.settings.fitToWidth
                        onEdited: checked => page.settings.fitToWidth = checked
                    }

                    ModernInput {
                        title: Strings.get("/Settings/Reader/FitLimit/Title")
                        description: Strings.get("/Settings/Reader/FitLimit/Description")
                        inputHorizontalAlignment: Qt.AlignJustify
                        Row {
                            spacing: 8
                            Slider {
                                objectName: "FitScaleLimit"
                                width: parent.width - fitText.width - 8
                                enabled: page.notVertical
                                from: 100
                                to: 400
                                stepSize: 1
                                value: page.settings.fitScaleLimit
                                onMoved: page.settings.fitScaleLimit = Math.round(value)
                            }
                            Label {
                                id: fitText

                                objectName: "FitScaleLimitText"
                                width: 40
                                anchors.verticalCenter: parent.verticalCenter
                                text: page.settings.fitScaleLimit + "%"
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
                ModernExpander {
                    objectName: "TwoPagesExpander"
                    enabled: page.notVertical
                    title: Strings.get("/Settings/Reader/TwoPages/Title")
                    description: Strings.get("/Settings/Reader/TwoPages/Description")
                    glyph: 0xE89A
                    expanded: page.settings.twoPages
                    input: SettingSwitch {
                        objectName: "TwoPages"
                        value: page.settings.twoPages
                        onEdited: checked => page.settings.twoPages = checked
                    }

                    CheckBox {
                        objectName: "ReaderImageSetBuilder"
                        enabled: page.notVertical
                        text: Strings.get("/Settings/Reader/SetBuilder/Content")
                        ToolTip.text: Strings.get("/Settings/Reader/SetBuilder/ToolTipService/ToolTip")
                        ToolTip.visible: hovered
                        checked: page.settings.readerImageSetBuilder
                        onToggled: {
                            page.settings.readerImageSetBuilder = checked;
                            checked = Qt.binding(() => page.settings.readerImageSetBuilder);
                        }
                    }
                }
                ModernExpander {
                    objectName: "ReaderBackgroundExpander"
                    title: Strings.get("/Settings/Reader/CustomBackground/Title")
                    glyph: 0xE790
                    input: SettingSwitch {
                        objectName: "UseReaderBackground"
                        value: page.settings.useReaderBackground
                        onEdited: checked => page.settings.useReaderBackground = checked
                    }

                    Item {
                        implicitHeight: picker.implicitHeight + 16
                        HsvColorPicker {
                            id: picker

                            objectName: "ReaderBackgroundPicker"
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 8
                            color: page.readColour(page.settings.readerBackground)
                            onColorEdited: colour => page.pickReaderBackground(colour)
                        }
                    }
                }
            }

            ModernGroup {
                width: stack.width
                title: Strings.get("/Settings/Reader/BookmarksGroup/Title")

                ModernInput {
                    enabled: page.bookmarkRowsEnabled
                    title: Strings.get("/Settings/Reader/BookmarkCategory/Title")
                    description: Strings.get("/Settings/Reader/BookmarkCategory/Description")
                    glyph: 0xE8B7
                    Row {
                        spacing: 10
                        ComboBox {
                            id: category

                            objectName: "BookmarkCategory"
                            implicitWidth: Math.max(250, implicitContentWidth + leftPadding + rightPadding)
                            model: page.viewModel.categories
                            textRole: "name"
                            valueRole: "id"
                            currentIndex: count >= 0 ? indexOfValue(page.viewModel.bookmarkLinkId) : -1
                            displayText: currentIndex < 0 ? Strings.get("/Settings/Reader/BookmarkCategoryCombo/PlaceholderText")
                                                          : currentText
                            onActivated: index => page.viewModel.bookmarkLinkId = valueAt(index)
                        }
                        Button {
                            objectName: "ClearBookmarkCategory"
                            anchors.bottom: category.bottom
                            padding: 8
                            ToolTip.text: Strings.get("/Tabs/Archives/Clear/ToolTipService/ToolTip")
                            ToolTip.visible: hovered
                            contentItem: FontIcon { glyph: 0xE894; size: 14 }
                            onClicked: page.viewModel.clearBookmarkLinkCommand()
                        }
                    }
                }
                ModernInput {
                    enabled: page.bookmarkRowsEnabled
                    title: Strings.get("/Settings/Reader/BookmarkSync/Title")
                    description: Strings.get("/Settings/Reader/BookmarkSync/Description")
                    glyph: 0xE8F7
                    SettingSwitch {
                        objectName: "SynchronizeBookmarks"
                        value: page.settings.profile ? page.settings.profile.synchronizeBookmarks : false
                        onEdited: checked => page.setSynchronizeBookmarks(checked)
                    }
                }
                ModernExpander {
                    objectName: "BookmarkReminderExpander"
                    title: Strings.get("/Settings/Reader/Reminder/Title")
                    description: Strings.get("/Settings/Reader/Reminder/Description")
                    glyph: 0xEB50
                    expanded: page.settings.bookmarkReminder
                    input: SettingSwitch {
                        objectName: "BookmarkReminder"
                        value: page.settings.bookmarkReminder
                        onEdited: checked => page.settings.bookmarkReminder = checked
                    }

                    Column {
                        Repeater {
                            model: [{ name: "ReminderModeAll", key: "/Settings/Reader/ReminderMode/All", mode: 0 },
                                { name: "ReminderModeNew", key: "/Settings/Reader/ReminderMode/New", mode: 1 }]

                            delegate: RadioButton {
                                id: radio

                                required property var modelData

                                objectName: radio.modelData.name
                                text: Strings.get(radio.modelData.key)
                                checked: page.settings.bookmarkReminderMode === radio.modelData.mode
                                onToggled: {
                                    if (radio.checked)
                                        page.settings.bookmarkReminderMode = radio.modelData.mode;
                                    radio.checked = Qt.binding(() => page.settings.bookmarkReminderMode === radio.modelData.mode);
                                }
                            }
                        }
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/Reader/RemoveBookmarkReminder/Title")
                    description: Strings.get("/Settings/Reader/RemoveBookmarkReminder/Description")
                    glyph: 0xEB4F
                    SettingSwitch {
                        objectName: "RemoveBookmark"
                        value: page.settings.removeBookmark
                        onEdited: checked => page.settings.removeBookmark = checked
                    }
                }
            }
        }
    }
}
