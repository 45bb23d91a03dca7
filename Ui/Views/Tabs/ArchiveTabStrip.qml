pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The archive tab's buttons in the strip: the reader settings with their flyout, and a refresh.
Row {
    id: root

    required property ArchiveTab tab

    objectName: "ArchiveTabStrip"
    spacing: 2

    ToolButton {
        id: settingsButton

        objectName: "ReaderSettingsButton"
        width: 32
        height: 32
        ToolTip.visible: settingsButton.hovered
        ToolTip.text: Strings.get("/Tabs/Archive/Settings/Button/ToolTipService/ToolTip")
        onClicked: flyout.open()

        contentItem: Item {
            FontIcon {
                anchors.centerIn: parent
                glyph: 0xE71E
                size: 16
            }
        }

        ReaderSettingsFlyout {
            id: flyout

            y: settingsButton.height
            pageData: root.tab.content.data
        }
    }

    ToolButton {
        id: refreshButton

        objectName: "ArchiveRefreshButton"
        width: 32
        height: 32
        ToolTip.visible: refreshButton.hovered
        ToolTip.text: Strings.get("/Generic/RefreshTT/ToolTipService/ToolTip")
        onClicked: root.tab.content.data.reloadCommand(true)

        contentItem: Item {
            FontIcon {
                anchors.centerIn: parent
                glyph: 0xE149
                size: 16
            }
        }
    }
}
