/*
 * Scans a pattern once from left to right, copying plain text and putting arguments in place of
 * numbered placeholders, and separately writes 32-bit numbers in hexadecimal. Neither function
 * keeps state between calls.
 */
#include "Shared/ViewModels/Base/TextFormat.h"

#include <algorithm>

namespace Tavrel::Shared::ViewModels {

QString TextFormat::format(const QString &pattern, const QStringList &arguments)
{
    QString out;
    out.reserve(pattern.size());
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('{')) {
            const qsizetype close = pattern.indexOf(QLatin1Char('}'), i + 1);
            // A missing closing brace gives -1 and "{}" gives i + 1; both fail here, and the
            // opening brace is copied as text.
            if (close > i + 1) {
                const QStringView inside = QStringView(pattern).mid(i + 1, close - i - 1);
                const qsizetype colon = inside.indexOf(QLatin1Char(':'));
                const QStringView number = colon < 0 ? inside : inside.left(colon);
                bool ok = false;
                const int index = number.toInt(&ok);
                // toInt() takes signs and blanks; a placeholder is digits only.
                const bool digitsOnly = !number.isEmpty() && std::all_of(number.begin(), number.end(), [](QChar d) {
                    return d >= QLatin1Char('0') && d <= QLatin1Char('9');
                });
                if (ok && digitsOnly && index < arguments.size()) {
                    out += arguments.at(index);
                    // Going on behind the brace leaves inserted text unscanned, so an argument
                    // that contains "{0}" stays literal.
                    i = close + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString TextFormat::hex32(qint32 value)
{
    // Without the unsigned cast, -1 would come out as "-1".
    return QString::number(static_cast<quint32>(value), 16).toUpper();
}

} // namespace Tavrel::Shared::ViewModels
