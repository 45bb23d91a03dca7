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

    // Items of the owner's, placed in the strip's slots (an item can be shown in one slot at a time). tabTools
    // changes with the current tab; the one it replaces leaves the strip but stays its owner's.
    property Item stripHeader: null
    property Item fakeTabStripFooter: null
    property Item tabTools: null
    property Item extraFooter: null
    // Belongs to a pane mode that is not built; only the width at load closes it.
    property bool isPaneOpen: true
    property real topPadding: 0
    property real bottomPadding: 0
    readonly property real stripHeight: Theme.tabItemHeight + 8

    // The close button of the tab at `index` (also a middle click on it).
    signal tabCloseRequested(int index)
    // The pointer moved over the tab view; y from its top.
    signal pointerMoved(real y)

    // Untyped: a slot that holds nothing passes null, which a typed parameter refuses.
    function place(content, slot) {
        for (let i = slot.children.length - 1; i >= 0; --i) {
            const shown = slot.children[i];
            if (shown === content)
                continue;
            shown.anchors.fill = undefined;
            shown.parent = null;
        }
        if (!content)
            return;
        content.parent = slot;
        content.anchors.fill = slot;
        content.visible = true;
    }

    onStripHeaderChanged: root.place(root.stripHeader, headerSlot)
    onFakeTabStripFooterChanged: root.place(root.fakeTabStripFooter, fakeFooterSlot)
    onTabToolsChanged: root.place(root.tabTools, toolsSlot)
    onExtraFooterChanged: root.place(root.extraFooter, extraFooterSlot)
    Component.onCompleted: {
        root.place(root.stripHeader, headerSlot);
        root.place(root.fakeTabStripFooter, fakeFooterSlot);
        root.place(root.tabTools, toolsSlot);
        root.place(root.extraFooter, extraFooterSlot);
    }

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

        Item {
            id: headerSlot

            objectName: "TabStripHeader"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: root.stripHeader ? root.stripHeader.implicitWidth : 0
            implicitHeight: root.stripHeader ? root.stripHeader.implicitHeight : 0
        }

        TabBar {
            id: tabBar

            objectName: "TabList"
            Layout.alignment: Qt.AlignBottom
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            // With its padding: a bar only as wide as its tabs scrolls them and cuts one off, although they fit.
            Layout.preferredWidth: tabBar.implicitWidth
            Layout.maximumWidth: tabBar.implicitWidth
            currentIndex: TabsService.currentIndex
            background: null

            Repeater {
                model: TabsService.tabItems

                delegate: TabButton {
                    id: tabButton

                    required property int index
                    required property ModernTab tab

                    objectName: "TabButton"
                    // The bar adds up its tabs' implicit widths: the width a tab takes is its implicit one.
                    implicitWidth: Math.min(Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                                     implicitContentWidth + leftPadding + rightPadding,
                                                     Theme.tabItemMinWidth),
                                            Theme.tabItemMaxWidth)
                    width: tabButton.implicitWidth
                    height: Theme.tabItemHeight
                    text: tabButton.tab?.header ?? ""
                    onClicked: TabsService.currentIndex = tabButton.index
                    ToolTip.visible: tabButton.hovered && ToolTip.text.length > 0
                    ToolTip.text: tabButton.tab?.toolTip ?? ""
                    ToolTip.delay: 1000

                    contentItem: RowLayout {
                        spacing: 4

                        FontIcon {
                            objectName: "TabIcon"
                            Layout.alignment: Qt.AlignVCenter
                            visible: (tabButton.tab?.iconGlyph ?? 0) !== 0
                            glyph: tabButton.tab?.iconGlyph ?? 0
                            size: 16
                        }

                        Label {
                            objectName: "TabHeader"
                            Layout.fillWidth: true
                            text: tabButton.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.textFillColorPrimary
                        }

                        // Never cut: the header gives way instead.
                        Label {
                            objectName: "TabHeaderDetail"
                            Layout.minimumWidth: implicitWidth
                            visible: text.length > 0
                            text: tabButton.tab?.headerDetail ?? ""
                            textFormat: Text.PlainText
                            verticalAlignment: Text.AlignVCenter
                            color: Theme.textFillColorPrimary
                        }

                        ToolButton {
                            objectName: "CloseTabButton"
                            visible: tabButton.tab?.closable ?? true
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
                        enabled: tabButton.tab?.closable ?? true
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

        Item {
            id: fakeFooterSlot

            objectName: "FakeTabStripFooter"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: root.fakeTabStripFooter ? root.fakeTabStripFooter.implicitWidth : 0
            implicitHeight: root.fakeTabStripFooter ? root.fakeTabStripFooter.implicitHeight : 0
        }

        Item {
            Layout.fillWidth: true
        }

        Item {
            id: toolsSlot

            objectName: "TabTools"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: root.tabTools ? root.tabTools.implicitWidth : 0
            implicitHeight: root.tabTools ? root.tabTools.implicitHeight : 0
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

        Item {
            id: extraFooterSlot

            objectName: "ExtraFooter"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: root.extraFooter ? root.extraFooter.implicitWidth : 0
            implicitHeight: root.extraFooter ? root.extraFooter.implicitHeight : 0
        }
    }

    Rectangle {
        anchors.fill: content
        color: Theme.tabContentBackground
    }

    // Each content fills the area and only the current one shows. Not a StackLayout: Qt 6.4's leaves a content
    // at no size when it becomes current while another tab is added before its first layout.
    Item {
        id: content

        objectName: "TabContent"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: strip.bottom
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomPadding

        Repeater {
            model: TabsService.tabItems

            delegate: Loader {
                id: tabContent

                required property int index
                required property ModernTab tab

                objectName: "TabContentLoader"
                anchors.fill: content
                visible: tabContent.index === TabsService.currentIndex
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
