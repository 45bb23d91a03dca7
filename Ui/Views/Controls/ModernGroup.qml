pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// A titled group of settings rows: the bold title (none when empty), then the rows declared inside, 3 apart,
// each as wide as the group. Groups that follow each other stand 32 apart.
Item {
    id: root

    property string title: ""
    default property list<Item> items

    Animations.reposition: true
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 32

    function placeRows(): void {
        for (let i = 0; i < root.items.length; ++i) {
            const row = root.items[i];
            row.parent = rows;
            row.width = Qt.binding(() => rows.width);
        }
    }

    Component.onCompleted: root.placeRows()
    onItemsChanged: root.placeRows()

    Column {
        id: column

        width: root.width
        spacing: 0

        Text {
            objectName: "GroupTitle"
            x: 1
            bottomPadding: 8
            visible: root.title !== ""
            text: root.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyStrongFontSize
            font.weight: Font.Bold
            color: Theme.textFillColorPrimary
        }

        Column {
            id: rows

            objectName: "GroupRows"
            width: column.width
            spacing: 3
        }
    }
}
