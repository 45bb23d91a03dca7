pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The program-wide preferences: theme and crash reports, the tab strip, how archives and their tags show, the
// caching modes and the defaults of new searches. Every row shows the stored value and writes only when the
// user changes it.
GeneralPage {
    id: page

    readonly property SettingsPageViewModel viewModel: SettingsPageViewModel
    readonly property SettingsService settings: SettingsPageViewModel.settingsManager

    objectName: "GeneralSettingsPage"

    // Each arrival measures the cache again.
    onNavigatedTo: page.viewModel.updateThumbnailCacheSizeCommand()

    component SettingsCombo: ComboBox {
        implicitWidth: Math.max(170, implicitContentWidth + leftPadding + rightPadding)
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
                title: Strings.get("/Settings/General/App/Title")

                ModernInput {
                    title: Strings.get("/Settings/General/Theme/Title")
                    glyph: 0xE790
                    SettingsCombo {
                        objectName: "ThemeComboBox"
                        model: [Strings.get("/Settings/General/AppTheme/System"), Strings.get("/Settings/General/AppTheme/Dark"),
                            Strings.get("/Settings/General/AppTheme/Light")]
                        currentIndex: page.settings.theme
                        onActivated: index => page.settings.theme = index
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/CrashReport/Title")
                    glyph: 0xEBE8
                    SettingSwitch {
                        objectName: "CrashReport"
                        value: page.settings.crashReporting
                        onEdited: checked => {
                            page.settings.crashReporting = checked;
                            page.showRestartNotice(GeneralPage.CrashReports);
                        }
                    }
                }
            }

            ModernGroup {
                width: stack.width
                title: Strings.get("/Settings/General/Tabs/Title")

                ModernInput {
                    title: Strings.get("/Settings/General/VerticalTabs/Title")
                    glyph: 0xE71D
                    SettingSwitch {
                        objectName: "VerticalTabs"
                        value: page.settings.useVerticalTabs
                        onEdited: checked => {
                            page.settings.useVerticalTabs = checked;
                            page.showRestartNotice(GeneralPage.VerticalTabs);
                        }
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/Categories/Title")
                    glyph: 0xE8B7
                    SettingSwitch {
                        objectName: "OpenCategoriesTab"
                        value: page.settings.openCategoriesTab
                        onEdited: checked => page.settings.openCategoriesTab = checked
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/Bookmarks/Title")
                    glyph: 0xE728
                    SettingSwitch {
                        objectName: "OpenBookmarksTab"
                        value: page.settings.openBookmarksTab
                        onEdited: checked => page.settings.openBookmarksTab = checked
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/Bookmarked/Title")
                    glyph: 0xE734
                    SettingSwitch {
                        objectName: "OpenBookmarksStart"
                        value: page.settings.openBookmarksStart
                        onEdited: checked => page.settings.openBookmarksStart = checked
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/CompactMarks/Title")
                    glyph: 0xF0E2
                    SettingSwitch {
                        objectName: "CompactBookmarks"
                        value: page.settings.compactBookmarks
                        onEdited: checked => page.settings.compactBookmarks = checked
                    }
                }
            }

            ModernGroup {
                width: stack.width
                title: Strings.get("/Settings/General/Archives/Title")

                ModernInput {
                    title: Strings.get("/Settings/General/ArchivesStyle/Title")
                    glyph: 0xECA5
                    SettingsCombo {
                        objectName: "ArchiveStyle"
                        model: [Strings.get("/Settings/General/ArchiveStyle/Default"),
                            Strings.get("/Settings/General/ArchiveStyle/ThumbnailOnly"),
                            Strings.get("/Settings/General/ArchiveStyle/Compact")]
                        currentIndex: page.settings.archiveStyle
                        onActivated: index => page.settings.archiveStyle = index
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/TagsPopup/Title")
                    glyph: 0xEC42
                    SettingsCombo {
                        objectName: "TagsPopupComboBox"
                        model: [Strings.get("/Settings/General/PopupLocation/Top"), Strings.get("/Settings/General/PopupLocation/Middle"),
                            Strings.get("/Settings/General/PopupLocation/Bottom")]
                        currentIndex: page.settings.tagsPopup
                        onActivated: index => page.settings.tagsPopup = index
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/VisualTags/Title")
                    description: Strings.get("/Settings/General/VisualTags/Description")
                    glyph: 0xE8EC
                    SettingSwitch {
                        objectName: "UseVisualTags"
                        value: page.settings.useVisualTags
                        onEdited: checked => page.settings.useVisualTags = checked
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/IncrementalCache/Title")
                    glyph: 0xF5EF
                    SettingSwitch {
                        objectName: "IncrementalCaching"
                        value: page.settings.useIncrementalCaching
                        onEdited: checked => page.incrementalCachingToggled(checked)
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/ThumbCache/Title")
                    glyph: 0xE8B9
                    Row {
                        spacing: 10
                        Label {
                            objectName: "ThumbnailCacheSize"
                            anchors.verticalCenter: parent.verticalCenter
                            text: Strings.get("/Settings/General/Size/Text") + " "
                                  + Converters.fileSizeToFriendlyString.convert(page.viewModel.thumbnailCacheSize)
                            textFormat: Text.PlainText
                        }
                        BusyIndicator {
                            objectName: "ThumbnailCacheBusy"
                            width: 30
                            height: 30
                            anchors.verticalCenter: parent.verticalCenter
                            running: visible
                            visible: page.viewModel.progressCache
                        }
                        Button {
                            objectName: "ClearThumbnailCache"
                            anchors.verticalCenter: parent.verticalCenter
                            text: Strings.get("/Settings/General/ClearThumbCache/Content")
                            enabled: !page.viewModel.progressCache
                            onClicked: page.viewModel.clearThumbnailCacheCommand()
                        }
                    }
                }
            }

            ModernGroup {
                width: stack.width
                title: Strings.get("/Settings/General/Search/Title")

                ModernInput {
                    title: Strings.get("/Settings/General/InputSortBy/Title")
                    glyph: 0xF168
                    Row {
                        spacing: 10
                        ComboBox {
                            id: sortBy

                            objectName: "SortByComboBox"
                            implicitWidth: Math.max(128, implicitContentWidth + leftPadding + rightPadding)
                            model: page.viewModel.sortBy
                            currentIndex: page.viewModel.sortByIndex
                            displayText: currentIndex < 0 ? Strings.get("/Settings/General/SortBy/PlaceholderText") : currentText
                            onActivated: index => page.viewModel.sortByIndex = index
                        }
                        Button {
                            objectName: "ClearSortBy"
                            anchors.bottom: sortBy.bottom
                            padding: 8
                            ToolTip.text: Strings.get("/Tabs/Archives/Clear/ToolTipService/ToolTip")
                            ToolTip.visible: hovered
                            contentItem: FontIcon { glyph: 0xE894; size: 14 }
                            onClicked: page.viewModel.sortByIndex = -1
                        }
                    }
                }
                ModernInput {
                    title: Strings.get("/Settings/General/OrderBy/Title")
                    glyph: 0xE8CB
                    SettingsCombo {
                        objectName: "OrderByComboBox"
                        model: [Strings.get("/Tabs/Archives/OrderAsc/Text"), Strings.get("/Tabs/Archives/OrderDesc/Text")]
                        currentIndex: page.settings.orderByDefault
                        onActivated: index => page.settings.orderByDefault = index
                    }
                }
                ModernExpander {
                    objectName: "SuggestedTags"
                    title: Strings.get("/Settings/General/SuggestedTags/Title")
                    description: Strings.get("/Settings/General/SuggestedTags/Description")
                    glyph: 0xE773
                    expanded: page.settings.showSuggestedTags
                    input: SettingSwitch {
                        objectName: "ShowSuggestedTags"
                        value: page.settings.showSuggestedTags
                        onEdited: checked => page.settings.showSuggestedTags = checked
                    }

                    ModernInput {
                        title: Strings.get("/Settings/General/SuggestedTagsLimit/Title")
                        inputHorizontalAlignment: Qt.AlignJustify
                        Row {
                            spacing: 8
                            Slider {
                                objectName: "MaxSuggestedTags"
                                width: parent.width - 38
                                from: 1
                                to: 100
                                stepSize: 1
                                snapMode: Slider.SnapAlways
                                value: page.settings.maxSuggestedTags
                                onMoved: page.settings.maxSuggestedTags = Math.round(value)
                            }
                            Label {
                                objectName: "MaxSuggestedTagsText"
                                width: 30
                                anchors.verticalCenter: parent.verticalCenter
                                horizontalAlignment: Text.AlignRight
                                text: page.settings.maxSuggestedTags
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }
    }
}
