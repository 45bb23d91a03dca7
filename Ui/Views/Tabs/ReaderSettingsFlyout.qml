pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The reader settings of one archive tab: zoom, reading direction, two pages, pairing, fit to width, its
// limit and the vertical reader. Every value is the tab's own; nothing here writes the settings.
Popup {
    id: root

    required property ArchivePageViewModel pageData
    readonly property bool paged: !root.pageData.useVerticalReader

    objectName: "ReaderSettingsFlyout"
    padding: 12
    // Kept inside the window: the button stands at the strip's right end, so the flyout opens leftwards.
    margins: 4

    background: Rectangle {
        color: Theme.flyoutBackground
        radius: Theme.overlayCornerRadius
        border.width: 1
        border.color: Theme.surfaceStrokeColorFlyout
    }

    ColumnLayout {
        spacing: 0

        RowLayout {
            spacing: 0

            Slider {
                id: zoomSlider

                objectName: "ZoomSlider"
                Layout.preferredWidth: 220
                from: root.pageData.useVerticalReader ? 50 : 100
                to: 400
                stepSize: 0
                snapMode: Slider.NoSnap
                value: root.pageData.zoomValue
                onMoved: root.pageData.zoomValue = Math.round(zoomSlider.value)
            }
            Label {
                objectName: "ZoomValue"
                Layout.preferredWidth: 40
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                text: root.pageData.zoomValue + "%"
            }
        }

        RowLayout {
            Label {
                Layout.fillWidth: true
                verticalAlignment: Text.AlignVCenter
                enabled: root.paged
                text: Strings.get("/Tabs/Archive/Settings/RTL/Text")
            }
            Switch {
                objectName: "ReadRtlSwitch"
                enabled: root.paged
                checked: root.pageData.readRtl
                onToggled: root.pageData.readRtl = checked
            }
        }

        RowLayout {
            Label {
                Layout.fillWidth: true
                verticalAlignment: Text.AlignVCenter
                enabled: root.paged
                text: Strings.get("/Tabs/Archive/Settings/TwoPages/Text")
            }
            Switch {
                objectName: "TwoPagesSwitch"
                enabled: root.paged
                checked: root.pageData.twoPages
                onToggled: root.pageData.twoPages = checked
            }
        }

        CheckBox {
            objectName: "SetBuilderCheck"
            enabled: root.paged
            checked: root.pageData.setBuilder
            text: Strings.get("/Settings/Reader/SetBuilder/Content")
            onToggled: root.pageData.setBuilder = checked
        }

        RowLayout {
            Label {
                Layout.fillWidth: true
                verticalAlignment: Text.AlignVCenter
                enabled: root.paged
                text: Strings.get("/Tabs/Archive/Settings/FitWidth/Text")
            }
            Switch {
                objectName: "FitWidthSwitch"
                enabled: root.paged
                checked: root.pageData.fitToWidth
                onToggled: root.pageData.fitToWidth = checked
            }
        }

        RowLayout {
            spacing: 0

            Slider {
                id: fitSlider

                objectName: "FitScaleLimitSlider"
                Layout.preferredWidth: 220
                enabled: root.paged
                from: 100
                to: 400
                stepSize: 0
                snapMode: Slider.NoSnap
                value: root.pageData.fitScaleLimit
                onMoved: root.pageData.fitScaleLimit = Math.round(fitSlider.value)
            }
            Label {
                objectName: "FitScaleLimitValue"
                Layout.preferredWidth: 40
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                enabled: root.paged
                text: root.pageData.fitScaleLimit + "%"
            }
        }

        RowLayout {
            Label {
                Layout.fillWidth: true
                verticalAlignment: Text.AlignVCenter
                text: Strings.get("/Tabs/Archive/Settings/VerticalReader/Text")
            }
            Switch {
                objectName: "VerticalReaderSwitch"
                checked: root.pageData.useVerticalReader
                onToggled: root.pageData.useVerticalReader = checked
            }
        }
    }
}
