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

    StripButton {
        id: settingsButton

        objectName: "ReaderSettingsButton"
        glyph: 0xE71E
        toolTip: Strings.get("/Tabs/Archive/Settings/Button/ToolTipService/ToolTip")
        onClicked: flyout.open()

        ReaderSettingsFlyout {
            id: flyout

            y: settingsButton.height
            pageData: root.tab.content.data
        }
    }

    StripButton {
        objectName: "ArchiveRefreshButton"
        glyph: 0xE149
        toolTip: Strings.get("/Generic/RefreshTT/ToolTipService/ToolTip")
        onClicked: root.tab.content.data.reloadCommand(true)
    }
}
