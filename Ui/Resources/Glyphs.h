#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Resources {

// The glyphs of the Fluent symbol font that the views name by code (0xE710 a plus sign), each drawn from one
// SVG of the Fluent System Icons set (the 20 px regular variant), carried as "qrc:/Tavrel/Ui/Icons/<name>.svg".
// Ui/Icons.cmake picks exactly these files out of the icon package; keep the two lists in step.
class Glyphs
{
public:
    Glyphs() = delete;

    // The icon's file name without ".svg" ("add_20_regular"), or empty for a glyph without a mapping.
    [[nodiscard]] static QString iconName(int glyph);
    // The icon's resource address, or an empty URL for a glyph without a mapping.
    [[nodiscard]] static QUrl source(int glyph);
    // Every mapped glyph, in code order.
    [[nodiscard]] static QList<int> glyphs();
};

// The named symbols of the Fluent control set, by their symbol-font codes, so a view can write
// `FontIcon { glyph: Symbol.Refresh }`.
namespace Symbol {
Q_NAMESPACE
QML_ELEMENT

enum Value : int {
    Edit = 0xE104,
    Clear = 0xE106,
    Delete = 0xE107,
    Add = 0xE109,
    More = 0xE10C,
    Favorite = 0xE113,
    Setting = 0xE115,
    Download = 0xE118,
    Find = 0xE11A,
    Refresh = 0xE149,
    ImportAll = 0xE151,
    Pictures = 0xE158,
    Copy = 0xE16F,
    UnFavorite = 0xE195,
    Zoom = 0xE1A3,
    Library = 0xE1D3,
    BackToWindow = 0xE1D8,
    FullScreen = 0xE1D9,
    SyncFolder = 0xE1DF,
};
Q_ENUM_NS(Value)
} // namespace Symbol

} // namespace Tavrel::Ui::Resources
