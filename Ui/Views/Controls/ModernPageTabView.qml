pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The page stack's look: the back button and the breadcrumb, at most 1000 wide, over the frame. The frame
// keeps one page: each navigation replaces it with a new page of the entry's file, sliding in from the side
// the stack names.
Item {
    id: root

    required property ModernPageTab tab
    // How far a page slides in.
    readonly property real slideOffset: 150

    implicitWidth: bar.implicitWidth + 20
    implicitHeight: bar.implicitHeight + 20

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            id: bar

            Layout.fillWidth: true
            Layout.maximumWidth: 1000
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 10
            spacing: 0

            ToolButton {
                objectName: "BackButton"
                Layout.preferredWidth: 40
                Layout.preferredHeight: 36
                Layout.alignment: Qt.AlignVCenter
                enabled: root.tab.mainBreadcrumbItems.count > 1
                Accessible.name: "Back"
                onClicked: root.tab.goBackMain()

                contentItem: Item {
                    FontIcon {
                        anchors.centerIn: parent
                        glyph: 0xE72B
                        size: 16
                        color: parent.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
                    }
                }
            }

            BreadcrumbBar {
                objectName: "MainBreadcrumb"
                Layout.fillWidth: true
                Layout.topMargin: -3
                Layout.alignment: Qt.AlignVCenter
                model: root.tab.mainBreadcrumbItems
                onItemClicked: (index) => root.tab.breadcrumbItemClicked(index)
            }
        }

        StackView {
            id: frame

            // Which side the next page comes from.
            property bool fromRight: true

            objectName: "ContentMain"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            replaceEnter: Transition {
                ParallelAnimation {
                    NumberAnimation {
                        property: "x"
                        from: frame.fromRight ? root.slideOffset : -root.slideOffset
                        to: 0
                        duration: Theme.slowDuration
                        easing.type: Easing.OutCubic
                    }
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.slowDuration }
                }
            }
            replaceExit: Transition {
                NumberAnimation { property: "opacity"; to: 0; duration: Theme.fastDuration }
            }
        }
    }

    Connections {
        target: root.tab

        function onFrameNavigation(page: url, fromRight: bool) {
            frame.fromRight = fromRight;
            const shown = frame.replace(null, page, {}, StackView.ReplaceTransition);
            root.tab.pageShown(shown as Item);
        }
    }
}
