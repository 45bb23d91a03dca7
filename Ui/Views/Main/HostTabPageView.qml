pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The page of the open tabs. Its decisions (full screen, the strip's reveal, notifications, closing a tab) are
// the page object's; this file lays them out.
Item {
    id: root

    required property HostTabPage page

    // A button of the strip: a glyph, a tool tip and an action; the keyboard stays with the tabs.
    component PageButton: StripButton {
        focusPolicy: Qt.NoFocus
        ToolTip.delay: 500
    }

    // The desktop has no system back request: the back mouse button and Alt+Left stand in for it. Below
    // everything, and taking no other button, it leaves every other click to the page.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: root.page.backRequested()
    }

    ModernTabView {
        id: tabViewControl

        objectName: "TabViewControl"
        anchors.fill: parent
        anchors.topMargin: root.page.tabViewTopMargin
        topPadding: 8
        bottomPadding: 8
        tabTools: root.page.currentTabControl as Item

        onTabCloseRequested: (index) => root.page.closeTab(index)
        // Measured from where the tab view rests, not from where its move has got to: the view sliding under a
        // still pointer (just after the strip's own button was pressed) must not count as the pointer moving up.
        onPointerMoved: (y) => root.page.tabViewPointerMoved(y + tabViewControl.y - root.page.tabViewTopMargin)

        Behavior on anchors.topMargin {
            enabled: Platform.animationsEnabled
            NumberAnimation { duration: 300; easing.type: Easing.OutCubic }
        }

        stripHeader: Item {
            objectName: "TabViewStartHeader"
        }

        fakeTabStripFooter: Row {
            spacing: 2

            PageButton {
                objectName: "BookmarksButton"
                visible: Platform.hasTab(Models.Tab.Bookmarks)
                glyph: 0xE728
                toolTip: Strings.get("/Pages/HostTabPage/Bookmarks/ToolTipService/ToolTip")
                onClicked: TabsService.openTabCommand(Models.Tab.Bookmarks)
            }
            PageButton {
                objectName: "CategoriesButton"
                visible: Platform.hasTab(Models.Tab.Categories)
                glyph: 0xE8B7
                toolTip: Strings.get("/Pages/HostTabPage/Categories/ToolTipService/ToolTip")
                onClicked: TabsService.openTabCommand(Models.Tab.Categories)
            }
            PageButton {
                objectName: "SearchButton"
                visible: Platform.hasTab(Models.Tab.SearchResults)
                glyph: 0xE721
                toolTip: Strings.get("/Pages/HostTabPage/Search/ToolTipService/ToolTip")
                onClicked: TabsService.openTabCommand(Models.Tab.SearchResults)
            }
            PageButton {
                objectName: "ToolsButton"
                glyph: 0xEC7A
                toolTip: Strings.get("/Pages/HostTabPage/Tools/ToolTipService/ToolTip")
                onClicked: TabsService.openTabCommand(Models.Tab.Tools)
            }
        }

        extraFooter: Row {
            objectName: "TabViewEndHeader"
            spacing: 2

            PageButton {
                objectName: "EnterFullScreenButton"
                visible: TabsService.windowed
                glyph: 0xE1D9
                toolTip: Strings.get("/Pages/HostTabPage/EnterFullScreen/ToolTipService/ToolTip")
                onClicked: Platform.requestToggleFullScreen()
            }
            PageButton {
                objectName: "RestoreFullScreenButton"
                visible: TabsService.fullscreen
                glyph: 0xE1D8
                toolTip: Strings.get("/Pages/HostTabPage/RestoreFullScreen/ToolTipService/ToolTip")
                onClicked: Platform.requestToggleFullScreen()
            }
            PageButton {
                objectName: "SettingsButton"
                glyph: 0xE115
                toolTip: Strings.get("/Pages/HostTabPage/Settings/ToolTipService/ToolTip")
                onClicked: TabsService.openTabCommand(Models.Tab.Settings)
            }
        }
    }

    // Stands in for the system bars' area while the strip is hidden; the desktop has no such area, so its
    // border stays zero.
    Rectangle {
        objectName: "SafeAreaOverlay"
        anchors.fill: parent
        visible: !root.page.stripShown
        enabled: false
        color: "transparent"
        border.color: Theme.safeAreaColor
        border.width: 0
    }

    // The desktop has no system back request: Alt+Left stands in for it as well.
    Shortcut {
        sequences: ["Alt+Left"]
        onActivated: root.page.backRequested()
    }

    TeachingTip {
        objectName: "RestoreSessionTip"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 33
        anchors.rightMargin: 12
        isOpen: SessionService.showRestore
        title: Strings.get("/Pages/HostTabPage/RestoreSession/Title")
        subtitle: Strings.get("/Pages/HostTabPage/RestoreSession/Subtitle")
        actionButtonContent: Strings.get("/Pages/HostTabPage/RestoreSession/ActionButtonContent")
        onActionButtonClicked: root.page.restoreSessionCommand()
        onCloseButtonClicked: SessionService.showRestore = false
    }

    InfoBar {
        objectName: "Notifications"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 32
        width: Math.min(implicitWidth, parent.width - 64)
        // On the window's own colour: the bar lies over the content, whatever its severity.
        background: Theme.solidBackgroundFillColorBase
        isOpen: root.page.notificationOpen
        title: root.page.notificationTitle
        message: root.page.notificationMessage
        severity: root.page.notificationSeverity
        onCloseRequested: root.page.closeNotification()
    }
}
