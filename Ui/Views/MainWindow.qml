pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

ApplicationWindow {
    id: window

    title: "Tavrel"
    minimumWidth: 500
    minimumHeight: 320
    width: 1280
    height: 800
    visible: true
    // The theme's, not the palette's: under a chosen theme, or the portal's scheme, the two differ.
    color: Theme.solidBackgroundFillColorBase

    onClosing: (close) => { close.accepted = App.windowClosing(); }

    Root {
        objectName: "Root"
        anchors.fill: parent
    }
}
