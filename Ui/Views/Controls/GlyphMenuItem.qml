pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A menu entry with its symbol glyph before its text. Hidden, it takes no room in the menu.
MenuItem {
    id: glyphItem

    property int glyph

    height: glyphItem.visible ? glyphItem.implicitHeight : 0
    contentItem: Row {
        spacing: 12

        FontIcon {
            objectName: "MenuItemGlyph"
            anchors.verticalCenter: parent.verticalCenter
            glyph: glyphItem.glyph
            size: 16
        }

        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: glyphItem.text
        }
    }
}
