pragma ComponentBehavior: Bound
import QtQuick
import Tavrel.Ui

// One of the server's own web pages; the page itself stays empty, the server's page is in the web window.
WebContentPage {
    objectName: "WebContent"

    ModernWebView {
        objectName: "WebView"
        anchors.fill: parent
    }
}
