pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The open tabs of TabsService: a strip with each tab's header and close button, and below it the content of
// the current tab. Every tab's content stays loaded while the tab is open, so switching tabs keeps its state.
// The strip row holds, in order: the strip header, the tabs, a separator, fakeTabStripFooter, free space,
// tabTools, a second separator and extraFooter.
//
// Vertical tabs are not offered: the strip is always horizontal.
Item {
    id: root

    property Component stripHeader: null
    property Component fakeTabStripFooter: null
    property Component tabTools: null
    property Component extraFooter: null
    // Belongs to a pane mode that is not built; only the width at load closes it.
    property bool isPaneOpen: true
    property real topPadding: 0
    property real bottomPadding: 0
    readonly property real stripHeight: Theme.tabItemHeight + 8

    // The close button of the tab at `index` (also a middle click on it).
    signal tabCloseRequested(int index)
    // The pointer moved over the tab view; y from its top.
    signal pointerMoved(real y)

    function applyLoadedWidth(): void {
        if (root.width < 888)
            root.isPaneOpen = false;
    }

    // The width is known once the item has been laid out in its parent, after the event that created it.
    Timer {
        interval: 0
        running: true
        onTriggered: root.applyLoadedWidth()
    }

    HoverHandler {
        id: hover

        onPointChanged: root.pointerMoved(hover.point.position.y)
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.tabStripBackground
    }

    RowLayout {
        id: strip

        objectName: "TabStrip"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: root.topPadding
        height: root.stripHeight
        spacing: 0

        Loader {
            objectName: "TabStripHeader"
            Layout.fillHeight: true
            sourceComponent: root.stripHeader
        }

        TabBar {
            id: tabBar

            objectName: "TabList"
            Layout.alignment: Qt.AlignBottom
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.preferredWidth: tabBar.contentWidth
            Layout.maximumWidth: tabBar.contentWidth
            currentIndex: TabsService.currentIndex
            background: null

            Repeater {
                model: TabsService.tabItems

                delegate: TabButton {
                    id: tabButton

                    required property int index
                    required property ModernTab tab

                    objectName: "TabButton"
                    width: Math.min(Math.max(implicitWidth, Theme.tabItemMinWidth), Theme.tabItemMaxWidth)
                    height: Theme.tabItemHeight
                    text: tabButton.tab?.header ?? ""
                    onClicked: TabsService.currentIndex = tabButton.index

                    contentItem: RowLayout {
                        spacing: 4

                        Label {
                            Layout.fillWidth: true
                            text: tabButton.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.textFillColorPrimary
                        }

                        ToolButton {
                            objectName: "CloseTabButton"
                            Layout.preferredWidth: 24
                            Layout.preferredHeight: 24
                            focusPolicy: Qt.NoFocus
                            onClicked: root.tabCloseRequested(tabButton.index)

                            contentItem: Item {
                                FontIcon {
                                    anchors.centerIn: parent
                                    glyph: 0xE711
                                    size: 10
                                }
                            }
                        }
                    }

                    background: Rectangle {
                        radius: Theme.controlCornerRadius
                        color: tabButton.checked ? Theme.tabContentBackground
                                                 : (tabButton.hovered ? Theme.tabItemBackgroundPointerOver
                                                                      : "transparent")
                    }

                    TapHandler {
                        acceptedButtons: Qt.MiddleButton
                        onTapped: root.tabCloseRequested(tabButton.index)
                    }
                }
            }
        }

        Rectangle {
            objectName: "FooterSeparator"
            Layout.preferredWidth: 1
            Layout.preferredHeight: 16
            Layout.leftMargin: 3
            Layout.rightMargin: 3
            Layout.alignment: Qt.AlignVCenter
            color: Theme.tabsSeparator
        }

        Loader {
            objectName: "FakeTabStripFooter"
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.fakeTabStripFooter
        }

        Item {
            Layout.fillWidth: true
        }

        Loader {
            objectName: "TabTools"
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.tabTools
        }

        Rectangle {
            objectName: "ExtraFooterSeparator"
            Layout.preferredWidth: 1
            Layout.preferredHeight: 16
            Layout.leftMargin: 3
            Layout.rightMargin: 3
            Layout.alignment: Qt.AlignVCenter
            color: Theme.tabsSeparator
        }

        Loader {
            objectName: "ExtraFooter"
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.extraFooter
        }
    }

    Rectangle {
        anchors.fill: content
        color: Theme.tabContentBackground
    }

    StackLayout {
        id: content

        objectName: "TabContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: strip.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomPadding
        currentIndex: TabsService.currentIndex

        Repeater {
            model: TabsService.tabItems

            delegate: Loader {
                id: tabContent

                required property ModernTab tab

                objectName: "TabContentLoader"
                // Unloaded as soon as the tab is disposed, while it still exists: a content view never sees
                // its tab go.
                active: !(tabContent.tab?.isDisposed ?? true)

                Component.onCompleted: {
                    if (tabContent.tab)
                        tabContent.setSource(tabContent.tab.view, { tab: tabContent.tab });
                }
            }
        }
    }
}
