pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The frame in which every page is shown. A new page replaces the old one; nothing can be navigated back to.
Item {
    id: root

    property Page shownPage: null

    Component.onCompleted: Platform.setRoot(root)

    StackView {
        id: frameContent

        objectName: "FrameContent"
        anchors.fill: parent
        onBusyChanged: {
            if (!frameContent.busy)
                Platform.frameSettled();
        }

        replaceEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
                NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 250; easing.type: Easing.OutCubic }
            }
        }
        replaceExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150 }
        }
    }

    Connections {
        target: Platform
        function onPageRequested(page: Page, view: url, animated: bool) {
            if (root.shownPage)
                root.shownPage.navigatingFrom();
            root.shownPage = null;
            const shown = frameContent.replace(null, view, { page: page },
                                               animated ? StackView.ReplaceTransition : StackView.Immediate);
            if (!frameContent.busy)
                Platform.frameSettled();
            if (!shown)
                return;
            root.shownPage = page;
            page.shown();
        }
    }
}
