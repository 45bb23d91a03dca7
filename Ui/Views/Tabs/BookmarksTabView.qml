pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The bookmarks tab's content, and its strip control: a refresh button and a menu with the migration to the
// server's bookmark category, the export and the import.
Item {
    id: root

    required property BookmarksTab tab

    objectName: "BookmarksTabView"

    component GlyphMenuItem: MenuItem {
        id: glyphItem

        property int glyph

        height: glyphItem.visible ? glyphItem.implicitHeight : 0
        contentItem: Row {
            spacing: 12
            opacity: glyphItem.enabled ? 1 : 0.5

            FontIcon {
                anchors.verticalCenter: parent.verticalCenter
                glyph: glyphItem.glyph
                size: 16
            }

            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: glyphItem.text
            }
        }
    }

    // Held by the view, shown in the strip while this is the current tab.
    readonly property Item stripControl: Row {
        objectName: "BookmarksStripControl"
        spacing: 2

        StripButton {
            objectName: "BookmarksRefreshButton"
            glyph: 0xE149
            toolTip: Strings.get("/Generic/RefreshTT/ToolTipService/ToolTip")
            onClicked: root.tab.tabContent.reloadCommand()
        }

        StripButton {
            id: menuButton

            objectName: "BookmarksMenuButton"
            glyph: 0xE10C
            onClicked: menu.popup(menuButton, 0, menuButton.height)

            Menu {
                id: menu

                objectName: "BookmarksMenu"

                GlyphMenuItem {
                    objectName: "BookmarksMigrate"
                    text: Strings.get("/Tabs/Bookmarks/Migrate/Text")
                    glyph: 0xE1DF
                    visible: root.tab.tabContent.migrateVisible
                    enabled: root.tab.tabContent.migrateEnabled
                    onTriggered: root.tab.tabContent.migrateCommand()
                }

                GlyphMenuItem {
                    objectName: "BookmarksExport"
                    text: Strings.get("/Tabs/Bookmarks/Export/Text")
                    glyph: 0xE118
                    onTriggered: root.tab.tabContent.exportCommand()
                }

                GlyphMenuItem {
                    objectName: "BookmarksImport"
                    text: Strings.get("/Tabs/Bookmarks/Import/Text")
                    glyph: 0xE151
                    onTriggered: root.tab.tabContent.importCommand()
                }
            }
        }
    }

    Component.onCompleted: root.tab.customTabControl = root.stripControl

    BookmarksView {
        anchors.fill: parent
        content: root.tab.tabContent
    }
}
