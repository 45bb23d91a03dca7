/*
 * Picks a tag's colour by searching its lower-cased text for the entries of a small ordered table.
 */
#include "Shared/Models/EditableTag.h"

#include <QLatin1String>
#include <QLocale>

#include <array>

namespace Tavrel::Shared::Models {

namespace {

struct ColorRule
{
    // Kept in lower case and with its colon, because it is searched for in lower-cased text:
    // "Artist:x" gets a colour, a plain "artist" does not.
    QLatin1String namespaceWithColon;
    QLatin1String color;
};

constexpr std::array<ColorRule, 5> colorRules{{
    {QLatin1String("artist:"), QLatin1String("#22a7f0")},
    {QLatin1String("series:"), QLatin1String("#d2527f")},
    {QLatin1String("parody:"), QLatin1String("#d2527f")},
    {QLatin1String("circle:"), QLatin1String("#36d7b7")},
    {QLatin1String("group:"), QLatin1String("#36d7b7")},
}};

} // namespace

QString EditableTag::colorOf(const QString &text)
{
    const QString lower = QLocale().toLower(text);
    for (const ColorRule &rule : colorRules) {
        if (lower.contains(rule.namespaceWithColon))
            return QString(rule.color);
    }
    return {};
}

} // namespace Tavrel::Shared::Models
