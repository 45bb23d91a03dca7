pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A colour picker that lives in the page rather than in a modal dialog: a saturation and value square for the
// hue picked on the strip beside it, an opacity strip, a swatch and the colour's "#aarrggbb" text. It shows
// `color` and never writes it: every drag, click or typed text emits colorEdited() with the new colour, and
// the owner stores it. The hue is kept while the colour has none (a grey, black or white), so dragging through
// the square's edge does not lose it.
Item {
    id: root

    property color color: "black"

    // The colour as the picker holds it, each from 0 to 1.
    readonly property alias hue: state.hue
    readonly property alias saturation: state.saturation
    readonly property alias brightness: state.brightness
    readonly property alias alpha: state.alpha

    signal colorEdited(color color)

    implicitWidth: square.width + 12 + hueStrip.width + 12 + alphaStrip.width
    implicitHeight: square.height + 12 + hexRow.implicitHeight

    QtObject {
        id: state

        property real hue: 0
        property real saturation: 0
        property real brightness: 0
        property real alpha: 1
    }

    // Takes an outside colour; a grey keeps the hue held.
    function follow(colour: color): void {
        if (colour.hsvHue >= 0 && colour.hsvSaturation > 0)
            state.hue = colour.hsvHue;
        state.saturation = colour.hsvSaturation;
        state.brightness = colour.hsvValue;
        state.alpha = colour.a;
        if (!hex.activeFocus)
            hex.text = root.hexText(colour);
    }

    function hexText(colour: color): string {
        const part = v => ("0" + Math.round(v * 255).toString(16)).slice(-2);
        return "#" + part(colour.a) + part(colour.r) + part(colour.g) + part(colour.b);
    }

    // The user's pick, each part from 0 to 1 (out of range is held at the edge).
    function pick(h: real, s: real, v: real, a: real): void {
        const clamp = x => Math.max(0, Math.min(1, x));
        state.hue = clamp(h);
        state.saturation = clamp(s);
        state.brightness = clamp(v);
        state.alpha = clamp(a);
        const picked = Qt.hsva(state.hue, state.saturation, state.brightness, state.alpha);
        hex.text = root.hexText(picked);
        root.colorEdited(picked);
    }

    function pickText(text: string): bool {
        const typed = text.trim();
        if (!/^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$/.test(typed)) {
            hex.text = root.hexText(root.color);
            return false;
        }
        const picked = Qt.color(typed);
        root.follow(picked);
        root.colorEdited(picked);
        return true;
    }

    onColorChanged: root.follow(root.color)
    Component.onCompleted: root.follow(root.color)

    Rectangle {
        id: square

        objectName: "ColorSquare"
        width: 180
        height: 180
        radius: 4
        color: Qt.hsva(state.hue, 1, 1, 1)

        Rectangle {
            anchors.fill: parent
            radius: 4
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "white" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 4
            border.color: Theme.controlStrokeColorSecondary
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: "black" }
            }
        }
        Rectangle {
            objectName: "ColorSquareThumb"
            width: 14
            height: 14
            radius: 7
            x: state.saturation * square.width - width / 2
            y: (1 - state.brightness) * square.height - height / 2
            color: "transparent"
            border.width: 2
            border.color: state.brightness > 0.5 ? "black" : "white"
        }
        MouseArea {
            anchors.fill: parent
            function at(mouse: var): void {
                root.pick(state.hue, mouse.x / square.width, 1 - mouse.y / square.height, state.alpha);
            }
            onPressed: mouse => at(mouse)
            onPositionChanged: mouse => at(mouse)
        }
    }

    Rectangle {
        id: hueStrip

        objectName: "HueStrip"
        anchors.left: square.right
        anchors.leftMargin: 12
        width: 20
        height: square.height
        radius: 4
        gradient: Gradient {
            GradientStop { position: 0 / 6; color: "#ff0000" }
            GradientStop { position: 1 / 6; color: "#ffff00" }
            GradientStop { position: 2 / 6; color: "#00ff00" }
            GradientStop { position: 3 / 6; color: "#00ffff" }
            GradientStop { position: 4 / 6; color: "#0000ff" }
            GradientStop { position: 5 / 6; color: "#ff00ff" }
            GradientStop { position: 1; color: "#ff0000" }
        }
        Rectangle {
            width: parent.width + 4
            height: 4
            x: -2
            y: state.hue * hueStrip.height - height / 2
            color: "transparent"
            border.width: 1
            border.color: Theme.textFillColorPrimary
        }
        MouseArea {
            anchors.fill: parent
            function at(mouse: var): void {
                root.pick(mouse.y / hueStrip.height, state.saturation, state.brightness, state.alpha);
            }
            onPressed: mouse => at(mouse)
            onPositionChanged: mouse => at(mouse)
        }
    }

    Rectangle {
        id: alphaStrip

        objectName: "AlphaStrip"
        anchors.left: hueStrip.right
        anchors.leftMargin: 12
        width: 20
        height: square.height
        radius: 4
        border.color: Theme.controlStrokeColorSecondary
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.hsva(state.hue, state.saturation, state.brightness, 1) }
            GradientStop { position: 1; color: "transparent" }
        }
        Rectangle {
            width: parent.width + 4
            height: 4
            x: -2
            y: (1 - state.alpha) * alphaStrip.height - height / 2
            color: "transparent"
            border.width: 1
            border.color: Theme.textFillColorPrimary
        }
        MouseArea {
            anchors.fill: parent
            function at(mouse: var): void {
                root.pick(state.hue, state.saturation, state.brightness, 1 - mouse.y / alphaStrip.height);
            }
            onPressed: mouse => at(mouse)
            onPositionChanged: mouse => at(mouse)
        }
    }

    Row {
        id: hexRow

        anchors.top: square.bottom
        anchors.topMargin: 12
        spacing: 12

        Rectangle {
            objectName: "ColorSwatch"
            width: 32
            height: 32
            radius: 4
            color: root.color
            border.color: Theme.controlStrokeColorSecondary
        }
        TextField {
            id: hex

            objectName: "ColorText"
            width: 120
            onEditingFinished: root.pickText(hex.text)
        }
    }
}
