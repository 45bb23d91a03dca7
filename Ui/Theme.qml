pragma Singleton
import QtQuick
import Tavrel.Ui

// The colours and measures the views share, for the light and the dark theme.
QtObject {
    readonly property bool dark: Platform.darkTheme

    readonly property color accent: dark ? "#60cdff" : "#005fb8"
    readonly property color textPrimary: dark ? "#ffffff" : "#1b1b1b"
    readonly property color textFillColorSecondary: dark ? "#c5c5c5" : "#5d5d5d"
    readonly property color solidBackgroundFillColorBase: dark ? "#202020" : "#f3f3f3"
    readonly property color expanderHeaderBackground: dark ? "#2b2b2b" : "#fbfbfb"
    readonly property color expanderHeaderBorderBrush: dark ? "#1d1d1d" : "#e5e5e5"
    readonly property int expanderHeaderBorderThickness: 1
    readonly property int controlCornerRadius: 4
    readonly property int overlayCornerRadius: 8
    readonly property int expanderHeaderPadding: 16
    readonly property color safeAreaColor: dark ? "#202020" : "#f3f3f3"
    readonly property color readerBackground: dark ? "#000000" : "#000000"
    readonly property color errorText: "#ffff4141"
}
