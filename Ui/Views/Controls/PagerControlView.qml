pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Tavrel.Ui

// The pager's look: first and previous hugging the page box from the left, next and last from the right, the
// box ("Page", the drop-down, "of", the total) in the middle. The buttons stay enabled at the ends; the pager
// keeps the index in range instead.
Item {
    id: root

    required property PagerControl pager

    implicitWidth: firstButtons.implicitWidth + boxPanels.implicitWidth + lastButtons.implicitWidth
    implicitHeight: Math.max(boxPanels.implicitHeight, firstButtons.implicitHeight)

    component NavigationButton: T.Button {
        id: button

        property int glyph
        property string toolTipText

        implicitWidth: 40
        implicitHeight: 40
        Accessible.name: button.toolTipText
        ToolTip.visible: button.hovered
        ToolTip.text: button.toolTipText
        ToolTip.delay: 1000

        contentItem: Item {
            // In the button's own font size, the text size of controls: the theme sets none.
            FontIcon {
                objectName: "NavigationGlyph"
                anchors.centerIn: parent
                glyph: button.glyph
                size: Theme.controlContentThemeFontSize
                Accessible.ignored: true
                color: !button.enabled ? Theme.pagerControlPageNavigationButtonForegroundDisabled
                     : button.down ? Theme.pagerControlPageNavigationButtonForegroundPressed
                     : button.hovered ? Theme.pagerControlPageNavigationButtonForegroundPointerOver
                     : Theme.textFillColorPrimary
            }
        }
        background: Rectangle {
            objectName: "NavigationBackground"
            radius: Theme.controlCornerRadius
            color: !button.enabled ? Theme.pagerControlPageNavigationButtonBackgroundDisabled
                 : button.down ? Theme.pagerControlPageNavigationButtonBackgroundPressed
                 : button.hovered ? Theme.pagerControlPageNavigationButtonBackgroundPointerOver
                 : Theme.subtleFillColorTransparent
        }
    }

    Row {
        id: firstButtons

        anchors.right: boxPanels.left
        anchors.verticalCenter: root.verticalCenter

        NavigationButton {
            objectName: "FirstPageButton"
            glyph: 0xE892
            toolTipText: "First page"
            onClicked: root.pager.firstButtonClicked()
        }
        NavigationButton {
            objectName: "PreviousPageButton"
            glyph: 0xE76B
            toolTipText: "Previous page"
            onClicked: root.pager.previousButtonClicked()
        }
    }

    Row {
        id: boxPanels

        objectName: "BoxPanels"
        x: Math.max(firstButtons.implicitWidth, (root.width - boxPanels.implicitWidth) / 2)
        anchors.verticalCenter: root.verticalCenter

        Label {
            objectName: "PrefixTextLabel"
            anchors.verticalCenter: boxPanels.verticalCenter
            leftPadding: 5
            rightPadding: 5
            textFormat: Text.PlainText
            text: root.pager.prefixText
        }
        ComboBox {
            id: comboBoxDisplay

            objectName: "ComboBoxDisplay"
            anchors.verticalCenter: boxPanels.verticalCenter
            model: root.pager.pages
            textRole: "display"
            // The pager drives the selection: a choice goes to it, and it may correct it.
            currentIndex: root.pager.comboBoxIndex
            onActivated: index => root.pager.comboBoxSelectionChanged(index)
        }
        Label {
            objectName: "SuffixTextLabel"
            anchors.verticalCenter: boxPanels.verticalCenter
            leftPadding: 5
            textFormat: Text.PlainText
            text: root.pager.suffixText
        }
        Label {
            objectName: "TotalNumberOfPagesLabel"
            anchors.verticalCenter: boxPanels.verticalCenter
            leftPadding: 5
            rightPadding: 5
            textFormat: Text.PlainText
            text: String(root.pager.numberOfPages)
        }
    }

    Row {
        id: lastButtons

        anchors.left: boxPanels.right
        anchors.verticalCenter: root.verticalCenter

        NavigationButton {
            objectName: "NextPageButton"
            glyph: 0xE76C
            toolTipText: "Next page"
            onClicked: root.pager.nextButtonClicked()
        }
        NavigationButton {
            objectName: "LastPageButton"
            glyph: 0xE893
            toolTipText: "Last page"
            onClicked: root.pager.lastButtonClicked()
        }
    }
}
