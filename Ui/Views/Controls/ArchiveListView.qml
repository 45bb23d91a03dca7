pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// An archive list: one grid that is its own scroller, with the search controls and the top pager as its header
// and the second pager as its footer. Only the cards in and near the viewport exist (two viewports of cache);
// recycled cards load the archive they are given next. F5 searches again; after a failed search a retry button
// lies over the grid.
FocusScope {
    id: root

    required property ArchiveList list
    readonly property SearchResultsViewModel vm: root.list.data

    objectName: "ArchiveListView"
    focus: true

    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5) {
            root.list.refreshCommand();
            event.accepted = true;
        }
    }

    // The first load runs when the list is first shown.
    onVisibleChanged: {
        if (root.visible)
            root.list.firstLoadCommand();
    }
    Component.onCompleted: {
        if (root.visible)
            root.list.firstLoadCommand();
    }

    component GlyphButton: ToolButton {
        id: glyphButton

        property int glyph
        property string toolTipText

        padding: 8
        ToolTip.visible: glyphButton.hovered && glyphButton.toolTipText.length > 0
        ToolTip.text: glyphButton.toolTipText
        ToolTip.delay: 1000
        Accessible.name: glyphButton.toolTipText

        contentItem: Item {
            implicitWidth: 14
            implicitHeight: 14

            FontIcon {
                anchors.centerIn: parent
                glyph: glyphButton.glyph
                size: 14
                color: glyphButton.enabled ? Theme.textFillColorPrimary : Theme.textFillColorDisabled
            }
        }
    }

    // The search box: suggestions as the user types, a search on Enter, on the Find button or on a chosen
    // suggestion; the clear button empties it.
    component SearchBox: TextField {
        id: box

        required property ArchiveList list
        readonly property TextListModel suggestions: box.list.data.suggestions

        // The user is typing: suggestions that come after the last keystroke (their index is made on a worker)
        // still drop down, until the box is left, a suggestion or search is chosen or Escape closes them.
        property bool offering: false

        function choose(text: string): void {
            box.offering = false;
            suggestionsPopup.close();
            // The box follows the list's text, which the search sets.
            box.list.submitSearch(text);
        }

        objectName: "SearchBox"
        width: Math.max(300, box.implicitWidth)
        enabled: box.list.data.controlsEnabled
        placeholderText: Strings.get("/Tabs/Archives/Search/PlaceholderText")
        rightPadding: boxButtons.width + 8
        text: box.list.searchText
        onTextEdited: {
            box.list.searchText = box.text;
            box.list.fillSuggestions(box.text);
            box.offering = box.text.length > 0;
            suggestionList.currentIndex = -1;
            if (suggestionList.count > 0)
                suggestionsPopup.open();
            else
                suggestionsPopup.close();
        }
        onTextChanged: {
            // The clear button and a restored search change the text from outside.
            if (box.list.searchText !== box.text)
                box.list.searchText = box.text;
        }

        onActiveFocusChanged: {
            if (!box.activeFocus)
                box.offering = false;
        }

        Connections {
            target: box.suggestions

            function onModelReset() {
                if (box.offering && box.activeFocus && box.suggestions.rowCount() > 0)
                    suggestionsPopup.open();
            }
        }

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Down && suggestionsPopup.opened) {
                suggestionList.currentIndex = Math.min(suggestionList.currentIndex + 1, suggestionList.count - 1);
                event.accepted = true;
            } else if (event.key === Qt.Key_Up && suggestionsPopup.opened) {
                suggestionList.currentIndex = Math.max(suggestionList.currentIndex - 1, -1);
                event.accepted = true;
            } else if (event.key === Qt.Key_Escape && suggestionsPopup.opened) {
                box.offering = false;
                suggestionsPopup.close();
                event.accepted = true;
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                // Enter takes the highlighted suggestion while the drop-down shows one.
                const chosen = suggestionsPopup.opened && suggestionList.currentIndex >= 0;
                const item = chosen ? suggestionList.currentItem as ItemDelegate : null;
                box.choose(item ? item.text : box.text);
                event.accepted = true;
            }
        }

        Row {
            id: boxButtons

            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            ToolButton {
                objectName: "ClearSearchButton"
                padding: 4
                onClicked: box.list.clearSearch()

                contentItem: Item {
                    implicitWidth: 14
                    implicitHeight: 14

                    FontIcon {
                        anchors.centerIn: parent
                        glyph: 0xE106
                        size: 14
                    }
                }
            }

            ToolButton {
                objectName: "FindButton"
                padding: 4
                onClicked: box.choose(box.text)

                contentItem: Item {
                    implicitWidth: 14
                    implicitHeight: 14

                    FontIcon {
                        anchors.centerIn: parent
                        glyph: 0xE11A
                        size: 14
                    }
                }
            }
        }

        Popup {
            id: suggestionsPopup

            objectName: "SuggestionsPopup"
            y: box.height
            width: box.width
            height: Math.min(400, suggestionList.contentHeight + 8)
            padding: 4
            // The box keeps the keys while the list shows.
            focus: false
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

            ListView {
                id: suggestionList

                anchors.fill: parent
                objectName: "SuggestionList"
                clip: true
                model: box.suggestions
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: suggestion

                    required property int index
                    // The row's roles: a suggestion is its display text.
                    required property var model
                    readonly property string suggestionText: suggestion.model.display

                    objectName: "Suggestion"
                    width: suggestionList.width
                    text: suggestion.suggestionText
                    highlighted: suggestionList.currentIndex === suggestion.index
                    onClicked: box.choose(suggestion.suggestionText)

                    contentItem: Label {
                        text: suggestion.suggestionText
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }
    }

    // Rows of cards below the search panel, the second pager below the last row.
    ArchiveGrid {
        id: grid

        anchors.fill: parent
        model: root.vm.archiveList
        topMargin: searchPanel.height
        bottomMargin: pagerPanel.height
        onInvoked: (index, select) => root.list.itemClick(index, select)

        // The search panel and the bottom pager scroll with the cards: Qt 6.4's grid makes its own header and
        // footer in a context that this file's bound components refuse, so both lie in the grid's content
        // instead, in the margins kept for them above the first row and below the last.
        Column {
            id: searchPanel

            objectName: "ArchiveListSearchPanel"
            parent: grid.contentItem
            x: grid.contentX
            y: -searchPanel.height
            width: grid.width
            topPadding: 10
            bottomPadding: 10
            spacing: 0

            SearchBox {
                anchors.horizontalCenter: parent.horizontalCenter
                list: root.list
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 10
                spacing: 10

                Button {
                    objectName: "UntaggedToggle"
                    width: 150
                    enabled: root.vm.controlsEnabled
                    checked: root.vm.untaggedOnly
                    text: Strings.get("/Tabs/Archives/Untagged/Content")
                    onClicked: {
                        root.vm.untaggedOnly = !root.vm.untaggedOnly;
                        root.list.filterToggled();
                    }
                }

                Button {
                    objectName: "NewToggle"
                    width: 150
                    enabled: root.vm.controlsEnabled
                    checked: root.vm.newOnly
                    text: Strings.get("/Tabs/Archives/New/Content")
                    onClicked: {
                        root.vm.newOnly = !root.vm.newOnly;
                        root.list.filterToggled();
                    }
                }

                Button {
                    objectName: "RandomButton"
                    width: 150
                    visible: root.list.randomVisible
                    enabled: root.vm.controlsEnabled
                    text: Strings.get("/Tabs/Archives/Random/Content")
                    onClicked: root.list.randomCommand()
                }
            }

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                topPadding: 10
                spacing: 10

                GlyphButton {
                    objectName: "ArchiveStyleButton"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.list.archiveStyleButtonVisibility
                    enabled: root.vm.controlsEnabled
                    glyph: 0xECA5
                    toolTipText: Strings.get("/Settings/General/ArchivesStyle/Title")
                }

                GlyphButton {
                    id: orderButton

                    objectName: "OrderButton"
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: root.vm.controlsEnabled
                    glyph: 0xE8CB
                    toolTipText: Strings.get("/Tabs/Archives/Order/ToolTipService/ToolTip")
                    onClicked: orderMenu.popup(orderButton, 0, orderButton.height)

                    Menu {
                        id: orderMenu

                        objectName: "OrderMenu"

                        MenuItem {
                            id: ascending

                            objectName: "AscFlyoutItem"
                            checkable: true
                            checked: root.list.ascendingMarked
                            text: Strings.get("/Tabs/Archives/OrderAsc/Text")
                            onTriggered: {
                                // The marks stay what the settings say; only the order changes.
                                ascending.checked = Qt.binding(() => root.list.ascendingMarked);
                                root.list.orderChosen("Ascending");
                            }
                        }

                        MenuItem {
                            id: descending

                            objectName: "DesFlyoutItem"
                            checkable: true
                            checked: root.list.descendingMarked
                            text: Strings.get("/Tabs/Archives/OrderDesc/Text")
                            onTriggered: {
                                descending.checked = Qt.binding(() => root.list.descendingMarked);
                                root.list.orderChosen("Descending");
                            }
                        }
                    }
                }

                ComboBox {
                    id: sortBox

                    objectName: "SortByBox"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(150, sortBox.implicitWidth)
                    enabled: root.vm.controlsEnabled
                    model: root.vm.sortBy
                    textRole: "display"
                    currentIndex: root.vm.sortByIndex
                    displayText: sortBox.currentIndex < 0 ? Strings.get("/Tabs/Archives/SortBy/PlaceholderText")
                                                          : sortBox.currentText
                    onActivated: index => {
                        root.vm.sortByIndex = index;
                        sortBox.currentIndex = Qt.binding(() => root.vm.sortByIndex);
                    }
                }

                GlyphButton {
                    objectName: "ClearSortButton"
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: root.vm.controlsEnabled
                    glyph: 0xE894
                    toolTipText: Strings.get("/Tabs/Archives/Clear/ToolTipService/ToolTip")
                    onClicked: root.list.clearSort()
                }

                Item {
                    width: 32
                    height: 1
                    visible: root.list.archiveStyleButtonVisibility
                }
            }

            Item {
                width: parent.width
                height: 10
            }

            PagerControl {
                objectName: "TopPager"
                anchors.horizontalCenter: parent.horizontalCenter
                numberOfPages: root.vm.totalPages
                selectedPageIndex: root.vm.page
                enabled: root.vm.controlsEnabled
                onSelectedIndexChanged: (newPageIndex, previousPageIndex) => root.list.pageChosen(newPageIndex)
            }
        }

        Item {
            id: pagerPanel

            objectName: "ArchiveListPagerPanel"
            parent: grid.contentItem
            x: grid.contentX
            y: grid.rows * grid.cellHeight
            width: grid.width
            height: bottomPager.implicitHeight + 20

            PagerControl {
                id: bottomPager

                objectName: "BottomPager"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: parent.verticalCenter
                numberOfPages: root.vm.totalPages
                selectedPageIndex: root.vm.page
                enabled: root.vm.controlsEnabled
                onSelectedIndexChanged: (newPageIndex, previousPageIndex) => root.list.pageChosen(newPageIndex)
            }
        }
    }

    Button {
        objectName: "RetryButton"
        anchors.centerIn: parent
        visible: root.vm.refreshOnErrorButton
        text: Strings.get("/Generic/RetryBtn/Content")
        onClicked: root.list.refreshCommand()
    }
}
