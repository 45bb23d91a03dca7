pragma ComponentBehavior: Bound

import QtQuick
import Tavrel.Ui

// One spread: the two pages side by side, faded together around a page change.
ReaderImage {
    id: root

    clip: false
    imagesRoot: imagesRoot
    leftImage: leftImage
    rightImage: rightImage

    Row {
        id: imagesRoot
        objectName: "ImagesRoot"
        anchors.centerIn: parent

        VirtualImage {
            id: leftImage

            objectName: "LeftImage"
        }
        VirtualImage {
            id: rightImage

            objectName: "RightImage"
        }
    }
}
