pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Tavrel.Ui

// The open tabs of TabsService: a strip with each tab's header and close button, and below it the content of
// the current tab. Every tab's content stays loaded while the tab is open, so switching tabs keeps its state.
// The strip row holds, in order: the strip header, the tabs (with a scroll button at either end while they are
// wider than their room), a separator, fakeTabStripFooter, free space, tabTools, a second separator and
// extraFooter.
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
    // A tab pressed and dragged along the strip moves there, the others making room as it passes them; the
    // new order is TabsService's.
    property bool canReorderTabs: true
    // Above and below the tabs, inside the strip: the strip's header, footer and scroll buttons are centred on
    // its whole height, and the content starts below it.
    property real topPadding: 0
    property real bottomPadding: 0
    readonly property real stripHeight: root.topPadding + Theme.tabItemHeight + root.bottomPadding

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

    // A tab's colours by its state. Selected outranks the pointer, pressed outranks over; a pressed tab that
    // is not selected keeps the pointer-over foreground.
    function tabBackground(selected: bool, hovered: bool, pressed: bool) {
        if (selected)
            return pressed ? Theme.controlFillColorTertiary
                 : hovered ? Theme.controlFillColorSecondary : Theme.controlFillColorDefault;
        return pressed ? Theme.controlAltFillColorQuarternary
             : hovered ? Theme.controlAltFillColorTertiary : Theme.subtleFillColorTransparent;
    }
    function tabBorder(selected: bool, hovered: bool, pressed: bool) {
        if (selected)
            return Theme.accentFillColorTertiary;
        return pressed ? Theme.controlStrokeColorDefault : Theme.controlElevationBorder;
    }
    // The accent and the pressed edge are one colour all round; the others darken along the bottom.
    function tabBorderBottom(selected: bool, hovered: bool, pressed: bool) {
        if (selected)
            return Theme.accentFillColorTertiary;
        return pressed ? Theme.controlStrokeColorDefault : Theme.controlElevationBorderBottom;
    }
    function tabForeground(selected: bool, hovered: bool, pressed: bool) {
        if (selected)
            return pressed ? Theme.textFillColorTertiary
                 : hovered ? Theme.textFillColorSecondary : Theme.textFillColorPrimary;
        return Theme.textFillColorSecondary;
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
        height: root.stripHeight
        spacing: 0

        Item {
            id: headerSlot

            objectName: "TabStripHeader"
            Layout.alignment: Qt.AlignVCenter
            Layout.rightMargin: 3
            implicitWidth: root.stripHeader ? root.stripHeader.implicitWidth : 0
            implicitHeight: root.stripHeader ? root.stripHeader.implicitHeight : 0
        }

        // The tabs, with a scroll button at either end while they are wider than the room they have.
        Item {
            id: tabGroup

            readonly property bool overflowing: tabBar.implicitWidth > tabGroup.width + 0.5
            // What a press of a scroll button moves the tabs by.
            readonly property int scrollStep: 50

            // The bar's list, which scrolls the tabs (named by no id: the bar builds it when it needs it).
            readonly property ListView listView: tabBar.contentItem as ListView
            // The tab being dragged, and where its left edge is to be drawn, in the list's content.
            property Item draggedTab: null
            property real dragX: 0
            // Where the drag took hold: the pointer's scene x at the press, the tab's left edge and the list's
            // scroll position.
            property real grabSceneX: 0
            property real grabTabX: 0
            property real grabScroll: 0
            // The pointer's last scene x during the drag.
            property real dragSceneX: 0
            // Within this of an end of the list, a drag scrolls the tabs there.
            readonly property int dragScrollMargin: Theme.tabViewScrollButtonSize
            readonly property int dragScrollInterval: 50
            readonly property int dragScrollStep: 20

            function scroll(by: real): void {
                if (tabGroup.listView)
                    tabGroup.scrollTo(tabGroup.listView.contentX + by);
            }

            function scrollTo(x: real): void {
                if (!tabGroup.listView)
                    return;
                const most = Math.max(0, tabGroup.listView.contentWidth - tabGroup.listView.width);
                tabGroup.listView.contentX = Math.max(0, Math.min(most, x));
            }

            // The left edge of each tab's place in the strip, in the list's content, as the order puts it (not
            // where the tabs are drawn while they make room), and the end of the last.
            function slotEdges(): list<real> {
                const edges = [];
                let edge = 0;
                for (let i = 0; i < tabBar.count; ++i) {
                    edges.push(edge);
                    edge += tabBar.itemAt(i).width + tabBar.spacing;
                }
                edges.push(edge - tabBar.spacing);
                return edges;
            }

            function beginDrag(tab: Item, pressSceneX: real, sceneX: real): void {
                tabGroup.grabSceneX = pressSceneX;
                tabGroup.grabTabX = tab.x;
                tabGroup.grabScroll = tabGroup.listView.contentX;
                tabGroup.draggedTab = tab;
                tabGroup.followDrag(sceneX);
            }

            function endDrag(tab: Item): void {
                if (tabGroup.draggedTab === tab)
                    tabGroup.draggedTab = null;
            }

            // Draws the tab under the pointer, kept within the strip, and moves it to the place it has reached:
            // once its leading edge passes the middle of a neighbour, it takes that neighbour's place. (Its own
            // middle would never pass a wider neighbour at an end of the strip.)
            function followDrag(sceneX: real): void {
                const tab = tabGroup.draggedTab;
                if (!tab)
                    return;
                tabGroup.dragSceneX = sceneX;
                const edges = tabGroup.slotEdges();
                const end = edges[edges.length - 1];
                const scrolled = tabGroup.listView.contentX - tabGroup.grabScroll;
                tabGroup.dragX = Math.max(0, Math.min(end - tab.width,
                                                      tabGroup.grabTabX + sceneX - tabGroup.grabSceneX + scrolled));
                let from = -1;
                for (let i = 0; i < tabBar.count; ++i) {
                    if (tabBar.itemAt(i) === tab)
                        from = i;
                }
                if (from < 0)
                    return;
                const middle = (i) => edges[i] + tabBar.itemAt(i).width / 2;
                let to = from;
                while (to + 1 < tabBar.count && tabGroup.dragX + tab.width > middle(to + 1))
                    ++to;
                if (to === from) {
                    while (to > 0 && tabGroup.dragX < middle(to - 1))
                        --to;
                }
                if (to !== from)
                    TabsService.moveTab(from, to);
            }

            // Where the pointer is, in the list's own width: near an end, a drag scrolls.
            function dragScrollDirection(): int {
                if (!tabGroup.draggedTab)
                    return 0;
                const list = tabGroup.listView;
                const x = list.mapFromItem(null, tabGroup.dragSceneX, 0).x;
                if (x < tabGroup.dragScrollMargin && list.contentX > 0)
                    return -1;
                if (x > list.width - tabGroup.dragScrollMargin && list.contentX < list.contentWidth - list.width)
                    return 1;
                return 0;
            }

            objectName: "TabListView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            // With its padding: a bar only as wide as its tabs scrolls them and cuts one off, although they fit.
            Layout.preferredWidth: tabBar.implicitWidth
            Layout.maximumWidth: tabBar.implicitWidth

            component ScrollButton: T.AbstractButton {
                id: scrollButton

                property int glyph

                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: Theme.tabViewScrollButtonSize
                implicitHeight: Theme.tabViewScrollButtonSize
                focusPolicy: Qt.NoFocus
                // Held down, it goes on scrolling: first again after 50 ms, then every 100 ms.
                autoRepeat: true
                autoRepeatDelay: 50
                autoRepeatInterval: 100
                Accessible.ignored: true

                contentItem: Item {
                    FontIcon {
                        anchors.centerIn: parent
                        glyph: scrollButton.glyph
                        size: Theme.tabViewScrollButtonFontSize
                        color: !scrollButton.enabled ? Theme.textFillColorDisabled
                             : scrollButton.down ? Theme.textFillColorTertiary : Theme.textFillColorSecondary
                    }
                }
                background: Rectangle {
                    radius: Theme.controlCornerRadius
                    color: scrollButton.down ? Theme.subtleFillColorTertiary
                         : scrollButton.hovered ? Theme.subtleFillColorSecondary : Theme.subtleFillColorTransparent
                }
            }

            // A finger or a pen pans the tabs (a mouse drags the tab it pressed instead).
            DragHandler {
                id: pan

                property real startContentX: 0

                target: null
                acceptedDevices: PointerDevice.TouchScreen | PointerDevice.Stylus
                yAxis.enabled: false
                onActiveChanged: pan.startContentX = tabGroup.listView.contentX
                onTranslationChanged: {
                    if (pan.active)
                        tabGroup.scrollTo(pan.startContentX - pan.translation.x);
                }
            }

            // A wheel turned either way scrolls the tabs along, a notch as far as a scroll button's press.
            WheelHandler {
                onWheel: (event) => {
                    const delta = event.pixelDelta.x || event.pixelDelta.y;
                    if (delta)
                        tabGroup.scroll(-delta);
                    else
                        tabGroup.scroll(-(event.angleDelta.x || event.angleDelta.y) / 120 * tabGroup.scrollStep);
                }
            }

            Item {
                id: decreaseContainer

                objectName: "ScrollDecreaseButtonContainer"
                visible: tabGroup.overflowing
                width: Theme.tabViewItemLeftScrollButtonContainerPadding[0] + decreaseButton.width
                       + Theme.tabViewItemLeftScrollButtonContainerPadding[2]
                height: parent.height

                ScrollButton {
                    id: decreaseButton

                    objectName: "ScrollDecreaseButton"
                    x: Theme.tabViewItemLeftScrollButtonContainerPadding[0]
                    glyph: 0xEDD9
                    onClicked: tabGroup.scroll(-tabGroup.scrollStep)
                }
            }

            TabBar {
                id: tabBar

                objectName: "TabList"
                x: tabGroup.overflowing ? decreaseContainer.width : 0
                width: tabGroup.width - (tabGroup.overflowing ? decreaseContainer.width + increaseContainer.width : 0)
                height: tabGroup.height
                // The view's own padding, and the tabs side by side; not the style's.
                topPadding: root.topPadding
                bottomPadding: root.bottomPadding
                leftPadding: 0
                rightPadding: 0
                spacing: 0
                currentIndex: TabsService.currentIndex
                background: null

                // Scrolled by the buttons to where they say, not snapped to a tab: the current tab is only
                // brought into view when it changes. The list does not flick itself, which would take a mouse
                // drag from the tab it moves: the handlers below the bar pan and scroll it.
                contentItem: ListView {
                    model: tabBar.contentModel
                    // Set from the bar, not bound to it: the bar takes the list's index whenever the list moves it
                    // itself (a row removed under it), and that write-back inside the binding's own write loops.
                    Component.onCompleted: currentIndex = tabBar.currentIndex
                    spacing: tabBar.spacing
                    orientation: ListView.Horizontal
                    interactive: false
                    highlightMoveDuration: 0
                    onCurrentIndexChanged: tabGroup.listView?.positionViewAtIndex(tabBar.currentIndex, ListView.Contain)
                    // Scrolled under a dragged tab, which keeps to the pointer.
                    onContentXChanged: tabGroup.followDrag(tabGroup.dragSceneX)

                    // No displaced transition for the tabs that make room: Qt 6.4's list kept a tab it had moved
                    // under one and crashed at the strip's next resize.

                    Connections {
                        target: tabBar

                        function onCurrentIndexChanged() {
                            const list = tabGroup.listView;
                            if (list && list.currentIndex !== tabBar.currentIndex)
                                list.currentIndex = tabBar.currentIndex;
                        }
                    }
                }

                // Held near an end, a dragged tab scrolls the strip there.
                Timer {
                    objectName: "TabDragScrollTimer"
                    interval: tabGroup.dragScrollInterval
                    repeat: true
                    running: tabGroup.dragScrollDirection() !== 0
                    onTriggered: tabGroup.scroll(tabGroup.dragScrollDirection() * tabGroup.dragScrollStep)
                }

                Repeater {
                    model: TabsService.tabItems

                    delegate: TabButton {
                        id: tabButton

                        required property int index
                        required property ModernTab tab

                        readonly property bool selected: tabButton.index === TabsService.currentIndex
                        readonly property color backgroundColor:
                            root.tabBackground(tabButton.selected, tabButton.hovered, tabButton.down)
                        readonly property color borderColor:
                            root.tabBorder(tabButton.selected, tabButton.hovered, tabButton.down)
                        readonly property color borderBottomColor:
                            root.tabBorderBottom(tabButton.selected, tabButton.hovered, tabButton.down)
                        readonly property color foregroundColor:
                            root.tabForeground(tabButton.selected, tabButton.hovered, tabButton.down)

                        // Pressed and moved along the strip; it is drawn where the pointer takes it, over the
                        // others.
                        readonly property bool dragging: tabGroup.draggedTab === tabButton

                        objectName: "TabButton"
                        // The Tab key stops once in the strip, on the selected tab, and leaves with the next press.
                        focusPolicy: tabButton.selected ? Qt.StrongFocus : Qt.ClickFocus
                        // The list gives its items 1.
                        z: tabButton.dragging ? 2 : 1
                        // Fully drawn while dragged, as at rest.
                        opacity: 1
                        transform: Translate {
                            x: tabButton.dragging ? tabGroup.dragX - tabButton.x : 0
                        }
                        // The bar adds up its tabs' implicit widths: the width a tab takes is its implicit one.
                        implicitWidth: Math.min(Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                                         implicitContentWidth + leftPadding + rightPadding,
                                                         Theme.tabItemMinWidth),
                                                Theme.tabItemMaxWidth)
                        width: tabButton.implicitWidth
                        // The bar centres its tabs on the tallest implicit height: a height alone would lift
                        // them by the difference.
                        implicitHeight: Theme.tabItemHeight
                        leftPadding: Theme.tabViewItemHeaderPadding[0] + 1
                        topPadding: Theme.tabViewItemHeaderPadding[1] + 1
                        rightPadding: Theme.tabViewItemHeaderPadding[2] + 1
                        bottomPadding: Theme.tabViewItemHeaderPadding[3] + 1
                        text: tabButton.tab?.header ?? ""
                        onClicked: TabsService.currentIndex = tabButton.index
                        ToolTip.visible: tabButton.hovered && ToolTip.text.length > 0
                        ToolTip.text: tabButton.tab?.toolTip ?? ""
                        ToolTip.delay: 1000

                        contentItem: RowLayout {
                            spacing: 0

                            FontIcon {
                                objectName: "TabIcon"
                                Layout.alignment: Qt.AlignVCenter
                                Layout.rightMargin: Theme.tabViewItemHeaderIconMargin[2]
                                Layout.maximumWidth: Theme.tabViewItemHeaderIconSize
                                Layout.maximumHeight: Theme.tabViewItemHeaderIconSize
                                visible: (tabButton.tab?.iconGlyph ?? 0) !== 0
                                glyph: tabButton.tab?.iconGlyph ?? 0
                                size: Theme.tabViewItemHeaderIconSize
                                color: tabButton.foregroundColor
                            }

                            Label {
                                objectName: "TabHeader"
                                Layout.fillWidth: true
                                topPadding: 4
                                bottomPadding: 4
                                text: tabButton.text
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: Theme.tabViewItemHeaderFontSize
                                color: tabButton.foregroundColor
                            }

                            // Never cut: the header gives way instead.
                            Label {
                                objectName: "TabHeaderDetail"
                                Layout.minimumWidth: implicitWidth
                                visible: text.length > 0
                                topPadding: 4
                                bottomPadding: 4
                                text: tabButton.tab?.headerDetail ?? ""
                                textFormat: Text.PlainText
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: Theme.tabViewItemHeaderFontSize
                                color: tabButton.foregroundColor
                            }

                            ToolButton {
                                objectName: "CloseTabButton"
                                visible: tabButton.tab?.closable ?? true
                                Layout.leftMargin: Theme.tabViewItemHeaderCloseMargin[0]
                                Layout.preferredWidth: 24
                                Layout.preferredHeight: 24
                                focusPolicy: Qt.NoFocus
                                onClicked: root.tabCloseRequested(tabButton.index)

                                contentItem: Item {
                                    FontIcon {
                                        anchors.centerIn: parent
                                        glyph: 0xE711
                                        size: 10
                                        color: tabButton.foregroundColor
                                    }
                                }
                            }
                        }

                        background: ElevationBox {
                            objectName: "TabContainerBorder"
                            radius: Theme.overlayCornerRadius
                            color: tabButton.backgroundColor
                            borderWidth: 1
                            borderColor: tabButton.borderColor
                            borderBottomColor: tabButton.borderBottomColor

                            Behavior on color {
                                ColorAnimation {
                                    objectName: "TabBackgroundTransition"
                                    duration: Theme.fastDuration
                                }
                            }
                        }

                        // Takes the pointer from the button once it has moved far enough, so a drag never
                        // clicks; a touch pans the strip instead.
                        DragHandler {
                            id: tabDrag

                            target: null
                            enabled: root.canReorderTabs
                            acceptedButtons: Qt.LeftButton
                            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                            yAxis.enabled: false
                            onActiveChanged: {
                                if (tabDrag.active)
                                    tabGroup.beginDrag(tabButton, tabDrag.centroid.scenePressPosition.x,
                                                       tabDrag.centroid.scenePosition.x);
                                else
                                    tabGroup.endDrag(tabButton);
                            }
                            onCentroidChanged: {
                                if (tabDrag.active)
                                    tabGroup.followDrag(tabDrag.centroid.scenePosition.x);
                            }
                        }

                        TapHandler {
                            acceptedButtons: Qt.MiddleButton
                            enabled: tabButton.tab?.closable ?? true
                            onTapped: root.tabCloseRequested(tabButton.index)
                        }
                    }
                }
            }

            Item {
                id: increaseContainer

                objectName: "ScrollIncreaseButtonContainer"
                visible: tabGroup.overflowing
                x: tabGroup.width - increaseContainer.width
                width: Theme.tabViewItemRightScrollButtonContainerPadding[0] + increaseButton.width
                       + Theme.tabViewItemRightScrollButtonContainerPadding[2]
                height: parent.height

                ScrollButton {
                    id: increaseButton

                    objectName: "ScrollIncreaseButton"
                    x: Theme.tabViewItemRightScrollButtonContainerPadding[0]
                    glyph: 0xEDDA
                    onClicked: tabGroup.scroll(tabGroup.scrollStep)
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
            color: Theme.dividerStrokeColorDefault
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
            color: Theme.dividerStrokeColorDefault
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
