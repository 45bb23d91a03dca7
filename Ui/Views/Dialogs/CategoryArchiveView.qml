pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavrel.Ui

// The category dialog: a search box over the server's static categories, one check box each. A click asks the
// dialog for the other state; the box shows what the view model holds, so a refused change turns back by itself.
ContentDialogView {
    id: root

    readonly property CategoryArchive categoryDialog: root.dialog as CategoryArchive

    objectName: "CategoryArchiveDialog"

    // Before the closing animation: a click that lands meanwhile must not reach the server.
    onAboutToHide: root.categoryDialog?.suppressChanges()

    ColumnLayout {
        width: root.availableWidth
        spacing: 5

        TextField {
            id: searchBox

            objectName: "CategorySearch"
            Layout.fillWidth: true
            placeholderText: Strings.get("/Dialogs/CategoryArchive/Search/PlaceholderText")
            onTextChanged: root.categoryDialog?.data.search(searchBox.text)
        }

        BusyIndicator {
            objectName: "CategoriesLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: root.categoryDialog?.loading ?? false
            running: visible
        }

        ListView {
            id: categoriesList

            objectName: "CategoriesList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(categoriesList.contentHeight, 400)
            Layout.maximumHeight: 400
            implicitWidth: 320
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.categoryDialog?.data.categories ?? null

            ScrollBar.vertical: ScrollBar {}

            delegate: CheckBox {
                id: row

                required property int index
                required property string name
                required property bool selected
                required property bool pending

                objectName: "CategoryRow"
                width: categoriesList.width
                text: row.name
                // The state is the view model's: a click only asks for the change.
                checkable: false
                checked: row.selected
                opacity: row.pending ? 0.6 : 1.0
                onClicked: root.categoryDialog?.toggleRow(row.index)

                contentItem: Label {
                    text: row.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: row.indicator && !row.mirrored ? row.indicator.width + row.spacing : 0
                    rightPadding: row.indicator && row.mirrored ? row.indicator.width + row.spacing : 0
                }
            }
        }
    }
}
