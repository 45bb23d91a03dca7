pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavrel.Ui

// A stand-in until the page's rows are built: its title alone.
ModernBasePage {
    objectName: "SettingsReader"

    Label {
        x: 10
        text: Strings.get("/Settings/ReaderPage/Title")
    }
}
