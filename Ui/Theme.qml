pragma Singleton
import QtQuick
import Tavrel.Ui

// The colours and measures the views and the controls style share, for the light and the dark theme: the
// Fluent palette (its token names in lowerCamelCase) and the program's own surfaces. Everything follows
// Platform.darkTheme at once, so a change of the theme needs no reload.
QtObject {
    readonly property bool dark: Platform.darkTheme

    // Accent (the default blue of the Fluent palette).
    readonly property color accent: dark ? "#60cdff" : "#005fb8"
    readonly property color accentFillColorDefault: accent
    readonly property color accentFillColorSecondary: dark ? "#e660cdff" : "#e6005fb8"
    readonly property color accentFillColorTertiary: dark ? "#cc60cdff" : "#cc005fb8"
    readonly property color accentFillColorDisabled: dark ? "#28ffffff" : "#37000000"
    readonly property color accentTextFillColorPrimary: dark ? "#99ebff" : "#003e92"
    readonly property color accentTextFillColorSecondary: dark ? "#99ebff" : "#001a68"
    readonly property color accentTextFillColorTertiary: dark ? "#60cdff" : "#005fb8"
    readonly property color accentTextFillColorDisabled: dark ? "#5dffffff" : "#5c000000"
    readonly property color systemAccentColorLight3: "#99ebff"
    readonly property color systemAccentColorDark3: "#003e92"

    // Text.
    readonly property color textPrimary: dark ? "#ffffff" : "#e4000000"
    readonly property color textFillColorPrimary: textPrimary
    readonly property color textFillColorSecondary: dark ? "#c5ffffff" : "#9e000000"
    readonly property color textFillColorTertiary: dark ? "#87ffffff" : "#72000000"
    readonly property color textFillColorDisabled: dark ? "#5dffffff" : "#5c000000"
    readonly property color textOnAccentFillColorPrimary: dark ? "#000000" : "#ffffff"
    readonly property color textOnAccentFillColorSecondary: dark ? "#80000000" : "#b3ffffff"
    readonly property color textOnAccentFillColorDisabled: dark ? "#87ffffff" : "#ffffff"
    readonly property color hyperlinkForeground: dark ? "#99ebff" : "#003e92"
    readonly property color errorText: "#ffff4141"

    // Control fills and strokes.
    readonly property color controlFillColorDefault: dark ? "#0fffffff" : "#b3ffffff"
    readonly property color controlFillColorSecondary: dark ? "#15ffffff" : "#80f9f9f9"
    readonly property color controlFillColorTertiary: dark ? "#08ffffff" : "#4df9f9f9"
    readonly property color controlFillColorDisabled: dark ? "#0bffffff" : "#4df9f9f9"
    readonly property color controlFillColorInputActive: dark ? "#b31e1e1e" : "#ffffff"
    readonly property color controlStrokeColorDefault: dark ? "#12ffffff" : "#0f000000"
    readonly property color controlStrokeColorSecondary: dark ? "#18ffffff" : "#29000000"
    readonly property color controlStrongStrokeColorDefault: dark ? "#8bffffff" : "#72000000"
    readonly property color controlStrongStrokeColorDisabled: dark ? "#28ffffff" : "#37000000"
    readonly property color controlStrongFillColorDefault: dark ? "#8bffffff" : "#72000000"
    readonly property color controlStrongFillColorDisabled: dark ? "#3fffffff" : "#51000000"
    readonly property color controlAltFillColorSecondary: dark ? "#19000000" : "#06000000"
    readonly property color controlAltFillColorTertiary: dark ? "#0bffffff" : "#0f000000"
    readonly property color controlAltFillColorQuarternary: dark ? "#12ffffff" : "#18000000"
    readonly property color subtleFillColorTransparent: "#00ffffff"
    readonly property color subtleFillColorSecondary: dark ? "#0fffffff" : "#09000000"
    readonly property color subtleFillColorTertiary: dark ? "#0affffff" : "#06000000"
    // Transparent in the Fluent palette as well; a disabled subtle control differs by its text alone.
    readonly property color subtleFillColorDisabled: "#00ffffff"
    // The edge that lifts a control off its surface: a hairline, darker along the bottom.
    readonly property color controlElevationBorder: controlStrokeColorDefault
    readonly property color controlElevationBorderBottom: controlStrokeColorSecondary
    // The same for a control on the accent colour.
    readonly property color accentControlElevationBorder: "#14ffffff"
    readonly property color accentControlElevationBorderBottom: dark ? "#24000000" : "#66000000"
    readonly property color dividerStrokeColorDefault: dark ? "#15ffffff" : "#14000000"
    readonly property color focusStrokeColorOuter: dark ? "#ffffff" : "#e4000000"
    readonly property color focusStrokeColorInner: dark ? "#b3000000" : "#b3ffffff"

    // Surfaces.
    readonly property color solidBackgroundFillColorBase: dark ? "#202020" : "#f3f3f3"
    readonly property color solidBackgroundFillColorSecondary: dark ? "#1c1c1c" : "#eeeeee"
    readonly property color solidBackgroundFillColorTertiary: dark ? "#282828" : "#f9f9f9"
    readonly property color solidBackgroundFillColorQuarternary: dark ? "#2c2c2c" : "#ffffff"
    readonly property color layerFillColorDefault: dark ? "#4c3a3a3a" : "#80ffffff"
    readonly property color cardBackgroundFillColorDefault: dark ? "#0dffffff" : "#b3ffffff"
    readonly property color cardBackgroundFillColorSecondary: dark ? "#08ffffff" : "#80f6f6f6"
    readonly property color cardStrokeColorDefault: dark ? "#19000000" : "#0f000000"
    readonly property color surfaceStrokeColorDefault: "#66757575"
    readonly property color surfaceStrokeColorFlyout: dark ? "#33000000" : "#0f000000"
    // Menus, tool tips, dialogs: the solid stand-in for the acrylic of the Fluent set.
    readonly property color flyoutBackground: dark ? "#2c2c2c" : "#f9f9f9"
    readonly property color dialogBackground: dark ? "#202020" : "#ffffff"
    readonly property color dialogFooterBackground: dark ? "#1c1c1c" : "#f3f3f3"
    readonly property color smokeFillColorDefault: dark ? "#4d000000" : "#4d000000"
    readonly property color shadowColor: dark ? "#66000000" : "#29000000"

    // Pager navigation buttons by state (the indicator and the number width are the pager's keys, which no
    // view draws with).
    readonly property color pagerControlSelectionIndicatorForeground: accentFillColorDefault
    readonly property color pagerControlPageNavigationButtonBackgroundPointerOver: subtleFillColorSecondary
    readonly property color pagerControlPageNavigationButtonBackgroundPressed: subtleFillColorTertiary
    readonly property color pagerControlPageNavigationButtonBackgroundDisabled: subtleFillColorDisabled
    readonly property color pagerControlPageNavigationButtonForegroundPointerOver: textFillColorPrimary
    readonly property color pagerControlPageNavigationButtonForegroundPressed: textFillColorPrimary
    readonly property color pagerControlPageNavigationButtonForegroundDisabled: textFillColorDisabled
    readonly property int pagerControlNumberPanelButtonWidth: 32

    // Tab strip; its tabs' state colours are the control fills above.
    readonly property color tabStripBackground: solidBackgroundFillColorBase
    readonly property color tabContentBackground: solidBackgroundFillColorTertiary
    readonly property color tabItemBackgroundPointerOver: dark ? "#0bffffff" : "#0a000000"
    readonly property color tabItemBackgroundPressed: dark ? "#07ffffff" : "#06000000"
    readonly property color tabsSeparator: dark ? "#c0c0c0" : "#505050"

    // Expander and settings rows.
    readonly property color expanderHeaderBackground: dark ? "#2b2b2b" : "#fbfbfb"
    readonly property color expanderHeaderBorderBrush: dark ? "#1d1d1d" : "#e5e5e5"
    readonly property color expanderContentBackground: dark ? "#202020" : "#f7f7f7"
    readonly property int expanderHeaderBorderThickness: 1
    readonly property int expanderHeaderPadding: 16

    // Info bar and badges by severity (0 informational, 1 success, 2 warning, 3 error).
    readonly property color systemFillColorAttention: dark ? "#60cdff" : "#005fb7"
    readonly property color systemFillColorSuccess: dark ? "#6ccb5f" : "#0f7b0f"
    readonly property color systemFillColorCaution: dark ? "#fce100" : "#9d5d00"
    readonly property color systemFillColorCritical: dark ? "#ff99a4" : "#c42b1c"
    readonly property color systemFillColorAttentionBackground: dark ? "#2a2a2a" : "#f6f6f6"
    readonly property color systemFillColorSuccessBackground: dark ? "#393d1b" : "#dff6dd"
    readonly property color systemFillColorCautionBackground: dark ? "#433519" : "#fff4ce"
    readonly property color systemFillColorCriticalBackground: dark ? "#442726" : "#fde7e9"

    function severityColor(severity: int): color {
        switch (severity) {
        case 1: return systemFillColorSuccess;
        case 2: return systemFillColorCaution;
        case 3: return systemFillColorCritical;
        default: return systemFillColorAttention;
        }
    }
    function severityBackground(severity: int): color {
        switch (severity) {
        case 1: return systemFillColorSuccessBackground;
        case 2: return systemFillColorCautionBackground;
        case 3: return systemFillColorCriticalBackground;
        default: return systemFillColorAttentionBackground;
        }
    }

    // The program's own surfaces (light / dark as its theme dictionary has them).
    readonly property color micaFallback: dark ? "#000000" : "#ffffff"
    readonly property color brushDeepBackgroundColor: dark ? "#0a0a0a" : "#ffffff"
    readonly property color gridOverGridBackground: dark ? "#1f1f1f" : "#e5e5e5"
    readonly property color safeAreaColor: dark ? "#000000" : "#ffffff"
    readonly property color colorNavTop: dark ? "#151515" : "#d0d0d0"
    readonly property color brushItemGridBackgroundColor: dark ? "#0fffffff" : "#b3ffffff"
    readonly property color brushItemGridBackground: controlFillColorDefault
    readonly property color brushTagBackground: dark ? "#4f4f4f" : "#b2b2b2"
    readonly property color brushNamespaceBackground: dark ? "#333333" : "#d2d2d2"
    readonly property color titlebarBackground: "#00ffffff"
    readonly property color gridViewItemPlaceholderBackground: controlFillColorDefault
    readonly property color unbookmarkItem: dark ? systemAccentColorDark3 : systemAccentColorLight3
    readonly property color readerBackground: dark ? "#000000" : "#ffffff"
    readonly property color archiveTagsLine: dark ? "#7c7c7c" : "#939393"
    // Drawn at half opacity over thumbnails.
    readonly property color thumbnailSmoke: dark ? "#80000000" : "#80ffffff"

    // Measures.
    readonly property int controlCornerRadius: 4
    readonly property int overlayCornerRadius: 8
    readonly property int controlHeight: 32
    readonly property int controlBorderThickness: 1
    readonly property int buttonPaddingLeft: 11
    readonly property int buttonPaddingTop: 5
    readonly property int buttonPaddingRight: 11
    readonly property int buttonPaddingBottom: 6
    readonly property int tabItemHeight: 32
    readonly property int tabItemMinWidth: 100
    readonly property int tabItemMaxWidth: 240
    // Left, top, right, bottom.
    readonly property var tabViewItemHeaderPadding: [8, 3, 4, 3]
    readonly property int tabViewItemHeaderFontSize: 12
    readonly property int tabViewItemHeaderIconSize: 16
    readonly property var tabViewItemHeaderIconMargin: [0, 0, 10, 0]
    readonly property var tabViewItemHeaderCloseMargin: [4, 0, 0, 0]
    readonly property var tabViewItemLeftScrollButtonContainerPadding: [0, 0, 2, 0]
    readonly property var tabViewItemRightScrollButtonContainerPadding: [2, 0, 0, 0]
    readonly property int tabViewScrollButtonSize: 24
    readonly property int tabViewScrollButtonFontSize: 12
    // A plain button in the strip's footer, and the icon it holds at most.
    readonly property int tabViewFooterButtonWidth: 34
    readonly property int tabViewFooterButtonHeight: 32
    readonly property int tabViewFooterIconSize: 16
    // Flyouts.
    readonly property int flyoutThemeMinWidth: 96
    readonly property int flyoutThemeMaxWidth: 456
    readonly property int flyoutThemeMaxHeight: 758
    readonly property int flyoutBorderThemeThickness: 1
    readonly property int flyoutBorderThemePadding: 0
    readonly property int controlContentThemeFontSize: 14

    // Type ramp.
    readonly property int captionFontSize: 12
    readonly property int bodyFontSize: 14
    readonly property int bodyStrongFontSize: 14
    readonly property int subtitleFontSize: 20
    readonly property int titleFontSize: 28
    readonly property int titleLargeFontSize: 40

    // Motion.
    // Nothing fades into a new theme.
    readonly property int fastDuration: Platform.themeSwitching ? 0 : 83
    readonly property int normalDuration: Platform.themeSwitching ? 0 : 167
    readonly property int slowDuration: Platform.themeSwitching ? 0 : 250

    // Logos: each drawn for the background of its theme.
    readonly property url githubLogo: dark ? "qrc:/Tavrel/Ui/Assets/GithubLogoDark.svg"
                                           : "qrc:/Tavrel/Ui/Assets/GithubLogoLight.svg"
    readonly property url logo: dark ? "qrc:/Tavrel/Ui/Assets/LogoDark.svg" : "qrc:/Tavrel/Ui/Assets/LogoLight.svg"
    readonly property url serverLogo: dark ? "qrc:/Tavrel/Ui/Assets/ServerLogoDark.svg"
                                           : "qrc:/Tavrel/Ui/Assets/ServerLogoLight.svg"
}
