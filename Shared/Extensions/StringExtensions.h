#pragma once

#include <QString>

namespace Tavrel::Shared::Extensions {

class StringExtensions
{
public:
    StringExtensions() = delete;

    // The first character (a whole code point) upper-cased by the current locale's rules, the rest unchanged.
    [[nodiscard]] static QString upperFirstLetter(const QString &text);
};

} // namespace Tavrel::Shared::Extensions
