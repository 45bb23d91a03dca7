#pragma once

#include <QObject>

// Enumerations shared by the core, its files and (later) the views. They live in one meta-object namespace so
// that their member names are known at run time: the session files write some of them by name, and QML reads
// them all.
namespace Tavrel::Shared::Models {
Q_NAMESPACE
// Several enumerations share member names (Tab::Web, ClearNewMode::Web): QML reads them scoped only.
Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")

enum class Tab {
    Archives = 0,
    Archive = 1,
    ArchiveEdit = 2,
    Bookmarks = 3,
    Categories = 4,
    CategoryEdit = 5,
    SearchResults = 6,
    Settings = 7,
    Web = 8,
    Tools = 9,
    Tankoubons = 10,
    Tankoubon = 11,
    TankoubonEdit = 12,
};
Q_ENUM_NS(Tab)

enum class Pages {
    FirstRun = 0,
    HostTab = 1,
    Loading = 2,
};
Q_ENUM_NS(Pages)

enum class PagesTransition {
    None = 0,
    DrillIn = 1,
};
Q_ENUM_NS(PagesTransition)

enum class Dialog {
    Generic = 0,
    CategoryArchive = 1,
    CreateCategory = 2,
    Markdown = 3,
    ProgressConflict = 4,
    ServerProfile = 5,
    ValidateApi = 6,
    ThumbnailPicker = 7,
    CreateTankoubon = 8,
};
Q_ENUM_NS(Dialog)

// The button with which a dialog was closed.
enum class IDialogResult {
    None = 0,
    Primary = 1,
    Secondary = 2,
};
Q_ENUM_NS(IDialogResult)

enum class Symbol {
    Favorite = 0,
    Pictures = 1,
};
Q_ENUM_NS(Symbol)

enum class SettingType {
    None = 0,
    ContentFolder = 1,
    ThumbnailFolder = 2,
    StartServerAutomatically = 3,
    StartWithWindows = 4,
    NetworkPort = 5,
    ForceDebugMode = 6,
    UseWSL2 = 7,
};
Q_ENUM_NS(SettingType)

// Colour theme of the running program; stored in the settings as its number.
enum class AppTheme {
    System = 0,
    Dark = 1,
    Light = 2,
};
Q_ENUM_NS(AppTheme)

// Look of the archive cards.
enum class ArchiveStyle {
    Default = 0,
    ThumbnailOnly = 1,
    Compact = 2,
};
Q_ENUM_NS(ArchiveStyle)

// Which archives the reader offers to bookmark when it is left.
enum class BookmarkReminderMode {
    All = 0,
    New = 1,
};
Q_ENUM_NS(BookmarkReminderMode)

// Where an archive card's tag pop-up opens.
enum class TagsPopupLocation {
    Top = 0,
    Middle = 1,
    Bottom = 2,
};
Q_ENUM_NS(TagsPopupLocation)

// When an archive loses its "new" flag.
enum class ClearNewMode {
    Original = 0,
    Web = 1,
    Custom = 2,
};
Q_ENUM_NS(ClearNewMode)

// Whether the last session's tabs come back at start.
enum class SessionMode {
    Never = 0,
    Ask = 1,
    Always = 2,
};
Q_ENUM_NS(SessionMode)

// Sort order; the server reads it as "asc" and "desc".
enum class Order {
    Ascending = 0,
    Descending = 1,
};
Q_ENUM_NS(Order)

} // namespace Tavrel::Shared::Models
