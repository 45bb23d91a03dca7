pragma ComponentBehavior: Bound

import QtQuick
import Tavrel.Ui

// One spread: the two pages side by side, faded together around a page change.
ReaderImage {
    id: root

    clip: false

    Row {
        id: imagesRoot
        objectName: "ImagesRoot"
        anchors.centerIn: parent

        VirtualImage {
            objectName: "LeftImage"
        }
        VirtualImage {
            objectName: "RightImage"
        }
    }
}
