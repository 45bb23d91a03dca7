pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The tools start page: the tools the tab will offer, none of which has a page yet, so every row is greyed
// out and opens nothing.
ModernBasePage {
    id: root

    objectName: "ToolsMain"

    component ToolRow: ModernInput {
        id: toolRow

        required property ModernBasePage page

        isButton: true
        rightGlyph: 0xE76C
        enabled: false
        onClicked: toolRow.page.pageButtonClick(toolRow)
    }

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

                ToolRow {
                    objectName: "DeduplicatorRow"
                    page: root
                    title: Strings.get("/Tools/DeduplicatorPage/Title")
                    glyph: 0xE8C8
                    tag: ModernPageTabItem { title: Strings.get("/Tools/DeduplicatorPage/Title") }
                }

                ToolRow {
                    objectName: "BulkEditorRow"
                    page: root
                    title: Strings.get("/Tools/BulkEditorPage/Title")
                    glyph: 0xE932
                    tag: ModernPageTabItem { title: Strings.get("/Tools/BulkEditorPage/Title") }
                }

                ToolRow {
                    objectName: "RegistryManagerRow"
                    page: root
                    title: "Registry Manager (DEBUG)"
                    glyph: 0xEA86
                    tag: ModernPageTabItem { title: "Registry Manager (DEBUG)" }
                }
            }
        }
    }
}
