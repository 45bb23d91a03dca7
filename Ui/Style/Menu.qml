// Not bound: the menu creates its delegate (one item per action) from C++, outside this file's context, and a bound component cannot be made there.
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A flyout menu: rounded 8, a hairline border on the flyout colour, as wide as its widest entry shown and kept
// inside the window (margins 0) wherever it pops up.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 0
    padding: 4
    overlap: 1
    font.pixelSize: Theme.bodyFontSize

    delegate: MenuItem { }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: Theme.fastDuration }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: Theme.fastDuration }
    }

    contentItem: ListView {
        // The list lays its entries out at its own width; without this the menu keeps its least width and a
        // long entry is cut off.
        implicitWidth: {
            let widest = 0;
            for (let i = 0; i < control.count; ++i) {
                const entry = control.itemAt(i);
                if (entry && entry.visible)
                    widest = Math.max(widest, entry.implicitWidth);
            }
            return widest;
        }
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: control.currentIndex
    }

    background: Rectangle {
        implicitWidth: 160
        implicitHeight: 36
        radius: Theme.overlayCornerRadius
        color: Theme.flyoutBackground
        border.width: 1
        border.color: Theme.surfaceStrokeColorFlyout
    }

    T.Overlay.modal: Rectangle {
        color: "transparent"
    }
}
