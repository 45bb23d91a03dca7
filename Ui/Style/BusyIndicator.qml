pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Tavrel.Ui

// The progress ring: an accent arc turning round.
T.BusyIndicator {
    id: control

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    padding: 2

    contentItem: Canvas {
        implicitWidth: 32
        implicitHeight: 32
        opacity: control.running ? 1 : 0
        visible: opacity > 0

        property color stroke: Theme.accentFillColorDefault
        onStrokeChanged: (control.contentItem as Canvas).requestPaint()
        onPaint: {
            const ring = control.contentItem as Canvas;
            const context = ring.getContext("2d");
            context.reset();
            const lineWidth = Math.max(2, Math.round(ring.width / 10));
            context.lineWidth = lineWidth;
            context.lineCap = "round";
            context.strokeStyle = Theme.accentFillColorDefault;
            context.beginPath();
            const radius = Math.min(ring.width, ring.height) / 2 - lineWidth;
            context.arc(ring.width / 2, ring.height / 2, radius, 0, Math.PI * 1.4);
            context.stroke();
        }

        Behavior on opacity { NumberAnimation { duration: Theme.normalDuration } }

        RotationAnimator on rotation {
            running: control.running && control.visible
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
        }
    }
}
