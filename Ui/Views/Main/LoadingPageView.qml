pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// The splash in the middle third; below it the busy ring, the update's progress, the status lines and, after
// a failed connection, the two ways on. Everything shown comes from the shared loading view model.
Item {
    id: root

    required property LoadingPage page

    // Three rows of equal height: nothing, the splash, then the rest hung from the top of the last row.
    Item {
        id: middleRow

        y: root.height / 3
        width: root.width
        height: root.height / 3

        Image {
            objectName: "Splash"
            anchors.centerIn: parent
            width: 620
            height: 300
            sourceSize.width: 620
            sourceSize.height: 300
            source: "qrc:/Tavrel/Ui/Assets/SplashScreen.svg"
            // Drawn on a worker: the window's first frame, which holds the UI thread until it is on screen,
            // does not wait for it.
            asynchronous: true
        }
    }

    Item {
        id: lastRow

        y: root.height * 2 / 3
        width: root.width
        height: root.height / 3

        BusyIndicator {
            objectName: "LoadingRing"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            width: 40
            height: 40
            running: LoadingPageViewModel.active
            visible: LoadingPageViewModel.active
        }

        ProgressBar {
            objectName: "UpdateProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            anchors.topMargin: 18
            width: 200
            from: 0
            to: 1
            value: LoadingPageViewModel.progress
            visible: LoadingPageViewModel.updating
        }

        Column {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.top: parent.top
            width: lastRow.width

            Label {
                objectName: "Status"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 18
                textFormat: Text.PlainText
                text: LoadingPageViewModel.status
            }

            Item {
                width: 1
                height: 5
            }

            Label {
                objectName: "StatusSub"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: 17
                textFormat: Text.PlainText
                text: LoadingPageViewModel.statusSub
            }

            Row {
                objectName: "RetryButtons"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: LoadingPageViewModel.retry

                Item {
                    width: 150
                    height: changeButton.implicitHeight

                    Button {
                        id: changeButton

                        objectName: "ChangeProfileButton"
                        anchors.centerIn: parent
                        text: Strings.get("/Pages/LoadingPage/ChangeProfile/Content")
                        onClicked: LoadingPageViewModel.changeCommand()
                    }
                }

                Item {
                    width: 150
                    height: retryButton.implicitHeight

                    Button {
                        id: retryButton

                        objectName: "RetryButton"
                        anchors.centerIn: parent
                        text: Strings.get("/Pages/LoadingPage/Retry/Content")
                        enabled: LoadingPageViewModel.canConnect
                        onClicked: LoadingPageViewModel.connectCommand()
                    }
                }
            }
        }
    }
}
