pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The page reader's layers over the archive page: background, the zoomable scroller with the spread (or the
// strip), the overlay's hover strip and the overlay, the close button and the page counter. Input goes to the
// reader's handlers with the kind of pointer it came from, and they decide; this file only lays the layers out.
Item {
    id: root

    required property ArchiveReader reader
    readonly property bool shown: root.reader ? root.reader.readerShown : false
    readonly property bool vertical: root.reader ? root.reader.useVerticalReader : false
    readonly property real zoom: root.reader ? root.reader.zoomFactor : 1

    Rectangle {
        id: background

        objectName: "ReaderBackground"
        anchors.fill: parent
        visible: root.shown
        opacity: 0
        color: SettingsService.useReaderBackground ? App.customReaderBackground : Theme.readerBackground
    }

    Flickable {
        id: scrollViewer

        objectName: "ScrollViewer"
        anchors.fill: parent
        visible: root.shown
        opacity: 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // In whole pixels: a spread fitted to the view fills it exactly, with no scroll bar over its edge for the
        // scale's rounding.
        contentWidth: Math.max(width, Math.round(transform.implicitWidth))
        contentHeight: Math.max(height, Math.round(transform.implicitHeight))
        // Only while there is something to scroll: a bar kept over the edge would take the taps that turn pages.
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
            visible: size < 1.0
        }
        ScrollBar.horizontal: ScrollBar {
            policy: ScrollBar.AsNeeded
            visible: size < 1.0
        }

        onWidthChanged: root.reader.scrollViewerSizeChanged()
        onHeightChanged: root.reader.scrollViewerSizeChanged()
        onContentXChanged: root.reader.viewChanged(scrollViewer.contentY, scrollViewer.contentHeight)
        onContentYChanged: root.reader.viewChanged(scrollViewer.contentY, scrollViewer.contentHeight)
        onContentHeightChanged: root.reader.viewChanged(scrollViewer.contentY, scrollViewer.contentHeight)
        onContentWidthChanged: root.reader.viewChanged(scrollViewer.contentY, scrollViewer.contentHeight)

        Connections {
            target: root.reader

            function onVerticalOffsetRequested(offset: real) {
                scrollViewer.contentY = offset;
            }
        }

        MouseArea {
            id: input

            // The pointer of the last press: a mouse event does not tell it, the press's point does.
            property PointerDevice device: null

            objectName: "ReaderInput"
            width: scrollViewer.contentWidth
            height: scrollViewer.contentHeight
            acceptedButtons: Qt.AllButtons
            // Presses are taken so that nothing beneath reacts; the release decides. A press outside the overlay
            // closes it.
            onPressed: mouse => {
                mouse.accepted = true;
                if (!overlay.contains(overlay.mapFromItem(input, mouse.x, mouse.y)))
                    root.reader.closeOverlay();
            }
            onReleased: mouse => {
                mouse.accepted = root.reader.released(mouse.x - scrollViewer.contentX, mouse.button, input.device);
            }
            onDoubleClicked: mouse => {
                mouse.accepted = root.reader.doubleTapped(mouse.x - scrollViewer.contentX, mouse.button);
            }
            onWheel: wheel => {
                // Not taken: the scroller beneath scrolls.
                wheel.accepted = root.reader.wheel(wheel.angleDelta.y, wheel.modifiers, wheel.buttons, wheel.device);
            }

            // Only watches: the press goes on to the area, which reads the kind this noted.
            PointHandler {
                id: pressPoint

                acceptedButtons: Qt.AllButtons
                onActiveChanged: {
                    if (pressPoint.active)
                        input.device = pressPoint.point.device;
                }
            }
        }

        LayoutTransformControl {
            id: transform

            objectName: "ReaderTransform"
            x: (scrollViewer.contentWidth - width) / 2
            y: (scrollViewer.contentHeight - height) / 2
            width: implicitWidth
            height: implicitHeight
            clip: false
            layoutTransform: Qt.matrix4x4(root.zoom, 0, 0, 0, 0, root.zoom, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)

            Item {
                id: readerControl

                // Given the focus by the reader when it opens, never taken from the page beneath at load.
                objectName: "ReaderControl"
                activeFocusOnTab: true
                implicitWidth: root.vertical ? strip.implicitWidth : readerImage.implicitWidth
                implicitHeight: root.vertical ? strip.implicitHeight : readerImage.implicitHeight
                onImplicitWidthChanged: root.reader.readerControlSizeChanged()
                onImplicitHeightChanged: root.reader.readerControlSizeChanged()
                Keys.onPressed: event => {
                    event.accepted = root.reader.keyDown(event.key, event.modifiers);
                }
                Keys.onReleased: event => {
                    event.accepted = root.reader.keyUp(event.key);
                }

                ReaderImageView {
                    id: readerImage

                    objectName: "ReaderImage"
                    anchors.centerIn: parent
                    width: implicitWidth
                    height: implicitHeight
                    visible: !root.vertical
                }

                Column {
                    id: strip

                    objectName: "ReaderVertical"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.vertical

                    Repeater {
                        id: stripItems

                        objectName: "ReaderVerticalItems"
                        model: root.vertical ? root.reader.spreads : null

                        delegate: ReaderImageView {
                            id: stripPage

                            required property int index
                            required property string leftImage
                            required property string rightImage

                            stripIndex: stripPage.index
                            Component.onCompleted: root.reader.addStripPage(stripPage)

                            anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                            width: implicitWidth
                            height: root.reader.spreadHeightAt(stripPage.index)
                            leftSource: stripPage.leftImage
                            rightSource: stripPage.rightImage
                            spreadHeight: root.reader.spreadHeightAt(stripPage.index)
                            autoLoad: stripPage.y + stripPage.height >= root.reader.stripWindowTop
                                && stripPage.y <= root.reader.stripWindowBottom
                        }
                    }
                }
            }
        }
    }

    // Hover alone: presses and the wheel go on to the reader beneath.
    Item {
        id: hitArea

        objectName: "ReaderThumbnailOverlayHitArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 48
        visible: root.shown

        HoverHandler {
            id: hover

            onHoveredChanged: {
                if (hover.hovered)
                    root.reader.hitAreaEntered(hover.point.device);
                else
                    root.reader.hitAreaExited();
            }
        }
    }

    // Empty and transparent: it takes no input, so the page beneath keeps its taps and its scrolling.
    Item {
        id: overlay

        objectName: "ReaderThumbnailOverlay"
        width: scrollViewer.width
        height: 342
        x: (root.width - width) / 2
        y: root.height - height
        visible: root.shown && root.reader.overlayOpen
    }

    Button {
        objectName: "ReaderCloseButton"
        anchors.top: parent.top
        anchors.right: parent.right
        width: 38
        height: 38
        flat: true
        visible: root.shown
        onClicked: {
            if (root.shown)
                root.reader.closeReader();
        }
        contentItem: FontIcon {
            glyph: 0xE711
            size: 16
        }
        background: Item {}
    }

    Text {
        objectName: "ReaderPageCounter"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 5
        visible: root.shown
        color: Theme.textPrimary
        textFormat: Text.PlainText
        text: root.reader ? root.reader.readerProgress + "/" + root.reader.pages : ""
    }

    Component.onCompleted: root.reader.attachView(background, scrollViewer, transform, readerControl, readerImage)
}
