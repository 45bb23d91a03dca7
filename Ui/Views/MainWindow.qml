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

    onClosing: (close) => { close.accepted = App.windowClosing(); }

    Root {
        objectName: "Root"
        anchors.fill: parent
    }
}
