pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// A flyout: as big as what it holds, on the flyout colour with a hairline border, rounded 8, and kept inside
// the window wherever it is asked to open (a flyout next to a card at the window's edge moves in rather than
// being cut off).
T.Popup {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: 0
    padding: 12

    background: Rectangle {
        color: Theme.flyoutBackground
        border.color: Theme.surfaceStrokeColorFlyout
        border.width: 1
        radius: Theme.overlayCornerRadius
    }

    T.Overlay.modal: Rectangle {
        color: "#80000000"
    }

    T.Overlay.modeless: Rectangle {
        color: "#1f000000"
    }
}
