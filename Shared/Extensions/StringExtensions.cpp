/*
 * Splits the text after its first code point and upper-cases that front part, which can grow: "ßa"
 * gives "SSa".
 */
#include "Shared/Extensions/StringExtensions.h"

#include <QLocale>

namespace Tavrel::Shared::Extensions {

QString StringExtensions::upperFirstLetter(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    // An unpaired surrogate counts as one unit.
    const qsizetype first = text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
    return QLocale().toUpper(text.first(first)) + text.sliced(first);
}

} // namespace Tavrel::Shared::Extensions
