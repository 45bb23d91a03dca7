pragma ComponentBehavior: Bound
import QtWebEngine

// The browser profile of the server's web pages (ModernWebView sets it up). Made here, through the browser
// engine's own QML module, so that the engine's libraries load with the first web page rather than with the
// program.
WebEngineProfile {}
