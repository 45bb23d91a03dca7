pragma ComponentBehavior: Bound
import QtQuick
import QtWebEngine
import Tavrel.Ui

// The browser window of a ModernWebView: every navigation is put to the owner first, and whatever a page asks
// beyond being shown (new windows, permissions, a certificate that does not hold) is refused.
Window {
    id: root

    required property ModernWebView owner
    required property WebEngineProfile profile

    // Starts a navigation, which the owner is asked about like any other.
    function load(address: var): void {
        browser.url = address;
    }

    width: 1100
    height: 760
    color: Theme.solidBackgroundFillColorBase

    WebEngineView {
        id: browser

        objectName: "Browser"
        anchors.fill: parent
        profile: root.profile
        settings.javascriptCanOpenWindows: false
        settings.allowWindowActivationFromJavaScript: false

        // The owner goes before the window it closes: what comes in between is refused.
        onNavigationRequested: (request) => {
            if (!root.owner || root.owner.navigationStarting(request.url, request.isMainFrame))
                request.reject();
        }
        onLoadingChanged: (loadingInfo) => {
            if (!root.owner)
                return;
            if (loadingInfo.status === WebEngineView.LoadSucceededStatus) {
                root.owner.navigationCompleted(true);
                browser.runJavaScript(root.owner.styleScript);
            } else if (loadingInfo.status === WebEngineView.LoadFailedStatus) {
                root.owner.navigationCompleted(false);
            }
        }
        // Left unanswered, a request for a new window opens none.
        onNewWindowRequested: (request) => {}
        onCertificateError: (error) => error.rejectCertificate()
        onFeaturePermissionRequested: (securityOrigin, feature) => browser.grantFeaturePermission(securityOrigin,
                                                                                                  feature, false)
        onFileSystemAccessRequested: (request) => request.reject()
        onRegisterProtocolHandlerRequested: (request) => request.reject()
        onQuotaRequested: (request) => request.reject()
    }
}
